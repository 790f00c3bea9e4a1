#pragma once

#include <QDate>
#include <QString>

namespace lumbra::demo {

/// Creates under root a complete demonstration installation, only the parts that
/// are missing: the folders "Lumbra/01" and "Lumbra/02" (each with MDB, RTM and
/// PDF), "Geomatique/MDB", "AVANTAGE", the configuration file "KorvoAppPath.ini"
/// pointing at them, the two companies' pay databases and the geomatics database,
/// filled with reference data, measurement sheets and a current weekly pay period
/// (the Sunday-to-Saturday week holding today). An existing file is never
/// touched; a database is written under a scratch name and renamed when complete,
/// so an interrupted run leaves nothing half-filled behind.
/// Throws UserError (French message) when a folder or file cannot be written.
void createDemoInstallation(const QString &root);

/// As above, with the pay period taken as the week that holds `today`.
void createDemoInstallation(const QString &root, const QDate &today);

/// Creates file (when missing) holding every table of the pay database, empty.
/// Tables missing from an existing file are added; nothing else changes.
void createPayDatabase(const QString &file);

/// Creates file (when missing) holding every table of the geomatics database, empty.
void createGeomaticsDatabase(const QString &file);

}  // namespace lumbra::demo
