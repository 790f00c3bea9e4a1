#pragma once

#include <QSqlDatabase>
#include <QString>

#include <vector>

namespace lumbra::data {

/// The rows one table received.
struct CopiedTable {
    QString name;  ///< the declared name; "geo.NAME" for a geomatics table
    qint64 rows = 0;
};

/// Copies an installation's SQLite pay and geomatics databases into an empty
/// PostgreSQL database: the tables are created from the declarations (geomatics in
/// the schema "geo"), every row is copied with its row key, the key generators are
/// moved past the copied keys, and each table's count is compared with its source's;
/// all of it in one transaction, so a failure leaves the target empty.
/// Refuses in French (UserError) a target that holds any table, and a source holding
/// a table or a column the declarations do not know (the copy would lose it).
std::vector<CopiedTable> copyToPostgres(QSqlDatabase pay, QSqlDatabase geomatics,
                                        QSqlDatabase target);

}  // namespace lumbra::data
