// lumbra-admin: the program's operations without the main window. The commands and
// their options are listed by "lumbra-admin --help" (admin_commands.cpp).

#include "app/admin_commands.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QStandardPaths>

#include <cstring>

namespace {

/// The log of the command line: LUMBRA_LOG, else "lumbra-admin.log" in the user's
/// data folder of the program.
QString logFile()
{
    const QString chosen = qEnvironmentVariable("LUMBRA_LOG");
    if (!chosen.isEmpty())
        return chosen;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (folder.isEmpty())
        return {};
    QDir().mkpath(folder);
    return QDir(folder).filePath(QStringLiteral("lumbra-admin.log"));
}

/// Standard error carries the commands' French messages only. What the program and
/// Qt report in English (the database's own text behind a French message, a
/// driver's complaint about a file that is not a database, a missing font) goes to
/// the log, where support reads it; Qt's categorised warnings and debug output are
/// dropped. A log that cannot be written (full disk) is skipped.
void logMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const char *category = context.category ? context.category : "";
    const bool qtChatter = type == QtWarningMsg && std::strncmp(category, "qt.", 3) == 0;
    if (type == QtDebugMsg || type == QtInfoMsg || qtChatter)
        return;
    static const QString file = logFile();
    if (file.isEmpty())
        return;
    QFile log(file);
    if (!log.open(QIODevice::Append | QIODevice::Text))
        return;
    const QString line = QStringLiteral("%1 [%2] %3\n")
                             .arg(QDateTime::currentDateTime().toString(Qt::ISODate),
                                  QString::fromLatin1(category),
                                  message);
    log.write(line.toUtf8());
}

}  // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("LUMBRA_QT_MESSAGES"))
        qInstallMessageHandler(logMessages);
    // Reports need a GUI platform for fonts; none is needed on screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Named first: the log's folder follows the names, and Qt may log while starting.
    QGuiApplication::setOrganizationName(QStringLiteral("Korvo"));
    QGuiApplication::setApplicationName(QStringLiteral("Lumbra"));
    QGuiApplication app(argc, argv);
    return lumbra::admin::run(QGuiApplication::arguments());
}
