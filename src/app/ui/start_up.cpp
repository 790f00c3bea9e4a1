#include "app/ui/start_up.h"

#include "app/errors.h"
#include "data/data_module.h"
#include "data/demo/demo_installation.h"

#include <QDir>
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

}  // namespace lumbra
