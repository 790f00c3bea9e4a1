#pragma once

#include "pay/cumulatives.h"

#include <QDate>

namespace lumbra::data {
class RecordWriter;
}

namespace lumbra::pay {

/// The year TFiche_ferm closes: the calendar year before today's.
int yearToClose(const QDate &today = QDate::currentDate());

/// What the archive says of the year to close: closed periods (PAYEE) that ended
/// after its 31 December, whose cumulatives the closing would reset too.
struct YearClosingCheck {
    int year = 0;
    int periodsAfter = 0;        ///< distinct PAYEE.DATE_FIN after the year
    QString lastPeriodEnd;       ///< the latest of them ("yyyy/mm/dd"), empty when none
};
YearClosingCheck checkYearToClose(QSqlDatabase db, int year);

/// The closing's question, naming the year, with a warning when the archive holds pay
/// of a later year.
QString yearClosingQuestion(const YearClosingCheck &check);
/// The warning alone (empty when the archive holds nothing after the year).
QString laterPayWarning(const YearClosingCheck &check);
/// What the closing did, for the closing message.
QString yearClosedMessage(int year, const CumulativeCounts &counts);

/// Year closing: each employee's vacation accumulated and not paid (VAC_ACC_C −
/// VAC_PAYE_C, when above 0) is added to the AVANTAGE EVAD; CUMULE rows without
/// advances are deleted, the others keep their advances and every other amount goes
/// to 0. One transaction; the balances follow through the EVAD journal, exactly once.
/// Stages: "cumulatives" (before the commit), "committed", "balance-written".
CumulativeCounts closeYear(data::RecordWriter &writer, const QString &avantageFolder,
                           const StageHook &hook = {});

}  // namespace lumbra::pay
