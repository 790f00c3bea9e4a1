#pragma once

#include <QString>

namespace lumbra::testing {

/// A UTF-8 literal as a QString, the way tests write French texts.
inline QString u(const char *text)
{
    return QString::fromUtf8(text);
}

}  // namespace lumbra::testing
