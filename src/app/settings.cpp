#include "app/settings.h"

#include "app/paths.h"

namespace lumbra {

AppSettings &settings()
{
    static AppSettings instance;
    return instance;
}

QString AppSettings::avantageRoot() const
{
    return paths::parentFolder(avantagePath);
}

QString AppSettings::payDatabaseFile() const
{
    return paths::join(paths::join(lumbraDataPath, QStringLiteral("MDB")),
                       QString::fromLatin1(kPayDatabaseName));
}

QString AppSettings::geomaticsDatabaseFile() const
{
    return paths::join(paths::join(geomaticsPath, QStringLiteral("MDB")),
                       QString::fromLatin1(kGeomaticsDatabaseName));
}

QString AppSettings::reportTemplateFolder() const
{
    // No installation, no folder: never the RTM folder of whatever the current
    // directory happens to be.
    if (lumbraDataPath.isEmpty())
        return {};
    return paths::join(lumbraDataPath, QStringLiteral("RTM"));
}

}  // namespace lumbra
