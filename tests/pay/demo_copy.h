#pragma once

// A writable copy of the demo installation's first company: its pay and geomatics
// databases copied into a scratch folder, AVANTAGE read where the demo keeps it,
// and a "KorvoAppPath.ini" naming the copy, for the program and the command line.

#include "app/config_file.h"
#include "app/settings.h"
#include "support/demo_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace lumbra::testing {

class DemoCopy {
public:
    DemoCopy()
    {
        const QString demo = test::sharedDemoInstallation();
        for (const QString &sub : {QStringLiteral("Lumbra/01/MDB"), QStringLiteral("Lumbra/01/RTM"),
                                   QStringLiteral("Geomatique/MDB")})
            QDir().mkpath(dir_.filePath(sub));
        const QString pay = QStringLiteral("Lumbra/01/MDB/") + QLatin1String(kPayDatabaseName);
        const QString geo =
            QStringLiteral("Geomatique/MDB/") + QLatin1String(kGeomaticsDatabaseName);
        for (const QString &file : {pay, geo}) {
            ok_ = ok_ && QFile::copy(QDir(demo).filePath(file), dir_.filePath(file));
            QFile(dir_.filePath(file)).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        }
        values_.lumbraDataPath = dir_.filePath(QStringLiteral("Lumbra/01"));
        values_.geomaticsPath = dir_.filePath(QStringLiteral("Geomatique"));
        // AVANTAGE is only read (the copy of employees and contracts).
        values_.avantagePath = QDir(demo).filePath(QStringLiteral("AVANTAGE/AVA01"));
        values_.groupCode = QStringLiteral("GFE");
        writeConfigFile(config(), values_);
    }

    bool ok() const { return ok_ && dir_.isValid(); }
    QString config() const { return dir_.filePath(QString::fromLatin1(kConfigFileName)); }
    const ConfigValues &values() const { return values_; }
    /// Puts the copy in the process-wide settings, as the program's start does.
    void install() const
    {
        settings().lumbraDataPath = values_.lumbraDataPath;
        settings().geomaticsPath = values_.geomaticsPath;
        settings().avantagePath = values_.avantagePath;
        settings().reportDesignFlag = 0;
    }

private:
    QTemporaryDir dir_;
    ConfigValues values_;
    bool ok_ = true;
};

}  // namespace lumbra::testing
