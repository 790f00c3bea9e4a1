/*
 * Builds the shared bottom parts of a screen. addNavigator puts a RecordNavigator, bound to a
 * model and showing the common button set, into a box layout. addButtonRow adds a row to the root
 * layout: the screen's own buttons, a stretch, then a close button wired to the screen's close().
 * For a screen that is not a QDialog, it also installs an EscapeCloses filter, owned by the
 * screen, which closes it on a plain Esc that reaches it.
 */
#include "widgets/screen_frame.h"

#include "widgets/record_table_model.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>

namespace lumbra::ui {

namespace {

/// Closes its screen on an Esc that no box inside took (the key reaches the screen
/// only when the focused widget ignored it).
class EscapeCloses : public QObject {
public:
    explicit EscapeCloses(QWidget *screen) : QObject(screen), screen_(screen) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only an unmodified Esc counts, so Shift+Esc or Ctrl+Esc pass on. Events for any other
        // object go through untouched.
        if (watched == screen_ && event->type() == QEvent::KeyPress
            && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape
            && static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier) {
            screen_->close();
            // Returning true consumes the key, so nothing else handles it after the close.
            return true;
        }
        return false;
    }

private:
    QWidget *screen_;
};

}  // namespace

RecordNavigator *addNavigator(QBoxLayout *layout, RecordTableModel *model,
                              const QString &objectName, QWidget *parent)
{
    auto *navigator = new RecordNavigator(parent);
    navigator->setObjectName(objectName);
    navigator->setButtons(kScreenNavigatorButtons);
    navigator->setModel(model);
    layout->addWidget(navigator);
    return navigator;
}

QPushButton *addButtonRow(QBoxLayout *root, QWidget *screen,
                          const QList<QAbstractButton *> &own, const QString &closeCaption)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(8, 0, 8, 0);
    for (QAbstractButton *button : own)
        row->addWidget(button);
    row->addStretch(1);
    auto *close = new QPushButton(closeCaption, screen);
    close->setObjectName(QStringLiteral("closeButton"));
    // Not auto-default, so it never becomes the button that Enter presses in a dialog.
    close->setAutoDefault(false);
    // The visible caption, without its mnemonic ampersand, decides the tooltip: "&Fermer" gives
    // "Fermer" and gets none, while "&Quitter" gets "Fermer" as its tooltip.
    if (QString(closeCaption).remove(QLatin1Char('&')) != QStringLiteral("Fermer"))
        close->setToolTip(QStringLiteral("Fermer"));
    QObject::connect(close, &QPushButton::clicked, screen, &QWidget::close);
    row->addWidget(close);
    root->addLayout(row);
    // A dialog already closes on Esc.
    if (!qobject_cast<QDialog *>(screen))
        screen->installEventFilter(new EscapeCloses(screen));
    return close;
}

}  // namespace lumbra::ui
