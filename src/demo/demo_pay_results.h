#pragma once

// Internal to the demo installation: AVANTAGE's own results of the pay run.

#include <QString>

namespace lumbra::demo::detail {

/// Writes into the AVANTAGE folder of company "01" (under `avantageRoot`) what the
/// package's pay run leaves for the current period of that company's pay database
/// (under `lumbraRoot`): one WAGE record per employee of the period
/// (net pay, regular wages, revenues, taxes and contributions computed from the pay
/// rows' gross at plausible Québec rates) and the year's cumulatives CUMyy, yy being
/// the year of CONSTANT.Date_e_chq (of the period end while the cheque date is
/// empty). Written once: a folder whose WAGE already holds the period is left alone.
void addPayResults(const QString &lumbraRoot, const QString &avantageRoot);

}  // namespace lumbra::demo::detail
