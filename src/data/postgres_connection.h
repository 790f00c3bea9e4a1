#pragma once

#include "app/connection_line.h"

#include <QSqlDatabase>
#include <QString>

namespace lumbra::data {

/// Opens the PostgreSQL database of a connection line as Qt connection `name`, through
/// Qt's QPSQL driver. No password is given: libpq takes it from the user's ~/.pgpass
/// or from the file PGPASSFILE names. searchPath: the schemas unqualified names are
/// looked up in ("geo, public" for the geomatics connection); the default keeps the
/// server's. Numbers come back as doubles, as from SQLite. Throws DatabaseFailure in
/// French when the driver is missing or the server refuses.
QSqlDatabase openPostgres(const ConnectionLine &line, const QString &name, const QString &what,
                          const QString &searchPath = {});

}  // namespace lumbra::data
