#pragma once

// Internal to the demo installation: the pay of the period in progress.

#include <QSqlDatabase>
#include <QString>

namespace lumbra::demo::detail {

/// Enrols employees of the large company and writes their work lines, an advance,
/// a vacation payout and typed amounts, through the pay operations, so that every
/// amount is what the pay rules compute. avantageFolder: the company's AVANTAGE folder.
void fillPayPeriod(QSqlDatabase db, const QString &avantageFolder);

}  // namespace lumbra::demo::detail
