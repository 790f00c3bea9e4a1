/*
 * Keeps one process-wide map from upper-cased report names to factories, created on first use.
 * Lookups therefore ignore case, and registeredReports returns the upper-cased names in sorted
 * order.
 */
#include "reports/report_catalog.h"

#include <map>

namespace lumbra::reports {

namespace {
std::map<QString, ReportFactory> &catalog()
{
    static std::map<QString, ReportFactory> reports;
    return reports;
}
}  // namespace

void registerReport(const QString &name, ReportFactory factory)
{
    // Registering the same name again, in any case, replaces the earlier factory.
    catalog()[name.toUpper()] = std::move(factory);
}

const ReportFactory *findReport(const QString &name)
{
    const auto it = catalog().find(name.toUpper());
    return it == catalog().end() ? nullptr : &it->second;
}

QStringList registeredReports()
{
    QStringList names;
    for (const auto &[name, factory] : catalog())
        names << name;
    return names;
}

}  // namespace lumbra::reports
