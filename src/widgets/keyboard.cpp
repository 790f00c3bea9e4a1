/*
 * Gives menu items keyboard mnemonics and puts a screen's focus in its first input widget.
 * assignMnemonics passes the bar's actions to assignInList, which recurses into each submenu. Each
 * list is handled in two passes: first it records the keys that existing '&' markers already
 * claim, then it marks the first free letter or digit of each remaining caption. keyOf maps a
 * character to the key it answers to through db::primaryKey. focusFirstBox walks the focus chain
 * and uses isBox to decide which widgets count.
 */
#include "widgets/keyboard.h"

#include "data/text_collation.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSet>
#include <QTextEdit>

namespace lumbra::ui {

namespace {

/// The letter a mnemonic on text[i] answers to: its base letter, case folded.
QChar keyOf(const QString &text, qsizetype i)
{
    const QString key = db::primaryKey(text.mid(i, 1));
    return key.isEmpty() ? QChar() : key.front();
}

void assignInList(const QList<QAction *> &actions)
{
    // Keys already claimed in this list, so a new mnemonic never repeats one of them.
    QSet<QChar> taken;
    for (const QAction *a : actions) {
        const QString text = a->text();
        const qsizetype amp = text.indexOf(QLatin1Char('&'));
        if (amp >= 0 && amp + 1 < text.size())
            taken.insert(keyOf(text, amp + 1));
    }
    // Captions that already have a marker keep it and are not changed.
    for (QAction *a : actions) {
        if (a->isSeparator() || a->text().isEmpty() || a->text().contains(QLatin1Char('&')))
            continue;
        const QString text = a->text();
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar key = keyOf(text, i);
            if (!key.isLetterOrNumber() || taken.contains(key))
                continue;
            taken.insert(key);
            // For example, with 'f' already taken, "Fichier" becomes "F&ichier".
            a->setText(text.left(i) + QLatin1Char('&') + text.mid(i));
            break;
        }
    }
    // Each submenu gets its own set of taken keys, so the same letter can be reused one level
    // down.
    for (QAction *a : actions) {
        if (QMenu *sub = a->menu())
            assignInList(sub->actions());
    }
}

bool isBox(const QWidget *w)
{
    // A read-only line edit accepts no typing, so it is not counted as a box.
    if (const auto *edit = qobject_cast<const QLineEdit *>(w))
        return !edit->isReadOnly();
    return qobject_cast<const QAbstractItemView *>(w) || qobject_cast<const QComboBox *>(w)
        || qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QTextEdit *>(w)
        || qobject_cast<const QPlainTextEdit *>(w);
}

}  // namespace

void assignMnemonics(QMenuBar *bar)
{
    assignInList(bar->actions());
}

QWidget *focusFirstBox(QWidget *screen)
{
    // Starts just after screen and stops when the chain loops back to screen or ends.
    for (QWidget *w = screen->nextInFocusChain(); w && w != screen; w = w->nextInFocusChain()) {
        if (!screen->isAncestorOf(w) || !w->isVisibleTo(screen) || !w->isEnabled()
            || !(w->focusPolicy() & Qt::TabFocus) || !isBox(w))
            continue;
        // An editable combo's line edit is its own widget: focus the combo.
        w->setFocus(Qt::TabFocusReason);
        return w;
    }
    return nullptr;
}

}  // namespace lumbra::ui
