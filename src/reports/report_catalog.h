#pragma once

#include "reports/report.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace lumbra::reports {

/// Builds a report of the program with its pipelines, on a connection, with the
/// parameters a caller gives (command line or screen).
using ReportFactory =
    std::function<std::unique_ptr<Report>(QSqlDatabase db, const QVariantMap &parameters)>;

/// The reports the program knows by name, so that "lumbra-admin report NAME" can
/// print one whose rows the program feeds (not only templates that hold their own
/// statements). Each subsystem registers its prints.
void registerReport(const QString &name, ReportFactory factory);
/// The factory of a report (name without regard to case); nullptr when none.
const ReportFactory *findReport(const QString &name);
/// Names of the registered reports, sorted.
QStringList registeredReports();

}  // namespace lumbra::reports
