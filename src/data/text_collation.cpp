/*
 * Gives the program a text order that ignores case and accents and registers it on an SQLite
 * connection under the name NOCASE. compareText orders by primaryKey first and breaks ties with
 * the case-folded full text. collate is the callback SQLite calls with raw UTF-8 bytes. It
 * compares the ASCII prefix byte by byte and hands the rest to compareText at the first byte of
 * 0x80 or more. installTextCollation has to run on each connection before any query that sorts or
 * compares with NOCASE.
 */
#include "data/text_collation.h"

#include "app/errors.h"

#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

#include <cctype>

namespace lumbra::db {

namespace {

}  // namespace

QString primaryKey(const QString &s)
{
    // NFD splits "é" into "e" plus a combining accent, so dropping the non-spacing marks below
    // leaves the base letters: "Lévesque" gives "Levesque", then "levesque".
    const QString decomposed = s.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            out += c;
    }
    return out.toCaseFolded();
}

namespace {

int sign(int v)
{
    // Reduces any difference to -1, 0 or 1: sign(-7) is -1.
    return (v > 0) - (v < 0);
}

// SQLite passes UTF-8 bytes (SQLITE_UTF8 at registration) that are not null-terminated, with their
// lengths; the user pointer is the nullptr given at registration.
int collate(void *, int n1, const void *p1, int n2, const void *p2)
{
    const auto *a = static_cast<const unsigned char *>(p1);
    const auto *b = static_cast<const unsigned char *>(p2);
    // Plain ASCII text, the usual case for codes: compare as SQLite's NOCASE does.
    int i = 0;
    for (; i < n1 && i < n2; ++i) {
        // All bytes before i match except for ASCII case, so everything from the first non-ASCII
        // byte on either side is left to the Unicode comparison.
        if (a[i] >= 0x80 || b[i] >= 0x80)
            break;
        // The raw difference is returned rather than -1/0/1; SQLite accepts any negative or
        // positive value.
        const int d = std::tolower(a[i]) - std::tolower(b[i]);
        if (d != 0)
            return d;
    }
    // If neither side has a non-ASCII byte at i, one string is a prefix of the other and the
    // shorter sorts first: "ab" against "ABC" gives 2 - 3 = -1. Otherwise i sits on a character
    // boundary, because every byte before it is ASCII.
    if ((i == n1 || a[i] < 0x80) && (i == n2 || b[i] < 0x80))
        return n1 - n2;
    // An accented letter ahead: compare the rest as Unicode text.
    return compareText(QString::fromUtf8(reinterpret_cast<const char *>(a + i), n1 - i),
                       QString::fromUtf8(reinterpret_cast<const char *>(b + i), n2 - i));
}

}  // namespace

int compareText(const QString &a, const QString &b)
{
    // "école" and "effet" already differ in their keys ("ecole" against "effet"), so the accent
    // never matters. "ecole" and "école" have equal keys and go to the tie-break.
    const int primary = primaryKey(a).compare(primaryKey(b));
    if (primary != 0)
        return sign(primary);
    // The tie-break keeps accents but not case: "ecole" sorts before "école" because U+00E9
    // follows "e", while "École" and "école" compare equal.
    return sign(a.toCaseFolded().compare(b.toCaseFolded()));
}

void installTextCollation(QSqlDatabase db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw UserError(QStringLiteral("La connexion « %1 » n'est pas une base SQLite.")
                            .arg(db.connectionName()));
    sqlite3 *raw = *static_cast<sqlite3 *const *>(handle.data());
    // Registering the name NOCASE overrides SQLite's built-in collation of that name on this
    // connection only. A null handle, as on a connection that is not open, raises the same error.
    if (!raw || sqlite3_create_collation(raw, "NOCASE", SQLITE_UTF8, nullptr, collate) != SQLITE_OK)
        throw UserError(QStringLiteral("Impossible d'installer la comparaison de texte sur « %1 ».")
                            .arg(db.connectionName()));
}

}  // namespace lumbra::db
