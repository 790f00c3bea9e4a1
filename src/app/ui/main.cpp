// Start-up: the main window, then the data module, then the message loop.

#include "app/errors.h"
#include "app/paths.h"
#include "app/program_settings.h"
#include "app/settings.h"
#include "app/ui/main_menu.h"
#include "app/ui/menu_princ.h"
#include "app/ui/start_up.h"
#include "data/data_module.h"
#include "widgets/messages.h"
#include "wiring/registration.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <cstdio>

int main(int argc, char *argv[])
{
    // --help and usage errors are answered before Qt needs a display.
    {
        // QApplication does not exist yet, so the options are parsed from argv converted with the
        // local 8-bit encoding.
        QStringList arguments;
        for (int i = 0; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        const lumbra::StartOptions early = lumbra::parseStartOptions(arguments);
        if (early.help) {
            std::fputs(lumbra::startUsageText().toUtf8().constData(), stdout);
            // Help is printed to standard output and ends the process with 0, before any window or
            // display is needed.
            return 0;
        }
        if (!early.error.isEmpty()) {
            const QString text = early.error + QLatin1Char('\n') + lumbra::startUsageText();
            std::fputs(text.toUtf8().constData(), stderr);
            // A usage error prints the message followed by the usage text on standard error, and
            // exits with 2.
            return 2;
        }
    }

    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Korvo"));
    QApplication::setApplicationName(QStringLiteral("Lumbra"));
    // No display name: Qt would append it to every window title; the main window's
    // title and the message boxes carry the program's title themselves.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::Canada));

    lumbra::installFrenchTranslation();

    // The options are parsed again now that Qt is set up; demo, configuration file and first
    // argument all come from this second parse.
    const lumbra::StartOptions options = lumbra::parseStartOptions(QApplication::arguments());
    if (options.demo) {
        // When preparing the demo fails, guarded returns false and the process ends with 1 before
        // any window exists.
        if (!lumbra::ui::guarded(nullptr, [&] { lumbra::prepareDemo(options.demoFolder); }))
            return 1;
    }

    const QString programDir = QApplication::applicationDirPath();
    // The access code comes from the program's settings file, not from a company configuration.
    lumbra::settings().accessCode = lumbra::ProgramSettings::load(programDir).accessCode;
    lumbra::settings().firstArgument = options.firstArgument;
    lumbra::wiring::assembleProgram();

    lumbra::ui::TMenu_princ window;
    lumbra::ui::buildMainMenus(window);
    // Without a configuration file among the options, the configuration is looked for from the
    // current folder and the program's folder; a given file is made absolute first.
    if (options.configFile.isEmpty())
        window.loadConfiguration(QDir::currentPath(), programDir);
    else
        window.loadConfigurationFile(QFileInfo(options.configFile).absoluteFilePath(), programDir);

    lumbra::ui::MessageBoxInteraction interaction(&window);
    auto &dm = lumbra::data::TDataModule1::instance();
    // The interaction is attached before createDataModule, so any question the data module asks
    // while being created already has the main window as its parent.
    dm.setInteraction(&interaction);
    // A failure here is reported through guarded, but start-up goes on and the window is still
    // shown.
    lumbra::ui::guarded(&window, [&] { lumbra::createDataModule(); });

    window.refreshCompanyAndPeriod();
    window.showMaximized();
    const int rc = QApplication::exec();
    // The data module is closed after the event loop ends, while the window and the interaction,
    // which are locals of main, still exist.
    dm.close();
    return rc;
}
