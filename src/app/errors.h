#pragma once

#include <QString>

#include <stdexcept>

namespace lumbra {

/// An error whose message is French text meant for the user: a refusal, a file
/// or database that cannot be read. Screens show it in the standard error box.
class UserError : public std::runtime_error {
public:
    explicit UserError(const QString &message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString &message() const noexcept { return message_; }

private:
    QString message_;
};

}  // namespace lumbra
