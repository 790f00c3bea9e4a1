#pragma once

#include "reference/prints.h"

#include <QSqlDatabase>
#include <QString>

#include <memory>

namespace lumbra::reports {
class Report;
}

namespace lumbra::reference {

/// The report of a reference print: the source's statement with its values bound,
/// in the pipeline the template names. templateName is the base name of the
/// template ("Liste_equipe").
std::unique_ptr<reports::Report> makePrintReport(const PrintSource &source,
                                                 const QString &templateName,
                                                 const QString &pipelineName, QSqlDatabase db);

/// Makes the built-in templates of the reference prints known to the report
/// engine, by template name (for the screens and the command line). Idempotent.
void registerReferenceReports();

}  // namespace lumbra::reference
