// lumbra-admin: the program's operations without the main window. The commands and
// their options are listed by "lumbra-admin --help" (admin_commands.cpp).

#include "app/admin_commands.h"

#include <QGuiApplication>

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
    // Reports need a GUI platform for their fonts, never a screen: the offscreen one,
    // unless the caller chose another, so that scripts run with no display at all.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("Korvo"));
    QGuiApplication::setApplicationName(QStringLiteral("Lumbra"));
    return lumbra::admin::run(QGuiApplication::arguments());
}
