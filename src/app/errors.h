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

/// Longest value a refusal repeats back.
inline constexpr qsizetype kEchoedValueLength = 60;

/// A value as a refusal repeats it: on one line (control characters become spaces)
/// and at most kEchoedValueLength characters, a longer one cut short with "…".
inline QString echoed(const QString &value)
{
    QString line = value;
    for (QChar &c : line) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    if (line.size() > kEchoedValueLength)
        line = line.left(kEchoedValueLength - 1) + QChar(0x2026);
    return line;
}

}  // namespace lumbra
