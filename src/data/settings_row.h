#pragma once

#include <QSqlDatabase>
#include <QSqlRecord>

#include <optional>

namespace lumbra::data {

/// The settings table of the pay database. It keeps one row, the first by rowid; the
/// data module makes it when the table is empty.
inline constexpr const char *kSettingsTable = "CONSTANT";

/// The settings row with every column, "rowid" first; nothing when the table holds no
/// row. Throws UserError when the table cannot be read. The pay settings
/// (pay/pay_settings.h) read their fields from it; the data module and the settings
/// screen, below the pay library, find the row through it too.
std::optional<QSqlRecord> readSettingsRow(QSqlDatabase db);

/// The rowid of the settings row; 0 when the table holds no row.
qint64 settingsRowId(QSqlDatabase db);

}  // namespace lumbra::data
