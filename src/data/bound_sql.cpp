#include "data/bound_sql.h"

#include "data/database_error.h"

#include <QSqlError>

namespace lumbra::data {

QSqlQuery BoundSql::run(QSqlDatabase db) const
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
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
    return BoundSql{sql, values}.run(db).numRowsAffected();
}

}  // namespace lumbra::data
