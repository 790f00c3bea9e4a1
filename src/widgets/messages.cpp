#include "widgets/messages.h"

#include "app/errors.h"
#include "app/version.h"
#include "data/database_error.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QStyle>

namespace lumbra::ui {

namespace {

MessageHook &hook()
{
    static MessageHook h;
    return h;
}

QString caption()
{
    return messageCaption();
}

/// Shows box and returns the button pressed.
QMessageBox::StandardButton run(std::unique_ptr<QMessageBox> box)
{
    return static_cast<QMessageBox::StandardButton>(box->exec());
}

}  // namespace

int titleWidth(const QString &title)
{
    // The title bar holds the window's icon and its buttons beside the title; its
    // height is about the width of each.
    const int button = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
    const QFontMetrics metrics(QFontDatabase::systemFont(QFontDatabase::TitleFont));
    return metrics.horizontalAdvance(title) + 4 * button;
}

std::unique_ptr<QMessageBox> messageBox(QWidget *parent, MessageKind kind, const QString &text)
{
    QMessageBox::Icon icon = QMessageBox::Information;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::Ok;
    if (kind == MessageKind::Question) {
        icon = QMessageBox::Question;
        buttons = QMessageBox::Yes | QMessageBox::No;
        defaultButton = QMessageBox::No;
    } else if (kind == MessageKind::Error) {
        icon = QMessageBox::Critical;
    }
    auto box = std::make_unique<QMessageBox>(icon, caption(), text, buttons, parent);
    box->setDefaultButton(defaultButton);
    // A box sizes itself on its text alone, and a short message would cut the title
    // in the window's title bar: the title's width is the least the box takes. Added
    // last: the box rebuilds its layout as its parts are set.
    if (auto *grid = qobject_cast<QGridLayout *>(box->layout())) {
        grid->addItem(new QSpacerItem(titleWidth(caption()), 0, QSizePolicy::Minimum,
                                      QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    return box;
}

QString messageCaption()
{
    return mainWindowTitle();
}

void setMessageHook(MessageHook h)
{
    hook() = std::move(h);
}

void showMessage(QWidget *parent, const QString &text)
{
    if (hook()) {
        hook()(MessageKind::Information, text);
        return;
    }
    run(messageBox(parent, MessageKind::Information, text));
}

bool askYesNo(QWidget *parent, const QString &question)
{
    if (hook())
        return hook()(MessageKind::Question, question);
    return run(messageBox(parent, MessageKind::Question, question)) == QMessageBox::Yes;
}

void showError(QWidget *parent, const QString &text)
{
    // Library or system English slipped into a screen's message becomes French
    // advice; the original goes to the log.
    const QString french = data::frenchFailureText(text);
    if (hook()) {
        hook()(MessageKind::Error, french);
        return;
    }
    run(messageBox(parent, MessageKind::Error, french));
}

void showError(QWidget *parent, const std::exception &error)
{
    showError(parent, data::userMessage(error));
}

bool guarded(QWidget *parent, const std::function<void()> &action)
{
    try {
        action();
        return true;
    } catch (const std::exception &e) {
        showError(parent, e);
    }
    return false;
}

}  // namespace lumbra::ui
