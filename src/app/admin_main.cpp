// lumbra-admin: the program's operations without the main window. The commands and
// their options are listed by "lumbra-admin --help" (admin_commands.cpp).

#include "app/admin_commands.h"

#include <QApplication>

#include <cstdio>

namespace {

/// Standard error carries the commands' French messages only: Qt's own warnings
/// (a driver's complaint about a file that is not a database, a missing font) are
/// English noise for a clerk. Critical messages still go through.
void quietQtMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", message.toUtf8().constData());
}

}  // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("LUMBRA_QT_MESSAGES"))
        qInstallMessageHandler(quietQtMessages);
    // Reports need a GUI platform for fonts; none is needed on screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Korvo"));
    QApplication::setApplicationName(QStringLiteral("Lumbra"));
    return lumbra::admin::run(QApplication::arguments());
}
