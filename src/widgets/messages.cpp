#include "widgets/messages.h"

#include "app/errors.h"
#include "app/version.h"
#include "data/database_error.h"

#include <QApplication>
#include <QMessageBox>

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

}  // namespace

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
    QMessageBox::information(parent, caption(), text);
}

bool askYesNo(QWidget *parent, const QString &question)
{
    if (hook())
        return hook()(MessageKind::Question, question);
    return QMessageBox::question(parent, caption(), question, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No)
           == QMessageBox::Yes;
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
    QMessageBox::critical(parent, caption(), french);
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
