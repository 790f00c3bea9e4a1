#pragma once

// The report of measurement sheets and skidding records to the inventory and the
// pay: what "Reporter" does, headless, for the screen and the command line alike.

#include "data/record_writer.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>

namespace lumbra::pay {

/// The four sources of the report, in the window's order.
enum class ReportSource { Apparent, Stems, Skidding, BoardFeet };

/// "A", "T", "B", "P" (the command line's letters).
QString reportSourceLetter(ReportSource source);
std::optional<ReportSource> reportSourceFromLetter(const QString &letter);

/// The opening checks of one source.
struct ReportCheck {
    /// Records not yet reported.
    int unreported = 0;
    /// One French message per failing record, in table order.
    QStringList failures;
    bool passes() const { return failures.isEmpty(); }
};

/// Checks every unreported record of source: a project found in `PROJET`; when the
/// project has no contract, every activity of the record found in `ACTIVITE` with a
/// contract; and no rate on a member "0000" (a line nobody would be paid for).
ReportCheck checkReport(QSqlDatabase db, ReportSource source);

/// What the enrolment of a member reads from AVANTAGE.
struct AvantageEnrolment {
    bool found = false;  ///< the member is in the employee file
    QString epnom, epnom2, eadr, epvil, ecod, enas, eflagrev, eflagded;
    double esal = 0, enbrhre = 0, epourvac = 0, evad = 0, eperi = 0;
    /// Standing deductions by code: fixed amount and percentage.
    std::map<int, std::pair<double, double>> deductions;
    /// Standing revenues by code: fixed amount.
    std::map<int, double> revenues;
    /// Whether the member's supplier record ("000000" + number) has tax numbers.
    bool tps = false, tvq = false;
};

/// Where the enrolment reads AVANTAGE; the program reads the current company's
/// files (AvantageFilesEnrolment), tests may give their own.
class EnrolmentSource {
public:
    virtual ~EnrolmentSource() = default;
    virtual AvantageEnrolment read(const QString &epnum) = 0;
};

/// Reads `EMPLOY`, `EMPDED`, `EMPREV` and `FOURNI` of an AVANTAGE company folder.
/// The files are opened read-only on the first member asked for and kept open.
class AvantageFilesEnrolment : public EnrolmentSource {
public:
    explicit AvantageFilesEnrolment(QString folder);
    ~AvantageFilesEnrolment() override;
    AvantageEnrolment read(const QString &epnum) override;

private:
    struct Files;
    QString folder_;
    std::unique_ptr<Files> files_;
};

/// What one press of "Reporter" did.
struct ReportCounts {
    int records = 0;         ///< sheets (or skidding records) reported
    int lines = 0;           ///< work lines added to the pay
    int transactions = 0;    ///< inventory transactions recorded
    int employeesAdded = 0;  ///< members enrolled in the pay
};

/// Reports every unreported record of source, as one transaction on the pay
/// database: a failure leaves everything as it was and throws UserError (French).
/// Refuses with the first failing check's message, before writing anything, when a
/// record fails the checks. progress gets each record's number as it is reported.
/// A second run finds nothing left and writes nothing.
ReportCounts reportMeasurements(data::RecordWriter &writer, ReportSource source,
                                EnrolmentSource &avantage,
                                const std::function<void(const QString &)> &progress = {});

}  // namespace lumbra::pay
