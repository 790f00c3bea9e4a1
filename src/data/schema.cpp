#include "data/schema.h"

#include "app/errors.h"
#include "data/database_error.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace lumbra::db {

const ColumnDef *TableDef::column(const QString &name) const
{
    for (const ColumnDef &c : columns) {
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    }
    return nullptr;
}

const TableDef *SchemaDef::table(const QString &name) const
{
    for (const TableDef &t : tables) {
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    }
    return nullptr;
}

QString quotedName(const QString &identifier)
{
    QString id = identifier;
    id.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + id + QLatin1Char('"');
}

namespace {

QString columnSql(const ColumnDef &c)
{
    return quotedName(c.name) + QLatin1Char(' ') + sqlType(c);
}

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

struct ExistingColumn {
    QString name;
    QString type;
};

std::vector<ExistingColumn> existingColumns(QSqlDatabase db, const QString &prefix,
                                            const QString &table)
{
    std::vector<ExistingColumn> out;
    QSqlQuery q(db);
    // PRAGMA takes no bound parameters; the table function form does.
    q.prepare(QStringLiteral("SELECT name, type FROM %1pragma_table_info(?)").arg(prefix));
    q.addBindValue(table);
    if (q.exec()) {
        while (q.next())
            out.push_back({q.value(0).toString(), q.value(1).toString()});
    }
    return out;
}

bool tableExists(QSqlDatabase db, const QString &prefix, const QString &table)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT 1 FROM %1sqlite_master WHERE type = 'table' "
                             "AND name = ? COLLATE NOCASE")
                  .arg(prefix));
    q.addBindValue(table);
    return q.exec() && q.next();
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
    return QStringLiteral("TEXT");
}

QString affinityOf(const QString &declaredType)
{
    // The rules of SQLite's "Determination Of Column Affinity", in their order.
    const QString t = declaredType.toUpper();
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
    QStringList cols;
    for (const ColumnDef &c : table.columns)
        cols << columnSql(c);
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(quotedName(table.name), cols.join(QStringLiteral(", ")));
}

QStringList createIndexSql(const TableDef &table)
{
    QStringList out;
    for (const IndexDef &ix : table.indexes) {
        QStringList cols;
        for (const QString &c : ix.columns)
            cols << quotedName(c);
        // Index names are per database in SQLite: qualify them with the table.
        out << QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                   .arg(ix.unique ? QStringLiteral("UNIQUE ") : QString(),
                        quotedName(table.name + QLatin1Char('_') + ix.name), quotedName(table.name),
                        cols.join(QStringLiteral(", ")));
    }
    return out;
}

void createMissingTables(QSqlDatabase db, const SchemaDef &schema)
{
    for (const TableDef &t : schema.tables) {
        if (tableExists(db, QString(), t.name))
            continue;
        exec(db, createTableSql(t));
        for (const QString &sql : createIndexSql(t))
            exec(db, sql);
    }
}

QStringList createMissingIndexes(QSqlDatabase db, const SchemaDef &schema)
{
    QStringList problems;
    for (const TableDef &t : schema.tables) {
        if (!tableExists(db, QString(), t.name))
            continue;
        const QStringList statements = createIndexSql(t);
        for (std::size_t i = 0; i < t.indexes.size(); ++i) {
            QString sql = statements.at(int(i));
            sql.replace(QStringLiteral("INDEX "), QStringLiteral("INDEX IF NOT EXISTS "));
            QSqlQuery q(db);
            if (q.exec(sql))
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
    QStringList added;
    for (const TableDef &t : schema.tables) {
        if (!onlyTable.isEmpty() && t.name.compare(onlyTable, Qt::CaseInsensitive) != 0)
            continue;
        if (!tableExists(db, QString(), t.name))
            continue;
        const auto existing = existingColumns(db, QString(), t.name);
        for (const ColumnDef &c : t.columns) {
            const bool present = std::any_of(existing.begin(), existing.end(), [&](const auto &e) {
                return e.name.compare(c.name, Qt::CaseInsensitive) == 0;
            });
            if (present || c.type == ColumnType::AutoNumber)
                continue;
            exec(db, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(quotedName(t.name), columnSql(c)));
            added << t.name + QLatin1Char('.') + c.name;
        }
    }
    return added;
}

QStringList checkSchema(QSqlDatabase db, const SchemaDef &schema, const QString &dbPrefix)
{
    const QString prefix = dbPrefix.isEmpty() ? QString() : dbPrefix + QLatin1Char('.');
    QStringList problems;
    for (const TableDef &t : schema.tables) {
        if (!tableExists(db, prefix, t.name)) {
            problems << QStringLiteral("table %1 absente").arg(t.name);
            continue;
        }
        const auto existing = existingColumns(db, prefix, t.name);
        for (const ColumnDef &c : t.columns) {
            auto it = std::find_if(existing.begin(), existing.end(), [&](const auto &e) {
                return e.name.compare(c.name, Qt::CaseInsensitive) == 0;
            });
            if (it == existing.end()) {
                problems << QStringLiteral("colonne %1.%2 absente").arg(t.name, c.name);
            } else if (affinityOf(it->type) != affinityOf(sqlType(c))) {
                problems << QStringLiteral("colonne %1.%2 de type %3 au lieu de %4")
                                .arg(t.name, c.name, it->type, sqlType(c));
            }
        }
    }
    return problems;
}

}  // namespace lumbra::db
