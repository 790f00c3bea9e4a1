#pragma once

#include "widgets/keyboard.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace lumbra::ui {

/// The current window of screen class T: one global reference per class, the
/// newest window winning (a second opening puts a new window over the first).
template <class T>
QPointer<T> &currentScreen()
{
    static QPointer<T> reference;
    return reference;
}

/// Opens a new window of T over the work area: its parent is the work area and it
/// takes the work area's whole rectangle; it is shown without blocking, through
/// init when given (the screen's own initialisation with its mode), and freed
/// when it closes.
template <class T>
T *openDocked(QWidget *workArea, const std::function<void(T *)> &init = {})
{
    auto *screen = new T(workArea);
    screen->setAttribute(Qt::WA_DeleteOnClose);
    screen->setWindowFlags(Qt::Widget);
    // A child widget is transparent by default: the work area's picture would show
    // through the screen's empty parts.
    screen->setAutoFillBackground(true);
    screen->setGeometry(workArea->rect());
    currentScreen<T>() = screen;
    if (init)
        init(screen);
    screen->show();
    screen->raise();
    // Ready for the keyboard: the focus leaves the main window's boxes.
    focusFirstBox(screen);
    return screen;
}

/// Opens a new window of T modally; the caller waits until it closes.
template <class T>
int openModal(QWidget *owner, const std::function<void(T *)> &init = {})
{
    auto *screen = new T(owner);
    screen->setAttribute(Qt::WA_DeleteOnClose);
    currentScreen<T>() = screen;
    if (init)
        init(screen);
    screen->setWindowModality(Qt::ApplicationModal);
    // Once shown, the focus goes to the screen's first box.
    QTimer::singleShot(0, screen, [screen] { focusFirstBox(screen); });
    // Closed, the keyboard goes back to the main window: some window managers leave
    // no window active after a modal one, and the menus' keys then do nothing.
    if (owner) {
        QObject::connect(screen, &QObject::destroyed, owner, [owner] {
            owner->window()->raise();
            owner->window()->activateWindow();
        });
    }
    if (auto *dialog = qobject_cast<QDialog *>(screen))
        return dialog->exec();
    screen->show();
    return 0;
}

}  // namespace lumbra::ui
