/*
 * Path strings are handled as text, with '/' and '\' both taken as separators, so Windows-style
 * paths from a configuration give the same results on any platform. Most helpers first strip
 * trailing separators, find the last separator, and work only on the final component. Paths they
 * build go through native(), so callers get the platform's separator and no trailing one.
 * findFileNoCase is the only helper that looks at the disk: it lists the folder when the exact
 * name is not there.
 */
#include "app/paths.h"

#include <QDir>
#include <QFileInfo>

namespace lumbra::paths {

namespace {

// Accept both separators whatever the platform: the configuration file may come
// from a Windows installation.
qsizetype lastSeparator(const QString &path)
{
    // lastIndexOf gives -1 for an absent character, so the result is -1 only when the path has
    // neither separator; "C:\data/AVA01" gives the index of '/'.
    return std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
}

QString stripTrailingSeparators(QString path)
{
    // The size check keeps a lone root such as "/" or "\" from being chopped to an empty string.
    while (path.size() > 1 && (path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'))))
        path.chop(1);
    return path;
}

}  // namespace

QString native(const QString &path)
{
    QString p = stripTrailingSeparators(path);
#ifndef Q_OS_WIN
    // QDir::toNativeSeparators leaves backslashes alone on non-Windows platforms, so they are
    // turned into '/' first; on Windows it converts '/' itself.
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
#endif
    return QDir::toNativeSeparators(p);
}

QString join(const QString &folder, const QString &name)
{
    // An empty folder gives the bare name rather than a name led by a separator, which would read
    // as an absolute path.
    if (folder.isEmpty())
        return name;
    return native(folder) + QDir::separator() + name;
}

QString parentFolder(const QString &path)
{
    const QString p = stripTrailingSeparators(path);
    const qsizetype sep = lastSeparator(p);
    // A single component such as "AVA01" has no parent, so the result is empty.
    if (sep < 0)
        return QString();
    // A separator at index 0 means the parent is the root: "/AVA01" gives "/", where left(0) would
    // give an empty string.
    if (sep == 0)
        return native(p.left(1));
    return native(p.left(sep));
}

QString avantageCompanyFolder(const QString &root, const QString &companyCode)
{
    return join(root, QStringLiteral("AVA") + companyCode);
}

QString replaceTail(const QString &path, int count, const QString &replacement)
{
    const QString p = stripTrailingSeparators(path);
    const qsizetype sep = lastSeparator(p);
    // With no separator, sep is -1 and the whole string is the component. "D:\Lumbra\01" with
    // count 2 and replacement "02" cuts 2 characters and gives "D:\Lumbra\02".
    const qsizetype componentLength = p.size() - (sep + 1);
    // The cut is capped at the component's length, so a count larger than the last component never
    // eats into the folders above it.
    const qsizetype cut = std::min<qsizetype>(count, componentLength);
    return native(p.left(p.size() - cut) + replacement);
}

QString lastChars(const QString &path, int count)
{
    const QString p = stripTrailingSeparators(path);
    const qsizetype sep = lastSeparator(p);
    // When sep is -1, mid(0) yields the whole path; right() returns the whole component when count
    // exceeds its length.
    const QString component = p.mid(sep + 1);
    return component.right(count);
}

QString findFileNoCase(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    // An exact name is tried first, so the folder is listed only when that misses.
    const QString exact = dir.filePath(name);
    if (QFileInfo::exists(exact))
        return exact;
    // Only files are listed, so a folder whose name matches is never returned; when several
    // entries differ only in case, the first in listing order wins.
    const QStringList entries = dir.entryList(QDir::Files);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    }
    return QString();
}

}  // namespace lumbra::paths
