#pragma once

#include <QString>

namespace lumbra {

/// A QString from a UTF-8 literal: the sources are UTF-8, and French texts carry
/// accents, so every literal goes through this one conversion.
inline QString u(const char *text)
{
    return QString::fromUtf8(text);
}

}  // namespace lumbra
