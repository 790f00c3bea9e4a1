#pragma once

#include <QString>
#include <QStringList>

namespace lumbra {

/// What the command line asks of a start.
struct StartOptions {
    bool demo = false;        ///< --demo: start on the demo installation
    QString demoFolder;       ///< where it lives (default: the user's data folder)
    QString firstArgument;    ///< first argument that is not an option
    QString configFile;       ///< --config FILE: the installation's configuration file
    bool help = false;        ///< --help: print the usage and stop
    QString error;            ///< French: an option the program does not know or lacks its value
};

/// Reads the program's options; Qt's own single-dash options are left to Qt.
StartOptions parseStartOptions(const QStringList &arguments);

/// The program's usage, in French, for --help and usage errors.
QString startUsageText();

/// Loads Qt's French translation so that standard buttons read "Oui" and "Non".
/// Returns false when the translation is not installed.
bool installFrenchTranslation();

/// Default folder of the demo installation, in the user's data folder.
QString defaultDemoFolder();

/// Creates the demo installation when missing and makes its folder the current
/// directory, where the configuration file is read.
void prepareDemo(const QString &folder);

/// Runs the data module's creation on the current settings.
void createDataModule();

/// The company change, in order: company code := code; AVANTAGE path := its root
/// + "AVA" + code; Lumbra data path := its last two characters replaced by code;
/// the configuration file rewritten in currentDir (keeping the "AVA" + code form);
/// "vk.ini" of programDir, when present, fixes the AVANTAGE folder again; the data
/// module created again. Throws UserError at the first step that fails.
void changeCompany(const QString &code, const QString &currentDir, const QString &programDir);
/// Same, the configuration file named whole (the program started with --config).
void changeCompanyInFile(const QString &code, const QString &configFile,
                         const QString &programDir);

}  // namespace lumbra
