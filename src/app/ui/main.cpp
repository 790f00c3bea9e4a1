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
#include <QLocale>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Korvo"));
    QApplication::setApplicationName(QStringLiteral("Lumbra"));
    // No display name: Qt would append it to every window title; the main window's
    // title and the message boxes carry the program's title themselves.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::Canada));

    lumbra::installFrenchTranslation();

    const lumbra::StartOptions options = lumbra::parseStartOptions(QApplication::arguments());
    if (options.demo) {
        if (!lumbra::ui::guarded(nullptr, [&] { lumbra::prepareDemo(options.demoFolder); }))
            return 1;
    }

    const QString programDir = QApplication::applicationDirPath();
    lumbra::settings().accessCode = lumbra::ProgramSettings::load(programDir).accessCode;
    lumbra::settings().firstArgument = options.firstArgument;
    lumbra::wiring::assembleProgram();

    lumbra::ui::TMenu_princ window;
    lumbra::ui::buildMainMenus(window);
    window.loadConfiguration(QDir::currentPath(), programDir);

    lumbra::ui::MessageBoxInteraction interaction(&window);
    auto &dm = lumbra::data::TDataModule1::instance();
    dm.setInteraction(&interaction);
    lumbra::ui::guarded(&window, [&] { lumbra::createDataModule(); });

    window.refreshCompanyAndPeriod();
    window.showMaximized();
    const int rc = QApplication::exec();
    dm.close();
    return rc;
}
