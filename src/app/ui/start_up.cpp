#include "app/ui/start_up.h"

#include "app/config_file.h"
#include "app/errors.h"
#include "app/installation_switches.h"
#include "app/paths.h"
#include "app/settings.h"
#include "data/data_module.h"
#include "data/demo/demo_installation.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>
#include <QStandardPaths>

namespace lumbra {

StartOptions parseStartOptions(const QStringList &arguments)
{
    StartOptions options;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if (a == QLatin1String("--demo")) {
            options.demo = true;
        } else if (a.startsWith(QLatin1String("--demo-folder="))) {
            options.demo = true;
            options.demoFolder = a.mid(int(sizeof("--demo-folder=")) - 1);
        } else if (!a.startsWith(QLatin1String("--")) && options.firstArgument.isEmpty()) {
            options.firstArgument = a;
        }
    }
    if (options.demo && options.demoFolder.isEmpty())
        options.demoFolder = defaultDemoFolder();
    return options;
}

bool installFrenchTranslation()
{
    static QTranslator translator;
    if (!translator.load(QStringLiteral("qtbase_fr"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    return QCoreApplication::installTranslator(&translator);
}

QString defaultDemoFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
           + QStringLiteral("/demo");
}

void prepareDemo(const QString &folder)
{
    demo::createDemoInstallation(folder);
    if (!QDir::setCurrent(folder))
        throw UserError(QStringLiteral("Le dossier de démonstration « %1 » est inaccessible.").arg(folder));
}

void createDataModule()
{
    data::TDataModule1::instance().create();
}

void changeCompany(const QString &code, const QString &currentDir, const QString &programDir)
{
    AppSettings &s = settings();
    s.companyCode = code;
    s.avantagePath = paths::avantageCompanyFolder(s.avantageRoot(), code);
    s.lumbraDataPath = paths::replaceTail(s.lumbraDataPath, 2, code);
    writeConfigFile(paths::join(currentDir, QString::fromLatin1(kConfigFileName)),
                    {s.avantagePath, s.lumbraDataPath, s.geomaticsPath, s.kizeoApiKey, s.groupCode});
    if (const auto vk = InstallationSwitches(s.lumbraDataPath, programDir).fixedCompany())
        s.avantagePath = paths::avantageCompanyFolder(s.avantageRoot(), *vk);
    createDataModule();
}

}  // namespace lumbra
