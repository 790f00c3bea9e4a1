#pragma once

// Pieces shared by the reference screens: the look-up lists read from AVANTAGE and
// the prints fed from a reference print source.

#include "reference/prints.h"

#include <QString>
#include <QStringList>

#include <memory>

class QLabel;
class QSqlDatabase;
class QStandardItemModel;
class QTableView;
class QWidget;

namespace lumbra::reports {
class Report;
}

namespace lumbra::ui::screen_support {

/// An empty read-only list model with these column titles, for look-ups whose
/// rows come from AVANTAGE (filled with appendRow()).
QStandardItemModel *listModel(const QStringList &titles, QWidget *parent);
/// Appends one row of texts to a list model.
void appendRow(QStandardItemModel *model, const QStringList &values);

/// A read-only grid over a list model: whole rows selected, one at a time.
void setUpListView(QTableView *view);

/// The report of a reference print: the source's statement with its values bound,
/// in the pipeline the template names. templateName is the base name of the
/// template ("Liste_equipe").
std::unique_ptr<reports::Report> makeReport(const reference::PrintSource &source,
                                            const QString &templateName,
                                            const QString &pipelineName, QSqlDatabase db);

}  // namespace lumbra::ui::screen_support
