#pragma once

#include <QStringList>

namespace lumbra::reports {

/// The "report" command of the administration program:
///
///     report NAME --pdf FILE [--db SQLITE_FILE] [--param NAME=VALUE]...
///
/// (the leading word "report" may be given or not). Writes the report NAME to the PDF
/// FILE with no dialog; pipelines the template declares read from --db, else from the
/// default connection when open, else from the pay database of the settings. Errors are
/// printed in French on the standard error. Returns 0 on success, 1 on failure, 2 on a
/// usage error. Needs a QGuiApplication for fonts; creates one (offscreen when there is
/// no display) when no application exists yet.
int runReportCommand(const QStringList &args);

}  // namespace lumbra::reports
