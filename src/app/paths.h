#pragma once

#include <QString>

namespace lumbra::paths {

// The configuration keeps Windows-style paths ending with "\AVAnn" or with the
// company code. These helpers apply those rules to the last path component, so
// that they hold whatever separator the platform uses.

/// Joins folder and name with the platform's separator.
QString join(const QString &folder, const QString &name);

/// The folder that contains the last component of path (the AVANTAGE root for
/// an AVANTAGE path); empty when path has a single component.
QString parentFolder(const QString &path);

/// root + "AVA" + company code, as one component under root.
QString avantageCompanyFolder(const QString &root, const QString &companyCode);

/// path with the last `count` characters of its last component replaced by
/// `replacement` (the Lumbra data path ends with the company code).
QString replaceTail(const QString &path, int count, const QString &replacement);

/// The last `count` characters of the last component of path.
QString lastChars(const QString &path, int count);

/// Path of the file `name` in folder, matched without regard to case as Windows
/// does (an exact match first); empty when there is none.
QString findFileNoCase(const QString &folder, const QString &name);

/// Native form of a path: separators of the platform, no trailing separator.
QString native(const QString &path);

}  // namespace lumbra::paths
