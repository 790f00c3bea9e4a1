#pragma once

// The one place where the two database engines differ. Every statement the program
// sends is written once; what SQLite and PostgreSQL spell differently (column types,
// case-blind text, names, upserts, generated keys, the row key, the catalogue) comes
// from here.
//
// Choices, the same on both engines where the engines allow:
// - Text compares without case: SQLite through the program's NOCASE collation
//   (text_collation.h); PostgreSQL through the citext type with the ICU root
//   collation "und-x-icu", so that "É" = "é" and "ecole" < "école" < "effet" as in
//   SQLite. Where they part: ICU orders punctuation and blanks by its own rules
//   ("A-1" and "A1" may sort the other way), and compares digits and letters the same.
// - Yes/no columns hold 0 and 1 on both (smallint with a check on PostgreSQL), so the
//   statements' "= 1" and the values bound as 0/1 stay the same.
// - Date/time columns hold ISO text "yyyy-MM-ddTHH:mm:ss" on both; text dates
//   "yyyy/mm/dd" are text columns like any other.
// - Names: SQLite keeps the declared spelling (names compare without case there);
//   PostgreSQL tables and columns are lower case, so the names written bare in the
//   statements, in whatever case, reach them.
// - Every table has a row key "rowid": SQLite's own; on PostgreSQL a declared
//   identity column, last, that the catalogue functions below leave out.
// - Currency is numeric(19,4) on PostgreSQL, read back as a double like SQLite's.

#include "data/schema.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace lumbra::db {

enum class Engine { SQLite, PostgreSQL };

/// The engine behind a connection (Qt driver "QPSQL" is PostgreSQL, anything else
/// SQLite).
Engine engineOf(const QSqlDatabase &db);

/// The row key every table has on both engines.
inline constexpr const char *kRowKey = "rowid";

/// The PostgreSQL schema that holds the geomatics tables (the attached file's name
/// on SQLite), so that "geo.Inf_prop" reads the same on both.
inline constexpr const char *kGeoSchema = "geo";

/// A table or column name as the engine stores it, in double quotes.
QString sqlName(const QString &identifier, Engine engine);
/// "schema"."table" (or the table alone when schema is empty).
QString qualifiedName(const QString &schema, const QString &table, Engine engine);

/// Declaration of a column's type for the engine.
QString columnType(const ColumnDef &column, Engine engine);

/// CREATE TABLE text of a table, in schema (the attached database on SQLite) when
/// given.
QString createTableSql(const TableDef &table, Engine engine, const QString &schema = {});
/// CREATE INDEX texts of a table (IF NOT EXISTS when ifMissing).
QStringList createIndexSql(const TableDef &table, Engine engine, const QString &schema = {},
                           bool ifMissing = false);
/// ALTER TABLE … ADD COLUMN text.
QString addColumnSql(const TableDef &table, const ColumnDef &column, Engine engine,
                     const QString &schema = {});

/// Makes a database ready for the declared tables: on PostgreSQL installs the citext
/// extension and creates schema (when given) if they are missing; nothing on SQLite.
/// Throws UserError in French when the server refuses.
void prepareDatabase(QSqlDatabase db, const QString &schema = {});

/// "INSERT … VALUES (?, …) ON CONFLICT (keys) DO UPDATE SET …": the row of these keys
/// is written whether it exists or not (a unique index on keys must exist). Bind the
/// values of columns in order.
QString upsertSql(const QString &table, const QStringList &keys, const QStringList &columns,
                  Engine engine);

/// "INSERT … VALUES (?, …) RETURNING key": the statement gives back the key the
/// database assigned (read it with next() and value(0)).
QString insertReturningSql(const QString &table, const QStringList &columns,
                           const QString &key, Engine engine);

/// " LIMIT ?" (bind the row count): both engines spell it alike.
QString limitClause();

/// expr compared and sorted without case: "expr COLLATE NOCASE" on SQLite, a cast to
/// citext on PostgreSQL. Columns of type text need none; this is for expressions.
QString caseBlind(const QString &expr, Engine engine);
/// expr compared with its case: an expression over a text column (a function of it)
/// compares byte for byte on SQLite, and so it does here on PostgreSQL too, where the
/// citext it would keep compares without case.
QString caseExact(const QString &expr, Engine engine);

/// The value a yes/no column holds.
inline QVariant yesNoValue(bool value)
{
    return value ? 1 : 0;
}

/// The text a date/time column holds.
QString dateTimeText(const QDateTime &value);

/// What the catalogue says of a table: whether it exists, and its columns (name,
/// declared type) in order, the row key left out. schema: the attached database on
/// SQLite, the PostgreSQL schema ("public" when empty).
bool tableExists(QSqlDatabase db, const QString &table, const QString &schema = {});
struct CatalogColumn {
    QString name;
    QString type;
};
std::vector<CatalogColumn> catalogColumns(QSqlDatabase db, const QString &table,
                                          const QString &schema = {});
/// The names of the tables of schema, as stored.
QStringList tableNames(QSqlDatabase db, const QString &schema = {});

/// Whether a column the catalogue describes has the declared type (type class on
/// SQLite, type on PostgreSQL).
bool sameType(const CatalogColumn &existing, const ColumnDef &declared, Engine engine);

/// After rows were copied with their keys: moves the engine's key generators past the
/// highest key of the table (PostgreSQL's identity sequences; nothing on SQLite).
void resetKeyGenerators(QSqlDatabase db, const TableDef &table, const QString &schema = {});

}  // namespace lumbra::db
