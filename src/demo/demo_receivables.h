#pragma once

#include <QDate>
#include <QString>

namespace lumbra::demo {

/// Makes the employees of the demo's first AVANTAGE company clients "000000" + EPNUM
/// and gives three of them open receivables dated before the period of `today`, so
/// that the repayment through pay has something to show. Leaves a company that already
/// holds receivables as it is.
void addDemoReceivables(const QString &avantageRoot, const QDate &today);

}  // namespace lumbra::demo
