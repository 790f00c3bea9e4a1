#pragma once

#include <QObject>
#include <QPointer>

#include <vector>

class QWidget;

namespace lumbra::ui {

class RecordTableModel;

/// The one rule for closing a screen: what is still being edited is saved first
/// (the value in an open editor included). When saving is refused, its message is
/// shown and the clerk is asked whether to close without saving; "Non" keeps the
/// screen open on the row.
///
///     guardEditsOnClose(this, {rates_, activities_});  // details before masters
class CloseGuard : public QObject {
    Q_OBJECT
public:
    CloseGuard(QWidget *screen, std::vector<RecordTableModel *> models);

    /// Saves or, with the clerk's leave, drops every pending edit. False when the
    /// screen must stay open.
    bool settle();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *screen_;
    std::vector<QPointer<RecordTableModel>> models_;
};

/// Installs a CloseGuard on screen (owned by it).
CloseGuard *guardEditsOnClose(QWidget *screen, std::vector<RecordTableModel *> models);

}  // namespace lumbra::ui
