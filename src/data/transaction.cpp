#include "data/transaction.h"

#include "app/errors.h"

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
        if (!db_.transaction()) {
            throw UserError(QStringLiteral("Impossible de commencer une transaction : %1")
                                .arg(db_.lastError().text()));
        }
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
}

void Transaction::commit()
{
    if (done_)
        return;
    done_ = true;
    if (outermost_ && !db_.commit()) {
        const QString error = db_.lastError().text();
        db_.rollback();
        throw UserError(QStringLiteral("Impossible d'enregistrer les modifications : %1").arg(error));
    }
}

}  // namespace lumbra::data
