#pragma once

#include "pay/cumulatives.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace lumbra::data {
class RecordWriter;
}

namespace lumbra::pay {

/// The 52 period end dates of the AVANTAGE pay calendar (Gdate1 … Gdate52 of the
/// first record of PERIOD), in that order; empty when the calendar has no record.
QStringList periodEndDates(const QString &avantageFolder);

/// The end dates a new period may take: the calendar's (periodEndDates), then, at
/// the calendar's own spacing from its last date, the dates up to the end of the year
/// after that date, so that the year's first periods can start before AVANTAGE's
/// calendar is renewed.
QStringList periodEndChoices(const QString &avantageFolder);

/// "yyyy/mm/dd", as the pay stores period dates (5 March 2024 gives 2024/03/05).
QString periodDateText(const QDate &date);

/// The first day of the next period: the day after the current period's end
/// (CONSTANT.DATE_FIN); today when the current end is not a date.
QDate nextPeriodStart(QSqlDatabase db);

/// What a period start did.
struct PeriodStartCounts {
    int cumulativesUpdated = 0;  ///< pay rows added to an existing CUMULE row
    int cumulativesCreated = 0;  ///< CUMULE rows created
    int paysArchived = 0;        ///< PAYEE rows appended
    int linesArchived = 0;       ///< TRAV_PAY rows appended
    int linesKept = 0;           ///< postponed or repeating lines left for the new period
    int linesDeleted = 0;        ///< work lines removed
    int balancesChanged = 0;     ///< AVANTAGE vacation balances to change
    QStringList balanceConflicts;  ///< French: balances left alone
};

/// Closes the current period and starts the one from start to end (TPeriode's
/// "Démarrer"): the pays are added to the cumulatives per contract, archived with
/// the paid work lines, the period's tables emptied but for the postponed and
/// repeating lines (re-dated to end), and the new dates set.
///
/// Refuses, in French and before changing anything: a pay not yet transferred to
/// AVANTAGE, an end date that is not one of periodEndChoices, an end date not after
/// the current period's end, a start date other than the day after the current end
/// (nextPeriodStart; when the current end is not a date, a start after the end), a
/// vacation slot POS_VAC outside 1–20. The pay database changes in one transaction; the vacation
/// paid is then drawn from EMPLOY.EVAD through the EVAD journal, exactly once.
/// Stages for hook: "checked", "cumulatives", "pay-history", "paid-flags",
/// "work-history", "emptied", "dated" (all before the commit), "committed",
/// "balance-written".
PeriodStartCounts startPeriod(data::RecordWriter &writer, const QString &avantageFolder,
                              const QDate &start, const QString &end,
                              const StageHook &hook = {});

/// The refusal text of a pay not transferred.
QString untransferredPayMessage();

}  // namespace lumbra::pay
