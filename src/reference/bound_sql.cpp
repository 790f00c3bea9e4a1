/*
 * Runs one parameterized statement on a given connection. Any prepare or exec failure becomes a
 * UserError that carries the driver's message.
 */
#include "reference/bound_sql.h"

#include "app/errors.h"

#include <QSqlError>

namespace lumbra::reference {

QSqlQuery BoundSql::run(QSqlDatabase db) const
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        throw UserError(QStringLiteral("Erreur de la base de données : %1")
                            .arg(q.lastError().text()));
    }
    // Values bind by position, in list order, to the ? markers.
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        throw UserError(QStringLiteral("Erreur de la base de données : %1")
                            .arg(q.lastError().text()));
    }
    return q;
}

int execBound(QSqlDatabase db, const QString &sql, const QVariantList &values)
{
    // Qt gives -1 when the driver cannot tell how many rows were affected.
    return BoundSql{sql, values}.run(db).numRowsAffected();
}

}  // namespace lumbra::reference
