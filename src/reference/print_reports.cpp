/*
 * Turns reference prints into report-engine reports and registers them by template name.
 * makePrintReport builds one Report on a connection with a single SQL pipeline that holds the
 * print's statement and bound values, and passes the print's title as the "title" parameter.
 * registerReferenceReports loads the compiled-in resources, then registers one factory per print.
 * Each factory calls its print function anew for every report it makes. Registration happens once
 * per process, however often the function is called.
 */
#include "reference/print_reports.h"

#include "reports/report.h"
#include "reports/report_catalog.h"
#include "reports/sql_pipeline.h"

// Resources of a static library are registered by hand, outside any namespace.
static void initReferenceReportResources()
{
    Q_INIT_RESOURCE(reports2);
    Q_INIT_RESOURCE(activities_species_reports);
}

namespace lumbra::reference {

std::unique_ptr<reports::Report> makePrintReport(const PrintSource &source,
                                                 const QString &templateName,
                                                 const QString &pipelineName, QSqlDatabase db)
{
    auto report = std::make_unique<reports::Report>(templateName);
    report->setDatabase(db);
    report->addPipeline(std::make_shared<reports::SqlPipeline>(pipelineName, db, source.query.sql,
                                                               source.query.values));
    report->setParameter(QStringLiteral("title"), source.title);
    return report;
}

void registerReferenceReports()
{
    // A function-local static is initialized once, even with concurrent callers, so a second call
    // finds done already set and registers nothing again.
    static const bool done = [] {
        initReferenceReportResources();
        const struct {
            const char *name;
            const char *pipeline;
            PrintSource (*source)();
        } prints[] = {
            {"ActTrav", "activites", &activitiesAndRatesPrint},
            {"Liste_essences_taux", "essences", &speciesAndRatesPrint},
            {"Liste_equipe", "equipes", &crewListPrint},
        };
        for (const auto &p : prints) {
            const QString name = QString::fromLatin1(p.name);
            const QString pipeline = QString::fromLatin1(p.pipeline);
            // The name, the pipeline and the function pointer are copied into the lambda, because
            // the array and the loop variable are gone by the time a factory runs.
            const auto source = p.source;
            reports::registerReport(name, [name, pipeline, source](QSqlDatabase db,
                                                                    const QVariantMap &) {
                return makePrintReport(source(), name, pipeline, db);
            });
        }
        reports::registerReport(QStringLiteral("Liste_projets"),
                                [](QSqlDatabase db, const QVariantMap &values) {
                                    // The projects print alone reads the caller's values. A
                                    // missing "sans_contrat" gives an invalid QVariant, whose
                                    // toBool() is false, so every project is listed.
                                    const bool withoutContract =
                                        values.value(QStringLiteral("sans_contrat")).toBool();
                                    return makePrintReport(projectListPrint(withoutContract),
                                                           QStringLiteral("Liste_projets"),
                                                           QStringLiteral("projets"), db);
                                });
        return true;
    }();
    (void)done;
}

}  // namespace lumbra::reference
