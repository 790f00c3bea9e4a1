#include "data/transaction.h"

#include "data/bound_sql.h"
#include "data/database_error.h"

#include <QHash>
#include <QSqlError>

namespace lumbra::data {

namespace {
// Open transaction scopes per connection name.
QHash<QString, int> &depths()
{
    static QHash<QString, int> d;
    return d;
}
}  // namespace

Transaction::Transaction(QSqlDatabase db) : db_(db)
{
    int &depth = depths()[db_.connectionName()];
    if (depth == 0) {
        if (!db_.transaction())
            throwDatabaseError(db_.lastError(),
                               QStringLiteral("L'opération n'a pas pu commencer."));
        outermost_ = true;
    }
    ++depth;
}

Transaction::~Transaction()
{
    int &depth = depths()[db_.connectionName()];
    --depth;
    if (outermost_ && !done_)
        db_.rollback();
    if (outermost_)
        releaseCachedStatements(db_);
}

void Transaction::commit()
{
    if (done_)
        return;
    done_ = true;
    if (outermost_ && !db_.commit()) {
        const QSqlError error = db_.lastError();
        db_.rollback();
        throwDatabaseError(error, QStringLiteral("Les modifications n'ont pas été enregistrées."));
    }
}

}  // namespace lumbra::data

namespace lumbra::data {

bool Transaction::isOpen(const QSqlDatabase &db)
{
    return depths().value(db.connectionName()) > 0;
}

}  // namespace lumbra::data
