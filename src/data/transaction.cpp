/*
 * Counts transaction scopes per connection name in a process-wide table. Only the first
 * Transaction on a connection begins a real database transaction, and only that outermost scope
 * commits or rolls back; inner scopes only raise and lower the depth. Each outermost begin draws a
 * fresh serial, which serial() reports until the depth returns to zero.
 */
#include "data/transaction.h"

#include "data/bound_sql.h"
#include "data/database_error.h"

#include <QHash>
#include <QSqlError>

namespace lumbra::data {

namespace {
struct Scopes {
    int depth = 0;
    quint64 serial = 0;  ///< of the outermost transaction, while depth > 0
};

// Open transaction scopes per connection name.
QHash<QString, Scopes> &depths()
{
    static QHash<QString, Scopes> d;
    return d;
}

quint64 nextSerial()
{
    static quint64 s = 0;
    return ++s;
}
}  // namespace

Transaction::Transaction(QSqlDatabase db) : db_(db)
{
    Scopes &scopes = depths()[db_.connectionName()];
    if (scopes.depth == 0) {
        if (!db_.transaction())
            throwDatabaseError(db_.lastError(),
                               QStringLiteral("L'opération n'a pas pu commencer."));
        outermost_ = true;
        scopes.serial = nextSerial();
    }
    ++scopes.depth;
}

Transaction::~Transaction()
{
    Scopes &scopes = depths()[db_.connectionName()];
    // The depth drops whether or not commit ran, so an inner scope left without commit does not
    // roll back; its work commits or rolls back with the outer one.
    if (--scopes.depth == 0)
        scopes.serial = 0;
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
    return depths().value(db.connectionName()).depth > 0;
}

quint64 Transaction::serial(const QSqlDatabase &db)
{
    return depths().value(db.connectionName()).serial;
}

}  // namespace lumbra::data
