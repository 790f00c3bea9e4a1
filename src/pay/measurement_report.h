#pragma once

// The report of measurement sheets and skidding records to the inventory and the
// pay: what "Reporter" does, headless, for the screen and the command line alike.

#include "data/record_writer.h"
#include "pay/enrolment.h"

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
