#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <vector>

namespace lumbra::db {

/// Column types of the two databases. In SQLite: Text → VARCHAR(n)/TEXT with
/// COLLATE NOCASE (text compares without case, as the original engine did);
/// Number → REAL; Currency → CURRENCY (numeric affinity; values are rounded to
/// 4 decimals by the write path); ShortInt/Integer → SMALLINT/INTEGER;
/// AutoNumber → INTEGER PRIMARY KEY AUTOINCREMENT; YesNo → BOOLEAN 0/1, not null,
/// default 0; DateTime → DATETIME holding ISO text "yyyy-MM-ddTHH:mm:ss".
enum class ColumnType { Text, Number, Currency, ShortInt, Integer, AutoNumber, YesNo, DateTime };

struct ColumnDef {
    QString name;
    ColumnType type = ColumnType::Text;
    int width = 0;  ///< text width; 0 when the program fixes none
};

struct IndexDef {
    QString name;
    QStringList columns;
    bool unique = false;
};

/// One table, declared once: the CREATE text, the check and the upgrade are
/// generated from this.
struct TableDef {
    QString name;
    std::vector<ColumnDef> columns;
    std::vector<IndexDef> indexes;

    const ColumnDef *column(const QString &name) const;  ///< without regard to case
};

struct SchemaDef {
    std::vector<TableDef> tables;

    const TableDef *table(const QString &name) const;  ///< without regard to case
};

/// The pay database: every table of the current company's pay file.
const SchemaDef &paySchema();
/// The geomatics database (owners, properties, municipalities…), read-only here.
const SchemaDef &geomaticsSchema();

/// SQLite declaration of a column type ("VARCHAR(6) COLLATE NOCASE", "REAL"…).
QString sqlType(const ColumnDef &column);
/// CREATE TABLE text of a table.
QString createTableSql(const TableDef &table);
/// CREATE INDEX texts of a table.
QStringList createIndexSql(const TableDef &table);

/// The type class SQLite reports for a declared type: "TEXT", "REAL", "INTEGER",
/// "NUMERIC" (affinity rules of SQLite).
QString affinityOf(const QString &declaredType);

/// A table or column name as SQL text, in double quotes (names are never values:
/// values are always bound).
QString quotedName(const QString &identifier);

/// Creates in db every table (and its indexes) of schema that is missing, on the
/// connection's engine (sql_dialect.h), in the PostgreSQL schema inSchema when given.
/// Throws UserError on failure.
void createMissingTables(QSqlDatabase db, const SchemaDef &schema, const QString &inSchema = {});

/// Adds to db the columns of schema missing from existing tables. Checks before it
/// alters, so it changes a file once and never fails on an up-to-date file.
/// Returns the "TABLE.COLUMN" names added.
QStringList addMissingColumns(QSqlDatabase db, const SchemaDef &schema, const QString &onlyTable = {});

/// Creates the declared indexes an existing file lacks. A unique index that the
/// rows already break (duplicates from before the key was enforced) is not
/// created: each such one is reported in French, and the rest still go on.
QStringList createMissingIndexes(QSqlDatabase db, const SchemaDef &schema);

/// Differences between db and schema: "table missing", "column missing",
/// "column of another type class". Empty when db holds the whole schema. dbPrefix: the
/// attached database (SQLite) or the schema (PostgreSQL) that holds the tables.
QStringList checkSchema(QSqlDatabase db, const SchemaDef &schema, const QString &dbPrefix = {});

}  // namespace lumbra::db
