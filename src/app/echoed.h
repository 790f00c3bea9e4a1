#pragma once

#include <QString>

namespace lumbra {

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
