#pragma once

#include "data/record_rules.h"

#include <QString>

#include <exception>
#include <functional>
#include <memory>

class QMessageBox;
class QWidget;

namespace lumbra::ui {

// The program's message boxes. Every screen shows refusals, questions and errors
// through these, so the captions and buttons are the same everywhere and tests can
// answer them without a display.

enum class MessageKind { Information, Question, Error };

/// The title of every message box: the program's title with its version.
QString messageCaption();

/// The message box of kind for text, not yet shown: the program's title, its icon and
/// buttons ("Oui"/"Non" with "Non" the default for a question, else "OK"), and at
/// least the width that shows the whole title in the window's title bar.
std::unique_ptr<QMessageBox> messageBox(QWidget *parent, MessageKind kind, const QString &text);
/// The width a window takes to show title whole in its title bar.
int titleWidth(const QString &title);

/// Shows text in a plain message box.
void showMessage(QWidget *parent, const QString &text);
/// A Yes/No question ("Désirez-vous …"); true for "Oui". No is the default button.
bool askYesNo(QWidget *parent, const QString &question);
/// The standard error box. Technical English in text (a database's or the system's
/// own words) is shown as French advice of what to do and logged.
void showError(QWidget *parent, const QString &text);
/// The standard error box for an exception (data::userMessage: UserError's French
/// text, anything else in French, the technical text logged).
void showError(QWidget *parent, const std::exception &error);

/// Runs action; a UserError or other exception is shown in the standard error box.
/// Returns true when action ran to its end.
bool guarded(QWidget *parent, const std::function<void()> &action);

/// Test hook: when set, boxes are not shown; the hook receives each message and
/// returns the answer to questions (ignored for the other kinds).
using MessageHook = std::function<bool(MessageKind kind, const QString &text)>;
void setMessageHook(MessageHook hook);

/// The record rules' questions and messages, shown in these boxes.
class MessageBoxInteraction : public data::Interaction {
public:
    explicit MessageBoxInteraction(QWidget *parent = nullptr) : parent_(parent) {}
    bool ask(const QString &question) override { return askYesNo(parent_, question); }
    void inform(const QString &message) override { showMessage(parent_, message); }

private:
    QWidget *parent_;
};

}  // namespace lumbra::ui
