/*
 * Copies a pay SQLite database and a geomatics SQLite database into one empty PostgreSQL database.
 * copyToPostgres first confirms the target is PostgreSQL with no tables. checkDeclared then
 * refuses any source table or column missing from the declarations, and it does so before anything
 * is written. Inside a single TargetTransaction, each source's declared tables are created, and
 * copyTable streams every existing table's rows, in row-key order, into batched INSERTs converted
 * per column type. Each table's source count, target count and sent count must agree before its
 * key generators are reset, and any throw before commit rolls the whole copy back.
 */
#include "data/db_copy.h"

#include "app/errors.h"
#include "data/database_error.h"
#include "data/schema.h"
#include "data/sql_dialect.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariantList>

namespace lumbra::data {

namespace {

using db::Engine;

// Binds values positionally in their order after a successful prepare. A prepare or exec failure
// throws, so a returned query has always executed. It is forward-only because callers read each
// row once, in order.
QSqlQuery runOn(QSqlDatabase db, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throwDatabaseError(q.lastError());
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        throwDatabaseError(q.lastError());
    return q;
}

qint64 countRows(QSqlDatabase db, const QString &qualified)
{
    QSqlQuery q = runOn(db, QStringLiteral("SELECT count(*) FROM %1").arg(qualified));
    // -1 when the count yields no row. copyTable then sees a mismatch, because copied is never
    // negative.
    return q.next() ? q.value(0).toLongLong() : -1;
}

/// Rolls the target back unless the copy got to its end.
class TargetTransaction {
public:
    // A failure to begin throws, so an instance exists only with an open transaction.
    explicit TargetTransaction(QSqlDatabase db) : db_(db)
    {
        if (!db_.transaction())
            throwDatabaseError(db_.lastError());
    }
    // Reached without commit when an exception unwinds copyToPostgres, so every table created or
    // filled so far is rolled back.
    ~TargetTransaction()
    {
        if (!done_)
            db_.rollback();
    }
    void commit()
    {
        if (!db_.commit())
            throwDatabaseError(db_.lastError());
        // Set only after the commit succeeds. If commit throws, the destructor still issues a
        // rollback.
        done_ = true;
    }

private:
    QSqlDatabase db_;
    bool done_ = false;
};

/// A value as the target column takes it: yes/no as 0/1, numbers as numbers. Values
/// SQLite's loose typing let through in a number column (an empty text) are refused
/// by the target, which names the table.
QVariant targetValue(const QVariant &v, const db::ColumnDef &c)
{
    // NULL stays NULL whatever the column type.
    if (v.isNull())
        return v;
    switch (c.type) {
    case db::ColumnType::YesNo:
        return db::yesNoValue(v.toBool());
    case db::ColumnType::Text:
    case db::ColumnType::DateTime:
        return v.toString();
    default:
        // Numbers and other types are passed as read. A value the target column cannot take fails
        // at execBatch, whose error names the table.
        return v;
    }
}

struct Source {
    QSqlDatabase db;
    const db::SchemaDef *schema;
    QString targetSchema;  ///< empty: public
    QString shownPrefix;   ///< "geo." in the counts
};

/// Refuses a source holding what the declaration does not know.
void checkDeclared(const Source &s)
{
    // The first unknown table, or unknown column of a known table, aborts the copy. The message
    // prefix makes a geomatics table read "geo.NAME".
    for (const QString &table : db::tableNames(s.db)) {
        const db::TableDef *t = s.schema->table(table);
        if (!t) {
            throw UserError(QStringLiteral("La table %1%2 de la base SQLite n'est pas une table du "
                                           "programme : la copie la perdrait. Rien n'a été copié.")
                                .arg(s.shownPrefix, table));
        }
        for (const db::CatalogColumn &c : db::catalogColumns(s.db, table)) {
            if (!t->column(c.name)) {
                throw UserError(QStringLiteral("La colonne %1%2.%3 de la base SQLite n'est pas une "
                                               "colonne du programme : la copie la perdrait. Rien "
                                               "n'a été copié.")
                                    .arg(s.shownPrefix, table, c.name));
            }
        }
    }
}

// Copies the declared columns that the source file actually has, matched case-insensitively, plus
// the row key, and returns the source's row count once all three counts agree.
qint64 copyTable(const Source &s, const db::TableDef &t, QSqlDatabase target)
{
    const QString rowKey = QString::fromLatin1(db::kRowKey);
    const auto existing = db::catalogColumns(s.db, t.name);
    std::vector<const db::ColumnDef *> columns;
    QStringList sourceNames{rowKey};
    // The row key is always the first column in both lists, so its values fill batch[0], which
    // flush and the count rely on.
    QStringList targetNames{db::sqlName(rowKey, Engine::PostgreSQL)};
    QStringList marks{QStringLiteral("?")};
    for (const db::ColumnDef &c : t.columns) {
        const bool there = std::any_of(existing.begin(), existing.end(), [&](const auto &e) {
            return e.name.compare(c.name, Qt::CaseInsensitive) == 0;
        });
        if (!there)
            continue;  // added by a later version: left to its default
        columns.push_back(&c);
        sourceNames << db::sqlName(c.name, Engine::SQLite);
        targetNames << db::sqlName(c.name, Engine::PostgreSQL);
        marks << QStringLiteral("?");
    }
    const QString targetTable = db::qualifiedName(s.targetSchema, t.name, Engine::PostgreSQL);

    // Reading in row-key order inserts the rows in key order.
    QSqlQuery read = runOn(s.db, QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                                     .arg(sourceNames.join(QStringLiteral(", ")),
                                          db::sqlName(t.name, Engine::SQLite), rowKey));
    QSqlQuery write(target);
    if (!write.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(targetTable, targetNames.join(QStringLiteral(", ")),
                                marks.join(QStringLiteral(", ")))))
        throwDatabaseError(write.lastError());
    // Batches bound column by column (execBatch), a few thousand rows at a time.
    constexpr int kBatch = 2000;
    // batch[0] holds the row keys and batch[i+1] the values for columns[i]. execBatch binds each
    // list as one column, so all lists grow together and must stay equal in length.
    std::vector<QVariantList> batch(columns.size() + 1);
    qint64 copied = 0;
    const auto flush = [&] {
        if (batch[0].isEmpty())
            return;
        for (const QVariantList &values : batch)
            write.addBindValue(values);
        // A failed batch throws, and the open transaction discards every table copied so far.
        if (!write.execBatch()) {
            throwDatabaseError(write.lastError(),
                               QStringLiteral("La copie de la table %1%2 a échoué ; rien n'a été "
                                              "copié.").arg(s.shownPrefix, t.name));
        }
        // With 4500 rows, flushes happen at 2000 and 4000 and a final one sends 500, so copied
        // ends at 4500.
        copied += batch[0].size();
        for (QVariantList &values : batch)
            values.clear();
    };
    while (read.next()) {
        batch[0] << read.value(0);
        for (std::size_t i = 0; i < columns.size(); ++i)
            batch[i + 1] << targetValue(read.value(int(i) + 1), *columns[i]);
        if (batch[0].size() >= kBatch)
            flush();
    }
    // Sends the remainder. With zero rows, the isEmpty guard makes it a no-op.
    flush();

    const qint64 expected = countRows(s.db, db::sqlName(t.name, Engine::SQLite));
    const qint64 there = countRows(target, targetTable);
    // The target table was created empty inside this transaction, so its count must equal both
    // what was sent and what the source holds.
    if (there != expected || copied != expected) {
        throw UserError(QStringLiteral("La table %1%2 compte %3 lignes sur le serveur au lieu des "
                                       "%4 de la base SQLite ; rien n'a été copié.")
                            .arg(s.shownPrefix, t.name)
                            .arg(there)
                            .arg(expected));
    }
    // Runs only after the counts agree, so new keys generated on the target come after the copied
    // ones.
    db::resetKeyGenerators(target, t, s.targetSchema);
    return expected;
}

}  // namespace

std::vector<CopiedTable> copyToPostgres(QSqlDatabase pay, QSqlDatabase geomatics,
                                        QSqlDatabase target)
{
    if (db::engineOf(target) != Engine::PostgreSQL)
        throw UserError(QStringLiteral("La copie se fait vers une base de données PostgreSQL."));
    const QString geo = QString::fromLatin1(db::kGeoSchema);
    // Both the default schema and the geo schema must hold no table. Otherwise the copy is refused
    // before any write.
    if (!db::tableNames(target).isEmpty() || !db::tableNames(target, geo).isEmpty()) {
        throw UserError(QStringLiteral("La base de données PostgreSQL « %1 » n'est pas vide : la "
                                       "copie se fait dans une base sans aucune table. Rien n'a "
                                       "été copié.")
                            .arg(target.databaseName()));
    }
    // Pay tables go to the default schema with no prefix. Geomatics tables go to the geo schema
    // and are shown as "geo.NAME".
    const Source sources[] = {
        {pay, &db::paySchema(), QString(), QString()},
        {geomatics, &db::geomaticsSchema(), geo, geo + QLatin1Char('.')},
    };
    // Every source is checked before the transaction opens, so a refused source leaves the target
    // untouched.
    for (const Source &s : sources)
        checkDeclared(s);

    std::vector<CopiedTable> out;
    TargetTransaction tx(target);
    for (const Source &s : sources) {
        // Creates all declared tables, including those the source file lacks, so they exist on the
        // target empty.
        db::createMissingTables(target, *s.schema, s.targetSchema);
        for (const db::TableDef &t : s.schema->tables) {
            // A file made before one of our own tables simply has none of its rows.
            if (!db::tableExists(s.db, t.name)) {
                // Reported with 0 rows. The table was still created above.
                out.push_back({s.shownPrefix + t.name, 0});
                continue;
            }
            out.push_back({s.shownPrefix + t.name, copyTable(s, t, target)});
        }
    }
    // Commits only after every table of both sources passed its count check.
    tx.commit();
    return out;
}

}  // namespace lumbra::data
