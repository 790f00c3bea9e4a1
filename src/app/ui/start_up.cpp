/*
 * Start-up helpers: parsing the command line into StartOptions, the French usage text, Qt's French
 * translation with a supplement for texts its catalogue lacks, the demo installation's folder, and
 * the company change. parseStartOptions only reads its arguments; the others act on process-wide
 * state: the installed translators, the current directory, settings() and the data module
 * singleton. changeCompany and changeCompanyInFile differ only in how the configuration file is
 * named.
 */
#include "app/ui/start_up.h"

#include "app/config_file.h"
#include "app/errors.h"
#include "app/installation_switches.h"
#include "app/paths.h"
#include "app/settings.h"
#include "data/data_module.h"
#include "demo/demo_installation.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>
#include <QStandardPaths>

#include <utility>

namespace lumbra {

StartOptions parseStartOptions(const QStringList &arguments)
{
    StartOptions options;
    // Starts at 1 to skip the program's own name.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            options.help = true;
        } else if (a == QLatin1String("--config")) {
            // "--config" as the last argument is an error, and parsing stops there.
            if (i + 1 >= arguments.size()) {
                options.error = QStringLiteral("L'option --config demande un fichier.");
                break;
            }
            options.configFile = arguments[++i];
        } else if (a.startsWith(QLatin1String("--config="))) {
            // sizeof counts the final NUL, hence the minus one: the 9 characters of "--config="
            // are removed, so "--config=a.ini" gives "a.ini", and "--config=" alone gives an empty
            // name.
            options.configFile = a.mid(int(sizeof("--config=")) - 1);
        } else if (a == QLatin1String("--demo")) {
            options.demo = true;
        } else if (a.startsWith(QLatin1String("--demo-folder="))) {
            options.demo = true;
            options.demoFolder = a.mid(int(sizeof("--demo-folder=")) - 1);
        } else if (a.startsWith(QLatin1String("--"))) {
            // Any other double-dash option stops parsing; at most 60 of its characters are quoted.
            options.error = QStringLiteral("Option inconnue : « %1 ».").arg(a.left(60));
            break;
        } else if (options.firstArgument.isEmpty()) {
            // Only the first argument not starting with "--" is kept, single-dash ones included;
            // later ones are ignored.
            options.firstArgument = a;
        }
    }
    // The default is applied after the whole loop, so --demo-folder wins whichever order the
    // options come in.
    if (options.demo && options.demoFolder.isEmpty())
        options.demoFolder = defaultDemoFolder();
    return options;
}

QString startUsageText()
{
    return QStringLiteral(
        "Usage : lumbra [--config FICHIER] [--demo | --demo-folder=DOSSIER]\n"
        "\n"
        "Options :\n"
        "  --config FICHIER           le fichier « KorvoAppPath.ini » de l'installation ; sans\n"
        "                             cette option, celui du dossier courant\n"
        "  --demo                     démarre sur l'installation de démonstration (créée au\n"
        "                             besoin dans le dossier de données de l'utilisateur)\n"
        "  --demo-folder=DOSSIER      démarre sur l'installation de démonstration de DOSSIER\n"
        "  --help                     affiche cette aide\n"
        "\n"
        "Les commandes sans écran sont celles de « lumbra-admin --help ».\n");
}

namespace {

/// Texts of Qt's own dialogs that its French catalogue lacks: the file dialog's type
/// column ("Folder") comes from a context the catalogue of Qt 6.4 does not have.
class MissingQtFrench : public QTranslator {
public:
    // A QTranslator with nothing loaded reports itself empty; this one has no catalogue, only the
    // table below.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *,
                      int) const override
    {
        // Other contexts return an empty string, meaning no translation, so the lookup goes on to
        // the other translators.
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return {};
        static const std::pair<const char *, const char *> texts[] = {
            {"Folder", "Dossier"}, {"File Folder", "Dossier de fichiers"},
            {"Drive", "Lecteur"},  {"Alias", "Alias"},
            {"Shortcut", "Raccourci"}, {"Unknown", "Inconnu"}};
        for (const auto &[english, french] : texts) {
            if (qstrcmp(sourceText, english) == 0)
                return QString::fromUtf8(french);
        }
        return {};
    }
};

}  // namespace

bool installFrenchTranslation()
{
    static QTranslator translator;
    static MissingQtFrench supplement;
    // When Qt's catalogue cannot be loaded, the supplement is not installed either.
    if (!translator.load(QStringLiteral("qtbase_fr"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    // Installed first, so that Qt's own catalogue, searched before it, keeps its texts.
    QCoreApplication::installTranslator(&supplement);
    // The result is that of installing Qt's catalogue.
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
    // The current directory is where loadConfiguration's file is looked for.
    if (!QDir::setCurrent(folder))
        throw UserError(QStringLiteral("Le dossier de démonstration « %1 » est inaccessible.").arg(folder));
}

void createDataModule()
{
    data::TDataModule1::instance().create();
}

void changeCompany(const QString &code, const QString &currentDir, const QString &programDir)
{
    changeCompanyInFile(code, paths::join(currentDir, QString::fromLatin1(kConfigFileName)),
                        programDir);
}

void changeCompanyInFile(const QString &code, const QString &configFile,
                         const QString &programDir)
{
    AppSettings &s = settings();
    s.companyCode = code;
    s.avantagePath = paths::avantageCompanyFolder(s.avantageRoot(), code);
    // Example: a path ending in "01" with code "07" ends in "07".
    s.lumbraDataPath = paths::replaceTail(s.lumbraDataPath, 2, code);
    writeConfigFile(configFile, {s.avantagePath, s.lumbraDataPath, s.geomaticsPath, s.kizeoApiKey,
                                 s.groupCode, s.postgresConnection});
    // The same override as loadConfigurationFile, so both leave the same AVANTAGE path in memory.
    if (const auto vk = InstallationSwitches(s.lumbraDataPath, programDir).fixedCompany())
        s.avantagePath = paths::avantageCompanyFolder(s.avantageRoot(), *vk);
    // Created last, on the settings as they stand after every step above.
    createDataModule();
}

}  // namespace lumbra
