#pragma once

#include <QString>

namespace lumbra {

/// Where the pay and geomatics databases live when the installation keeps them on a
/// PostgreSQL server: the connection line of the configuration file,
/// "host=… port=… dbname=… user=…". The password is never part of it: libpq reads
/// it from the user's ~/.pgpass or from the file PGPASSFILE names.
struct ConnectionLine {
    QString host;
    int port = 5432;
    QString dbname;
    QString user;

    /// The line in its written form (port always given).
    QString text() const;
    bool operator==(const ConnectionLine &) const = default;
};

/// Reads "key=value" words separated by blanks (a value may be in single quotes, with
/// \' and \\ inside, as libpq writes them). host, dbname and user are required, port
/// defaults to 5432. Throws UserError in French on a password, an unknown key, a
/// missing key or a bad port.
ConnectionLine parseConnectionLine(const QString &line);

}  // namespace lumbra
