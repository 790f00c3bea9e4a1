#pragma once

// Master-data synchronisation to AVANTAGE: the group's owners (geomatics database) and
// employees (AVANTAGE's EMPLOY) made suppliers and clients numbered "000000" + their
// number, and the owners' share counts written into their supplier records.
//
// Every key is checked before the first write: a number too long for AVANTAGE's key
// refuses the whole operation. Names, addresses and the like are cut to their field.

#include <QSqlDatabase>
#include <QString>

namespace lumbra::accounting {

/// What a synchronisation wrote.
struct SyncCounts {
    int created = 0;
    int updated = 0;
    /// MaJAction_prod: owners whose supplier record is missing.
    int skipped = 0;
};

/// Owners (Inf_prod, by name) to suppliers FOURNI.
SyncCounts MaJProd_fourni(const QString &folder, QSqlDatabase geomatics);
/// Owners (Inf_prod, by name) to clients CLIENT.
SyncCounts MaJProd_client(const QString &folder, QSqlDatabase geomatics);
/// Employees (EMPLOY, in name order) to clients CLIENT.
SyncCounts MaJEmp_client(const QString &folder);
/// Employees (EMPLOY, in name order) to suppliers FOURNI.
SyncCounts MaJEmp_fourni(const QString &folder);
/// Each owner's share count (ACTION rows not cancelled, grouped by consecutive rows in
/// stored order) into FDEB of his supplier record.
SyncCounts MaJAction_prod(const QString &folder, QSqlDatabase geomatics);

}  // namespace lumbra::accounting
