#pragma once

#include "pay/cumulatives.h"

#include <QDate>

namespace lumbra::data {
class RecordWriter;
}

namespace lumbra::pay {

/// The year TFiche_ferm closes: the calendar year before today's.
int yearToClose(const QDate &today = QDate::currentDate());

/// Year closing: each employee's vacation accumulated and not paid (VAC_ACC_C −
/// VAC_PAYE_C, when above 0) is added to the AVANTAGE EVAD; CUMULE rows without
/// advances are deleted, the others keep their advances and every other amount goes
/// to 0. One transaction; the balances follow through the EVAD journal, exactly once.
/// Stages: "cumulatives" (before the commit), "committed", "balance-written".
CumulativeCounts closeYear(data::RecordWriter &writer, const QString &avantageFolder,
                           const StageHook &hook = {});

}  // namespace lumbra::pay
