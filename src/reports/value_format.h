#pragma once

#include <QString>
#include <QVariant>

namespace lumbra::reports {

/// Text of a value under a template format, through the program's formats:
/// "money" (1 234.50 $), "date" (2023/04/01), "datetime", "number" (shortest form),
/// "integer", "picture:0.000" (or any picture), "" (dates as dates, numbers in the
/// shortest form, text with its trailing blanks removed). A null value prints nothing;
/// with blankZero, neither does a zero number.
QString formatValue(const QVariant &value, const QString &format, bool blankZero = false);

/// True when the format is one formatValue knows (checked when a template is read).
bool isKnownFormat(const QString &format);

}  // namespace lumbra::reports
