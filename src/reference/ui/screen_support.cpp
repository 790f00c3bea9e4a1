#include "reference/ui/screen_support.h"

#include "reports/report_catalog.h"
#include "reports/sql_pipeline.h"

#include "reports/report.h"
#include "reports/template_store.h"

#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QTableView>

// Resources of a static library are linked only when named from the program.
static void initReports2Resources()
{
    Q_INIT_RESOURCE(reports2);
    Q_INIT_RESOURCE(activities_species_reports);
}

namespace lumbra::ui::screen_support {

QStandardItemModel *listModel(const QStringList &titles, QWidget *parent)
{
    auto *model = new QStandardItemModel(0, int(titles.size()), parent);
    model->setHorizontalHeaderLabels(titles);
    return model;
}

void appendRow(QStandardItemModel *model, const QStringList &values)
{
    QList<QStandardItem *> items;
    for (const QString &v : values) {
        auto *item = new QStandardItem(v);
        item->setEditable(false);
        items << item;
    }
    model->appendRow(items);
}

void setUpListView(QTableView *view)
{
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->setVisible(false);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    view->horizontalHeader()->setStretchLastSection(true);
    view->setAlternatingRowColors(true);
    view->setWordWrap(false);
}

std::unique_ptr<reports::Report> makeReport(const reference::PrintSource &source,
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

void registerTemplates()
{
    static const bool done = [] {
        initReports2Resources();
        // The prints of the reference screens, by template name, for the command line.
        const struct {
            const char *name;
            const char *pipeline;
            reference::PrintSource (*source)();
        } prints[] = {
            {"ActTrav", "activites", &reference::activitiesAndRatesPrint},
            {"Liste_essences_taux", "essences", &reference::speciesAndRatesPrint},
            {"Liste_equipe", "equipes", &reference::crewListPrint},
        };
        for (const auto &p : prints) {
            const QString name = QString::fromLatin1(p.name);
            const QString pipeline = QString::fromLatin1(p.pipeline);
            const auto source = p.source;
            reports::registerReport(name, [name, pipeline, source](QSqlDatabase db, const QVariantMap &) {
                return makeReport(source(), name, pipeline, db);
            });
        }
        reports::registerReport(QStringLiteral("Liste_projets"),
                                [](QSqlDatabase db, const QVariantMap &values) {
                                    const bool withoutContract =
                                        values.value(QStringLiteral("sans_contrat")).toBool();
                                    return makeReport(reference::projectListPrint(withoutContract),
                                                      QStringLiteral("Liste_projets"),
                                                      QStringLiteral("projets"), db);
                                });
        return true;
    }();
    (void)done;
}

}  // namespace lumbra::ui::screen_support
