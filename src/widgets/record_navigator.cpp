/*
 * Draws a row of tool buttons that move through, add, delete, edit, post, cancel and reload the
 * records of a RecordTableModel. It also binds Insert, Ctrl+S, Ctrl+Del and Esc to those actions
 * within the navigator's parent widget. Clicks and keys both end in trigger, which acts only
 * through a visible, enabled button and then re-runs updateButtons. updateButtons derives each
 * button's enabled state from the model's current row, row count and state. Esc goes through
 * cancelEdit and confirmDropEdit, which ask before dropping typed text or a modified row. An
 * application-wide filter gives Ctrl+Del to the navigator instead of the text box holding the
 * focus.
 */
#include "widgets/record_navigator.h"

#include "widgets/messages.h"
#include "widgets/record_table_model.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcut>
#include <QToolButton>

#include <algorithm>

namespace lumbra::ui {

namespace {

// One table entry: the action, the text drawn on its button, and the French tooltip, which is also
// the accessible name.
struct ButtonText {
    RecordNavigator::Button button;
    const char *glyph;
    const char *tip;
};

// The order of this table is the order of the buttons from left to right.
const ButtonText kButtons[] = {
    {RecordNavigator::First, "|◀", "Premier"},
    {RecordNavigator::PriorPage, "◀◀", "Page précédente"},
    {RecordNavigator::Prior, "◀", "Précédent"},
    {RecordNavigator::Next, "▶", "Suivant"},
    {RecordNavigator::NextPage, "▶▶", "Page suivante"},
    {RecordNavigator::Last, "▶|", "Dernier"},
    {RecordNavigator::Insert, "+", "Ajouter"},
    {RecordNavigator::Delete, "−", "Supprimer"},
    {RecordNavigator::Edit, "✎", "Modifier"},
    {RecordNavigator::Post, "✔", "Enregistrer"},
    {RecordNavigator::Cancel, "✖", "Annuler"},
    {RecordNavigator::Refresh, "⟳", "Rafraîchir"},
};

/// The navigators alive, for the Ctrl+Del filter below.
QList<QPointer<RecordNavigator>> &liveNavigators()
{
    // Entries become null when their navigator is destroyed. Each new navigator prunes them before
    // adding itself.
    static QList<QPointer<RecordNavigator>> list;
    return list;
}

/// A text box takes Ctrl+Del for itself (delete the next word); inside a navigator's
/// scope the key deletes the row, as on every screen. Boxes of a grid keep it: there
/// the grid's own keys apply.
class DeleteKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only ShortcutOverride is handled. That is where a text box claims Ctrl+Del before the
        // shortcut system sees it.
        if (event->type() != QEvent::ShortcutOverride)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Delete || key->modifiers() != Qt::ControlModifier)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget)
            return false;
        // Any item view among the ancestors means a grid editor, and the key is left to the box
        // and grid.
        for (QWidget *w = widget; w; w = w->parentWidget()) {
            if (qobject_cast<QAbstractItemView *>(w))
                return false;
        }
        for (const QPointer<RecordNavigator> &nav : liveNavigators()) {
            QWidget *scope = nav ? nav->parentWidget() : nullptr;
            // Returning true keeps the override event from the box, so the box never claims the
            // key and the navigator's Ctrl+Del shortcut fires.
            if (scope && scope->isAncestorOf(widget))
                return true;  // left unaccepted: the navigator's shortcut runs
        }
        return false;
    }
};

void installDeleteKeyFilter()
{
    // One filter for the whole application, parented to qApp. A static QPointer means it is
    // created again only if it was destroyed, and nothing is installed before a QApplication
    // exists.
    static QPointer<DeleteKeyFilter> filter;
    if (!filter && qApp) {
        filter = new DeleteKeyFilter(qApp);
        qApp->installEventFilter(filter);
    }
}

/// Whether the focused box holds text typed and not yet given to its row.
bool focusedBoxTyped()
{
    const auto *edit = qobject_cast<const QLineEdit *>(QApplication::focusWidget());
    // Read-only boxes are excluded, so a locked box never counts as holding typed text.
    return edit && edit->isModified() && !edit->isReadOnly();
}

}  // namespace

QString dropEditQuestion()
{
    return QStringLiteral("Désirez-vous abandonner les modifications ?");
}

// Returns false with nothing cancelled when there is no model or the answer is "Non". When typed
// is false no question is asked. On success the model is cancelled unless it is already browsing.
bool confirmDropEdit(RecordTableModel *model, QWidget *parent, bool typed)
{
    if (!model)
        return false;
    if (typed && !askYesNo(parent, dropEditQuestion()))
        return false;
    if (model->state() != RecordTableModel::State::Browse)
        model->cancel();
    return true;
}

RecordNavigator::RecordNavigator(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    for (const ButtonText &b : kButtons) {
        auto *button = new QToolButton(this);
        button->setText(QString::fromUtf8(b.glyph));
        button->setToolTip(QString::fromUtf8(b.tip));
        button->setAccessibleName(QString::fromUtf8(b.tip));
        button->setAutoRaise(true);
        // No focus, so a click leaves the focus in the text box being typed in; that is why Post
        // relies on commitEditors.
        button->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(button);
        buttons_.insert(b.button, button);
        const Button which = b.button;
        connect(button, &QToolButton::clicked, this, [this, which] { trigger(which); });
    }
    layout->addStretch();
    // All buttons exist; setButtons only decides which are visible, and keyPressed ignores keys of
    // hidden ones.
    setButtons(kStandard);
    liveNavigators().removeIf([](const QPointer<RecordNavigator> &n) { return n.isNull(); });
    liveNavigators().append(this);
    installDeleteKeyFilter();
    // The parent may still be null here; bindKeys then binds nothing until a ParentChange event
    // arrives.
    bindKeys(parent);
}

bool RecordNavigator::event(QEvent *event)
{
    // A layout may give the navigator another parent: the keys follow it.
    if (event->type() == QEvent::ParentChange && parentWidget() != keyScope_)
        bindKeys(parentWidget());
    return QWidget::event(event);
}

void RecordNavigator::bindKeys(QWidget *scope)
{
    // The old shortcuts belong to the old scope. The QPointer is already null if that scope
    // deleted them, and deleting null does nothing.
    for (const QPointer<QShortcut> &s : shortcuts_)
        delete s.data();
    shortcuts_.clear();
    keyScope_ = scope;
    if (!scope)
        return;
    const auto add = [this, scope](const QKeySequence &keys, auto slot) {
        auto *shortcut = new QShortcut(keys, scope);
        // Each shortcut is live only while the focus is inside the scope, so navigators on
        // different screens or panes do not take each other's keys.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, slot);
        shortcuts_.append(shortcut);
        return shortcut;
    };
    add(QKeySequence(Qt::Key_Insert), [this] { keyPressed(Insert); });
    add(QKeySequence(Qt::CTRL | Qt::Key_S), [this] { keyPressed(Post); });
    add(QKeySequence(Qt::CTRL | Qt::Key_Delete), [this] { keyPressed(Delete); });
    // Kept so escapePressed can switch it off while it re-sends Esc.
    escape_ = add(QKeySequence(Qt::Key_Escape), [this] { escapePressed(); });
}

void RecordNavigator::keyPressed(Button which)
{
    RecordTableModel *m = model_;
    // Keys of buttons hidden with setButtons do nothing. trigger also checks that the button is
    // enabled.
    if (!m || !shown_.testFlag(which))
        return;
    // The box being typed in gives its value first: Ctrl+S saves what the clerk sees.
    if (which == Post)
        emit m->commitEditors();
    trigger(which);
}

void RecordNavigator::escapePressed()
{
    // A row in edit, or a box holding typed text, means Esc is a cancel.
    if (model_ && (model_->state() != RecordTableModel::State::Browse || focusedBoxTyped())) {
        cancelEdit();  // on "Non" the edit goes on
        return;
    }
    // Nothing to drop: Esc goes on to the screen, as if no navigator were there.
    // A key sent is offered to the shortcuts again: this one steps aside meanwhile.
    QPointer<QShortcut> own = escape_;
    if (own)
        own->setEnabled(false);
    if (QWidget *scope = keyScope_) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // Sent straight to the scope; with this shortcut disabled, the re-sent key cannot come
        // back here.
        QCoreApplication::sendEvent(scope, &key);
    }
    if (own)
        own->setEnabled(true);
}

bool RecordNavigator::cancelEdit()
{
    RecordTableModel *m = model_;
    if (!m)
        return false;
    // The box and its typed state are taken before the question, because the question box takes
    // the focus.
    QPointer<QLineEdit> box = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    const bool typedInBox = focusedBoxTyped();
    if (m->state() == RecordTableModel::State::Browse && !typedInBox)
        return false;
    // A question is asked only for typed text or a modified row. For example, a row put into edit
    // with nothing changed is cancelled without asking.
    if (!confirmDropEdit(m, this, typedInBox || m->isModified()))
        return false;
    // A box typed in without its row going into edit shows its value again (a box
    // shown anew has no undo left).
    if (box && typedInBox) {
        // Undoing to the start restores the text the box showed before typing.
        while (box->isUndoAvailable())
            box->undo();
        box->setModified(false);
    }
    updateButtons();
    // Cancel is emitted here without trigger, since the model has already been cancelled by
    // confirmDropEdit.
    emit clicked(Cancel);
    return true;
}

void RecordNavigator::setModel(RecordTableModel *model)
{
    // All connections from the old model to this navigator are dropped, so it never updates from
    // two models.
    if (model_)
        disconnect(model_, nullptr, this, nullptr);
    model_ = model;
    if (model) {
        // Any change of row, state, rows or data can change which buttons apply, so each one
        // re-runs updateButtons.
        connect(model, &RecordTableModel::currentRowChanged, this, &RecordNavigator::updateButtons);
        connect(model, &RecordTableModel::stateChanged, this, &RecordNavigator::updateButtons);
        connect(model, &QAbstractItemModel::modelReset, this, &RecordNavigator::updateButtons);
        connect(model, &QAbstractItemModel::rowsInserted, this, &RecordNavigator::updateButtons);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &RecordNavigator::updateButtons);
        connect(model, &QAbstractItemModel::dataChanged, this, &RecordNavigator::updateButtons);
    }
    updateButtons();
}

void RecordNavigator::setButtons(Buttons shown)
{
    shown_ = shown;
    for (auto it = buttons_.cbegin(); it != buttons_.cend(); ++it)
        it.value()->setVisible(shown.testFlag(it.key()));
}

void RecordNavigator::updateButtons()
{
    const RecordTableModel *m = model_;
    // For example, with 5 rows and the current row at 4, backward is true and forward false. With
    // no current row (-1), both are false.
    const int rows = m ? m->rowCount() : 0;
    const int cur = m ? m->currentRow() : -1;
    const bool browsing = m && m->state() == RecordTableModel::State::Browse;
    const bool backward = m && cur > 0;
    const bool forward = m && cur >= 0 && cur < rows - 1;
    buttons_[First]->setEnabled(backward);
    buttons_[PriorPage]->setEnabled(backward);
    buttons_[Prior]->setEnabled(backward);
    buttons_[Next]->setEnabled(forward);
    buttons_[NextPage]->setEnabled(forward);
    buttons_[Last]->setEnabled(forward);
    buttons_[Insert]->setEnabled(m && m->canInsert());
    buttons_[Delete]->setEnabled(m && m->canDelete());
    // Edit applies only while browsing an existing row of a writable model. Post and Cancel apply
    // only while not browsing.
    buttons_[Edit]->setEnabled(m && browsing && cur >= 0 && !m->isReadOnly());
    buttons_[Post]->setEnabled(m && !browsing);
    buttons_[Cancel]->setEnabled(m && !browsing);
    buttons_[Refresh]->setEnabled(m != nullptr);
}

void RecordNavigator::trigger(Button which)
{
    RecordTableModel *m = model_;
    // The enabled check makes keys and clicks obey the same state. A button missing from the map
    // reads as null and does nothing.
    if (!m || !buttons_.value(which) || !buttons_.value(which)->isEnabled())
        return;
    const int last = m->rowCount() - 1;
    const int cur = m->currentRow();
    switch (which) {
    case First: m->setCurrentRow(0); break;
    // The page moves are clamped to the ends. For example, with pageSize_ 10, PriorPage from row 3
    // goes to 0, and NextPage from row 3 of 8 rows goes to row 7.
    case PriorPage: m->setCurrentRow(std::max(0, cur - pageSize_)); break;
    case Prior: m->setCurrentRow(cur - 1); break;
    case Next: m->setCurrentRow(cur + 1); break;
    case NextPage: m->setCurrentRow(std::min(last, cur + pageSize_)); break;
    case Last: m->setCurrentRow(last); break;
    case Insert: m->insertRecord(insertAppends_); break;
    case Delete: m->removeCurrent(); break;
    case Edit: m->edit(); break;
    case Post: m->post(); break;
    case Cancel: m->cancel(); break;
    case Refresh: m->select(); break;
    }
    // Buttons are updated here as well as from the model's signals, so the enabled state also
    // reflects actions after which the model emits nothing.
    updateButtons();
    emit clicked(which);
}

}  // namespace lumbra::ui
