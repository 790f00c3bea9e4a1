#pragma once

// Internal to the demo installation: AVANTAGE's own results of the pay run.

#include <QString>

namespace lumbra::demo::detail {

/// Writes into the AVANTAGE folder of company "01" (under `avantageRoot`) what the
/// package's pay run leaves for the current period of that company's pay database
/// (under `lumbraRoot`, with the geomatics database `geomaticsFile`) once the clerk has reported the waiting sheets and transferred
/// the pay: one WAGE record per employee with payroll entries (regular wages, revenues
/// and net as the transfer's entries carry them, taxes and contributions at plausible
/// Québec rates) and the year's cumulatives CUMyy, yy being the year of
/// CONSTANT.Date_e_chq. The entries come from the program's own report to pay and
/// transfer, run on a scratch copy; the demo itself is left as it was. Written once: a
/// folder whose WAGE already holds the period, or a pay without a cheque date, is left
/// alone.
void addPayResults(const QString &lumbraRoot, const QString &geomaticsFile,
                   const QString &avantageRoot);

}  // namespace lumbra::demo::detail
