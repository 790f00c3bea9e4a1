#pragma once

#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QString>

namespace lumbra::testing {

/// The DBF and CDX files of an AVANTAGE folder, by name: equal maps, equal files.
inline QMap<QString, QByteArray> dbfFiles(const QString &folder)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, {QStringLiteral("*.DBF"), QStringLiteral("*.CDX"),
                             QStringLiteral("*.dbf"), QStringLiteral("*.cdx")},
                    QDir::Files);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            out.insert(it.fileName(), f.readAll());
    }
    return out;
}

}  // namespace lumbra::testing
