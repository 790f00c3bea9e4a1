#pragma once

// Record rules that close a pay row once the transfer has booked it in AVANTAGE:
//   SDERP     BeforePost, BeforeDelete  refused when the stored row is transferred
//   Tra_real  BeforePost, BeforeDelete  refused when the line's pay row (employee,
//                                       contract, period end), before or after the
//                                       change, is transferred
// The rules look at the stored flag, so the transfer's own marking of a row not yet
// transferred passes; the period start empties these tables by plain SQL, outside
// the rules, and the next period's rows start untransferred.

#include "data/record_rules.h"

#include <QSqlDatabase>
#include <QString>

namespace lumbra::pay {

/// Registers the rules above (called by registerPayRules).
void registerTransferredPayRules(data::RecordRules &rules);

/// Whether the pay row of (epnum, contract) for the period ending periodEnd is
/// already transferred to AVANTAGE.
bool payRowTransferred(QSqlDatabase db, const QString &epnum, const QString &contract,
                       const QString &periodEnd);

/// The refusal of a change to that row or to its lines.
QString transferredPayMessage(const QString &epnum, const QString &contract);

}  // namespace lumbra::pay
