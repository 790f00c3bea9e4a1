#pragma once

#include <QSqlDatabase>
#include <QString>

namespace lumbra::db {

/// Installs on an open SQLite connection the program's NOCASE: text compares
/// without regard to case for every letter, accented ones included ("É" = "é"),
/// and sorts accented letters beside their base letter ("ecole" < "école" <
/// "effet"), as the original database engine did. SQLite's own NOCASE folds only
/// A to Z. Every connection that reads or writes the program's databases must have
/// it, so that indexes stay in the order their queries expect.
/// Throws UserError when the connection is not an SQLite one.
void installTextCollation(QSqlDatabase db);

/// Base letters without diacritics, case folded: the primary key of the comparison,
/// for searches that ignore accents and case ("Lévesque" → "levesque").
QString primaryKey(const QString &s);

/// The comparison itself: negative, zero or positive.
int compareText(const QString &a, const QString &b);

}  // namespace lumbra::db
