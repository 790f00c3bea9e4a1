/*
 * Reads the pay database's settings row, which is the row of table CONSTANT with the lowest rowid.
 */
#include "data/settings_row.h"

#include "data/database_error.h"

#include <QSqlError>
#include <QSqlQuery>

namespace lumbra::data {

std::optional<QSqlRecord> readSettingsRow(QSqlDatabase db)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // ORDER BY rowid LIMIT 1 picks the lowest rowid when the table holds more than one row.
    if (!q.prepare(QStringLiteral("SELECT rowid, * FROM CONSTANT ORDER BY rowid LIMIT 1"))
        || !q.exec())
        throwDatabaseError(q.lastError());
    if (!q.next())
        return std::nullopt;
    return q.record();
}

qint64 settingsRowId(QSqlDatabase db)
{
    const std::optional<QSqlRecord> row = readSettingsRow(db);
    // Column 0 is the selected rowid. An empty table gives 0.
    return row ? row->value(0).toLongLong() : 0;
}

}  // namespace lumbra::data
