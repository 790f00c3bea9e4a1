#pragma once

// The enrolment of an AVANTAGE employee in the period's pay (Emp_pay): one
// operation for the pay screen, the command line, the demo and the report of sheets
// to pay. What it copies depends on who enrols; the name rule is the same for all.

#include "data/record_writer.h"

#include <QString>

#include <map>
#include <memory>

namespace lumbra::pay {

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

/// Who enrols, which decides what is copied.
enum class EnrolmentForm {
    /// The pay screen (and the command line): the flags rebuilt from the standing
    /// revenues and deductions, every fixed amount written (0 when none), the local
    /// copy in `Employ`; an employee missing from AVANTAGE is refused, and one who
    /// already has pay rows is enrolled only when the clerk says so.
    PayEntry,
    /// The report of measurement sheets: the flags as AVANTAGE keeps them; a member
    /// missing from AVANTAGE is enrolled with his number alone.
    Sheets,
    /// The report of skidding records: as Sheets, without `ECOD` and `VAC_ACC_PR`.
    Skidding,
};

/// How an enrolment ended.
enum class Enrolment {
    Enrolled,         ///< a new Emp_pay row
    AlreadyEnrolled,  ///< the employee was in the period already: nothing added
    Declined,         ///< he had pay rows and the answer to the question was No
};

/// The question asked when the employee already has pay rows for the period.
QString alreadyPaidQuestion();

/// "Name, First name" as the pay list shows it, cut to the width of `Emp_pay.EPNOM`:
/// the number identifies the employee, so a long pair is never refused.
QString enrolledName(const QString &epnom, const QString &epnom2);

/// Enrols epnum in the period, reading AVANTAGE through avantage, as form says.
/// One transaction (joining the caller's). Throws UserError for an employee missing
/// from AVANTAGE in the form PayEntry.
Enrolment enrolEmployee(data::RecordWriter &writer, EnrolmentSource &avantage,
                        const QString &epnum, EnrolmentForm form);

/// The pay screen's enrolment from the company's files in avantageFolder.
Enrolment enrolEmployee(data::RecordWriter &writer, const QString &avantageFolder,
                        const QString &epnum);

}  // namespace lumbra::pay
