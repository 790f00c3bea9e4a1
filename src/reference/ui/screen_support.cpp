/*
 * Helpers shared by the reference screens: empty list models with column titles that are filled
 * one row at a time with non-editable texts, one read-only setup for table views showing those
 * lists, and makeReport, which hands a print source to reference::makePrintReport.
 */
#include "reference/ui/screen_support.h"

#include "reference/print_reports.h"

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

namespace lumbra::ui::screen_support {

QStandardItemModel *listModel(const QStringList &titles, QWidget *parent)
{
    // Zero rows and one column per title; the model is owned by parent.
    auto *model = new QStandardItemModel(0, int(titles.size()), parent);
    model->setHorizontalHeaderLabels(titles);
    return model;
}

void appendRow(QStandardItemModel *model, const QStringList &values)
{
    QList<QStandardItem *> items;
    for (const QString &v : values) {
        auto *item = new QStandardItem(v);
        // Non-editable, so views cannot change the look-up texts.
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
    // Rows are one font line plus 6 pixels tall.
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    view->horizontalHeader()->setStretchLastSection(true);
    view->setAlternatingRowColors(true);
    view->setWordWrap(false);
}

// Builds nothing itself; source, names and database go straight to reference::makePrintReport.
std::unique_ptr<reports::Report> makeReport(const reference::PrintSource &source,
                                            const QString &templateName,
                                            const QString &pipelineName, QSqlDatabase db)
{
    return reference::makePrintReport(source, templateName, pipelineName, db);
}

}  // namespace lumbra::ui::screen_support
