/*
 * Keeps a screen from closing while its record models hold edits that are not yet saved. The guard
 * is a child of the screen and filters the screen's close events. On each close, settle posts
 * every model in the order given. At the first refusal it asks the clerk whether to drop the
 * edits, and on "yes" it cancels every model.
 */
#include "widgets/close_guard.h"

#include "widgets/messages.h"
#include "widgets/record_table_model.h"

#include <QCloseEvent>
#include <QWidget>

namespace lumbra::ui {

CloseGuard::CloseGuard(QWidget *screen, std::vector<RecordTableModel *> models)
    : QObject(screen), screen_(screen)
{
    // The models are held as QPointer, so a model destroyed before the screen becomes null and
    // settle skips it.
    for (RecordTableModel *m : models)
        models_.emplace_back(m);
    screen->installEventFilter(this);
}

bool CloseGuard::settle()
{
    for (const QPointer<RecordTableModel> &m : models_) {
        if (!m || m->post())
            continue;
        if (!askYesNo(screen_, QStringLiteral("Les modifications n'ont pu être enregistrées. "
                                              "Désirez-vous fermer sans les enregistrer ?")))
            return false;
        for (const QPointer<RecordTableModel> &other : models_) {
            if (other)
                other->cancel();
        }
        return true;
    }
    return true;
}

bool CloseGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == screen_ && event->type() == QEvent::Close && !settle()) {
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

CloseGuard *guardEditsOnClose(QWidget *screen, std::vector<RecordTableModel *> models)
{
    return new CloseGuard(screen, std::move(models));
}

}  // namespace lumbra::ui
