/*
 * Describes tables and columns as declared in the program, maps column types to SQLite
 * declarations, and brings a live database in line with that declaration. The create, index and
 * column functions read the catalogue through sql_dialect (tableExists, catalogColumns) and only
 * add what is missing. checkSchema only reports differences in French. Statement failures go
 * through exec, which logs the SQL and throws in French, except in createMissingIndexes, which
 * collects its failures instead.
 */
#include "data/schema.h"

#include "app/errors.h"
#include "data/database_error.h"
#include "data/sql_dialect.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace lumbra::db {

const ColumnDef *TableDef::column(const QString &name) const
{
    // Looked up for every column of every row written: the length first (see Record).
    for (const ColumnDef &c : columns) {
        // Comparing lengths first rejects most names cheaply before the case-blind compare. If two
        // columns share a name, the first one wins.
        if (c.name.size() == name.size() && c.name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    }
    return nullptr;
}

const TableDef *SchemaDef::table(const QString &name) const
{
    for (const TableDef &t : tables) {
        if (t.name.size() == name.size() && t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    }
    return nullptr;
}

QString quotedName(const QString &identifier)
{
    // Embedded quotes are doubled, so a"b becomes "a""b".
    QString id = identifier;
    id.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + id + QLatin1Char('"');
}

namespace {

void exec(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql)) {
        qWarning().noquote() << "schema statement failed:" << sql;
        data::throwDatabaseError(q.lastError(),
                                 QStringLiteral("La structure de la base de données n'a pas pu "
                                                "être mise à jour."));
    }
}

}  // namespace

QString sqlType(const ColumnDef &c)
{
    switch (c.type) {
    case ColumnType::Text:
        return (c.width > 0 ? QStringLiteral("VARCHAR(%1)").arg(c.width) : QStringLiteral("TEXT"))
               + QStringLiteral(" COLLATE NOCASE");
    case ColumnType::Number:
        return QStringLiteral("REAL");
    case ColumnType::Currency:
        return QStringLiteral("CURRENCY");
    case ColumnType::ShortInt:
        return QStringLiteral("SMALLINT");
    case ColumnType::Integer:
        return QStringLiteral("INTEGER");
    case ColumnType::AutoNumber:
        return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    case ColumnType::YesNo:
        return QStringLiteral("BOOLEAN NOT NULL DEFAULT 0");
    case ColumnType::DateTime:
        return QStringLiteral("DATETIME");
    }
    // Reached only for a value outside the enumeration.
    return QStringLiteral("TEXT");
}

QString affinityOf(const QString &declaredType)
{
    // The rules of SQLite's "Determination Of Column Affinity", in their order.
    const QString t = declaredType.toUpper();
    // The order of these tests decides overlapping names. "FLOATING POINT" contains "INT" and so
    // maps to INTEGER. "VARCHAR(6) COLLATE NOCASE" maps to TEXT. "CURRENCY", "BOOLEAN" and
    // "DATETIME" match nothing and fall to NUMERIC.
    if (t.contains(QLatin1String("INT")))
        return QStringLiteral("INTEGER");
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB"))
        || t.contains(QLatin1String("TEXT")))
        return QStringLiteral("TEXT");
    if (t.isEmpty() || t.contains(QLatin1String("BLOB")))
        return QStringLiteral("BLOB");
    if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA"))
        || t.contains(QLatin1String("DOUB")))
        return QStringLiteral("REAL");
    return QStringLiteral("NUMERIC");
}

QString createTableSql(const TableDef &table)
{
    // These overloads fix the engine to SQLite.
    return createTableSql(table, Engine::SQLite);
}

QStringList createIndexSql(const TableDef &table)
{
    return createIndexSql(table, Engine::SQLite);
}

void createMissingTables(QSqlDatabase db, const SchemaDef &schema, const QString &inSchema)
{
    const Engine engine = engineOf(db);
    // prepareDatabase runs first because the PostgreSQL declarations need its extension and
    // schema.
    prepareDatabase(db, inSchema);
    for (const TableDef &t : schema.tables) {
        // A table that already exists is skipped whole, including its indexes. A new table gets
        // its indexes right after it is created. The first failure throws, and any tables created
        // before it are left as they are.
        if (tableExists(db, t.name, inSchema))
            continue;
        exec(db, createTableSql(t, engine, inSchema));
        for (const QString &sql : createIndexSql(t, engine, inSchema))
            exec(db, sql);
    }
}

QStringList createMissingIndexes(QSqlDatabase db, const SchemaDef &schema)
{
    const Engine engine = engineOf(db);
    QStringList problems;
    for (const TableDef &t : schema.tables) {
        if (!tableExists(db, t.name))
            continue;
        // ifMissing is set, so indexes that already exist succeed without changes. Statement i is
        // taken as the one for t.indexes[i].
        const QStringList statements = createIndexSql(t, engine, QString(), true);
        for (std::size_t i = 0; i < t.indexes.size(); ++i) {
            QSqlQuery q(db);
            if (q.exec(statements.at(int(i))))
                continue;
            qWarning().noquote() << "index not created:" << q.lastError().text();
            problems << QStringLiteral("La clé %1 (%2) n'est pas imposée : la table contient "
                                       "des doublons à corriger.")
                            .arg(t.name, t.indexes[i].columns.join(QStringLiteral(", ")));
        }
    }
    return problems;
}

QStringList addMissingColumns(QSqlDatabase db, const SchemaDef &schema, const QString &onlyTable)
{
    const Engine engine = engineOf(db);
    QStringList added;
    for (const TableDef &t : schema.tables) {
        if (!onlyTable.isEmpty() && t.name.compare(onlyTable, Qt::CaseInsensitive) != 0)
            continue;
        if (!tableExists(db, t.name))
            continue;
        const auto existing = catalogColumns(db, t.name);
        for (const ColumnDef &c : t.columns) {
            const bool present = std::any_of(existing.begin(), existing.end(), [&](const auto &e) {
                return e.name.compare(c.name, Qt::CaseInsensitive) == 0;
            });
            // AutoNumber columns are never added to an existing table.
            if (present || c.type == ColumnType::AutoNumber)
                continue;
            // Columns added before a failure stay added.
            exec(db, addColumnSql(t, c, engine));
            added << t.name + QLatin1Char('.') + c.name;
        }
    }
    return added;
}

QStringList checkSchema(QSqlDatabase db, const SchemaDef &schema, const QString &dbPrefix)
{
    const Engine engine = engineOf(db);
    QStringList problems;
    for (const TableDef &t : schema.tables) {
        // A missing table is reported once, and its columns are not checked.
        if (!tableExists(db, t.name, dbPrefix)) {
            problems << QStringLiteral("table %1 absente").arg(t.name);
            continue;
        }
        const auto existing = catalogColumns(db, t.name, dbPrefix);
        for (const ColumnDef &c : t.columns) {
            auto it = std::find_if(existing.begin(), existing.end(), [&](const auto &e) {
                return e.name.compare(c.name, Qt::CaseInsensitive) == 0;
            });
            if (it == existing.end()) {
                problems << QStringLiteral("colonne %1.%2 absente").arg(t.name, c.name);
            } else if (!sameType(*it, c, engine)) {
                problems << QStringLiteral("colonne %1.%2 de type %3 au lieu de %4")
                                .arg(t.name, c.name, it->type, columnType(c, engine));
            }
        }
    }
    return problems;
}

}  // namespace lumbra::db
