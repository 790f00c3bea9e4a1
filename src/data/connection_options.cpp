/*
 * Turns off SQLite's fsyncs on a connection when disk syncing is disabled, and otherwise leaves
 * the connection unchanged.
 */
#include "data/connection_options.h"

#include "app/disk_sync.h"

#include <QSqlQuery>

namespace lumbra::db {

void applyConnectionOptions(QSqlDatabase &db)
{
    if (!diskSyncEnabled()) {
        QSqlQuery q(db);
        q.exec(QStringLiteral("PRAGMA synchronous = OFF"));
    }
}

}  // namespace lumbra::db
