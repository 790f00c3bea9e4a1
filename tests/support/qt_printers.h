#pragma once

// GoogleTest printers for Qt text types, so failures show readable values.

#include <QString>
#include <QStringList>

#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *out)
{
    *out << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList &list, std::ostream *out)
{
    *out << "{\n";
    for (const QString &s : list)
        *out << "  \"" << s.toStdString() << "\"\n";
    *out << '}';
}
QT_END_NAMESPACE
