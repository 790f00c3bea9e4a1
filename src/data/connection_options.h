#pragma once

#include <QSqlDatabase>

namespace lumbra::db {

/// Settings every SQLite connection of the program gets once open: with disk syncs
/// off (diskSyncEnabled() false, as in the tests) the database skips its fsyncs.
void applyConnectionOptions(QSqlDatabase &db);

}  // namespace lumbra::db
