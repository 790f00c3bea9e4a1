#include "data/bound_sql.h"

#include "data/database_error.h"
#include "data/sql_dialect.h"
#include "data/transaction.h"

#include <QHash>
#include <QSqlError>

#include <vector>

namespace lumbra::data {

namespace {

/// CREATE, ALTER or DROP: PostgreSQL prepares no such statement, so it is run as
/// it stands (it has no value to bind).
bool isDefinition(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    if (!values.isEmpty() || db::engineOf(db) != db::Engine::PostgreSQL)
        return false;
    const QString head = sql.trimmed().section(QLatin1Char(' '), 0, 0);
    for (const char *word : {"CREATE", "ALTER", "DROP"}) {
        if (head.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

}  // namespace

QSqlQuery BoundSql::run(QSqlDatabase db) const
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (isDefinition(db, sql, values)) {
        if (!q.exec(sql))
            data::throwDatabaseError(q.lastError());
        return q;
    }
    // The clerk reads a French message; the database's own text goes to the log.
    if (!q.prepare(sql))
        data::throwDatabaseError(q.lastError());
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        data::throwDatabaseError(q.lastError());
    return q;
}

int execBound(QSqlDatabase db, const QString &sql, const QVariantList &values)
{
    if (isDefinition(db, sql, values))
        return BoundSql{sql, values}.run(db).numRowsAffected();
    CachedStatement statement(db, sql, values);
    return statement.query().numRowsAffected();
}

namespace {

/// The prepared statements of one connection not in use now, by text.
struct StatementCache {
    quint64 generation = 0;
    QHash<QString, std::vector<QSqlQuery>> idle;
};

QHash<QString, StatementCache> &caches()
{
    static QHash<QString, StatementCache> c;
    return c;
}

quint64 nextGeneration()
{
    static quint64 g = 0;
    return ++g;
}

}  // namespace

CachedStatement::CachedStatement(QSqlDatabase db, const QString &sql, const QVariantList &values,
                                 const Record *record)
    : db_(db), sql_(sql), query_(db)
{
    bool prepared = false;
    if (Transaction::isOpen(db_)) {
        StatementCache &cache = caches()[db_.connectionName()];
        if (cache.generation == 0)
            cache.generation = nextGeneration();
        generation_ = cache.generation;
        auto it = cache.idle.find(sql_);
        if (it != cache.idle.end() && !it->empty()) {
            query_ = std::move(it->back());
            it->pop_back();
            prepared = true;
        }
    }
    if (!prepared) {
        query_.setForwardOnly(true);
        if (!query_.prepare(sql_))
            data::throwDatabaseError(query_.lastError(), record);
    }
    for (int i = 0; i < values.size(); ++i)
        query_.bindValue(i, values[i]);
    if (!query_.exec())
        data::throwDatabaseError(query_.lastError(), record);
}

CachedStatement::~CachedStatement()
{
    if (generation_ == 0 || !Transaction::isOpen(db_))
        return;
    auto it = caches().find(db_.connectionName());
    if (it == caches().end() || it->generation != generation_)
        return;
    // Reset, so that a statement kept for later holds no read open at commit.
    query_.finish();
    it->idle[sql_].push_back(std::move(query_));
}

QVariant cachedFirstValue(QSqlDatabase db, const QString &sql, const QVariantList &values)
{
    CachedStatement statement(db, sql, values);
    return statement.next() ? statement.value(0) : QVariant();
}

void releaseCachedStatements(const QSqlDatabase &db)
{
    caches().remove(db.connectionName());
}

}  // namespace lumbra::data
