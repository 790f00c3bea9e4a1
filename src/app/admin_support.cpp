/*
 * Runs the shared side of every lumbra-admin command. Result lines go through out() into one
 * process-wide string, which releaseOutput() copies to stdout and dropOutput() discards once the
 * command has ended. Messages go through err() straight to stderr, and each refusal is first
 * rewritten by refusalLine() into a single French line with its long « values » shortened.
 * Installation loading finds the configuration file, copies its values into settings() and applies
 * the fixed company. openInstallation() then registers the record rules and opens the data module,
 * in that order.
 */
#include "app/admin_support.h"

#include "app/config_file.h"
#include "app/echoed.h"
#include "app/errors.h"
#include "app/installation_switches.h"
#include "app/paths.h"
#include "app/settings.h"
#include "data/data_module.h"
#include "data/database_error.h"
#include "wiring/registration.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace lumbra::admin {

namespace {

/// The result lines of the running command, held until it ends well.
QString &pendingOutput()
{
    // A function-local static, so the buffer exists before out() first binds a stream to it,
    // whatever the order of static initialisation.
    static QString text;
    return text;
}

/// A message as one line: a value with a line break or a control character in it
/// cannot make a refusal look like two.
QString oneLine(const QString &message)
{
    // Characters are replaced one for one, so the line keeps its length: each control character
    // (tab, CR and LF among them) and each Unicode line or paragraph separator becomes a space.
    QString line = message;
    for (QChar &c : line) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    return line;
}

/// Shortens each « value » of a message longer than the echo limit: a path keeps its
/// end (the file's name), any other value its start.
QString shortenedValues(const QString &message)
{
    QString result;
    qsizetype from = 0;
    // Walks the « … » pairs from left to right. A « with no closing » ends the loop, and the rest
    // of the message is appended unchanged after the last pair.
    while (true) {
        const qsizetype open = message.indexOf(QStringLiteral("« "), from);
        const qsizetype close = open < 0 ? -1 : message.indexOf(QStringLiteral(" »"), open + 2);
        if (close < 0)
            break;
        const QString value = message.mid(open + 2, close - open - 2);
        QString shown = echoed(value);
        if (value.size() > kEchoedValueLength
            && (value.contains(QLatin1Char('/')) || value.contains(QLatin1Char('\\'))))
            shown = QChar(0x2026) + value.right(kEchoedValueLength - 1);
        result += message.mid(from, open + 2 - from) + shown + QStringLiteral(" »");
        from = close + 2;
    }
    return result + message.mid(from);
}

}  // namespace

QTextStream &out()
{
    static QTextStream s(&pendingOutput());
    return s;
}

void releaseOutput()
{
    // out() buffers its own writes, so it is flushed into the string before the string is copied
    // to stdout and then cleared.
    out().flush();
    QTextStream real(stdout);
    real << pendingOutput();
    real.flush();
    pendingOutput().clear();
}

void dropOutput()
{
    // Flushing before clearing keeps text still buffered in the stream from surviving into a later
    // release.
    out().flush();
    pendingOutput().clear();
}

QString refusalLine(const QString &message)
{
    // French failure text is produced first, then the line is flattened, then values are
    // shortened, so substituted text is shortened too.
    return shortenedValues(oneLine(data::frenchFailureText(message)));
}

QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

int usageError(const QString &why)
{
    if (!why.isEmpty())
        err() << refusalLine(why) << "\n";
    err() << usageText();
    err().flush();
    return kUsage;
}

int refuse(const QString &message)
{
    err() << refusalLine(message) << "\n";
    err().flush();
    return kFailed;
}

double amountArgument(const QString &text, const QString &what, fmt::AmountSign sign)
{
    // The check comes first, so parseAmount's optional is only dereferenced for text amountProblem
    // accepted.
    if (const QString why = fmt::amountProblem(text, what, sign); !why.isEmpty())
        throw UserError(why);
    return *fmt::parseAmount(text, sign);
}

QString shown(const QString &file)
{
    return QDir::toNativeSeparators(file);
}

QString notARegularFile(const QString &file)
{
    struct stat st {};
    // stat() inspects the path without opening it. The checks run in order: missing, directory,
    // any other non-regular kind (FIFO, device, socket).
    if (::stat(QFile::encodeName(file).constData(), &st) != 0)
        return QStringLiteral("Fichier introuvable : « %1 ».").arg(shown(file));
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("« %1 » est un dossier, pas un fichier.").arg(shown(file));
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("« %1 » n'est pas un fichier ordinaire.").arg(shown(file));
    return {};
}

namespace {

/// The installation's configuration file: --config, else as the program finds it
/// (the current folder, then its own folder), else LUMBRA_CONFIG. Empty when none.
QString findConfigFile(const QString &option)
{
    if (!option.isEmpty())
        return option;
    const QString name = QString::fromLatin1(kConfigFileName);
    // The current folder is tried before the program's folder; only an existing regular file there
    // counts.
    for (const QString &folder : {QDir::currentPath(), QCoreApplication::applicationDirPath()}) {
        const QString candidate = QDir(folder).filePath(name);
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    // Empty when LUMBRA_CONFIG is unset, which loadInstallation turns into its "introuvable"
    // error.
    return qEnvironmentVariable("LUMBRA_CONFIG");
}

}  // namespace

void loadInstallation(const QString &configOption)
{
    const QString file = findConfigFile(configOption);
    if (file.isEmpty()) {
        throw UserError(QStringLiteral("Installation introuvable : aucun fichier « %1 » dans le "
                                       "dossier courant ni dans celui du programme ; indiquez-le "
                                       "avec --config FICHIER.")
                            .arg(QString::fromLatin1(kConfigFileName)));
    }
    if (const QString why = notARegularFile(file); !why.isEmpty())
        throw UserError(QStringLiteral("Installation illisible : %1").arg(why));
    const ConfigValues values = readConfigFile(file);
    AppSettings &s = settings();
    s.avantagePath = values.avantagePath;
    s.lumbraDataPath = values.lumbraDataPath;
    s.geomaticsPath = values.geomaticsPath;
    s.kizeoApiKey = values.kizeoApiKey;
    s.groupCode = values.groupCode;
    // Only the connection line is trimmed; the paths are stored exactly as read.
    s.postgresConnection = values.postgresConnection.trimmed();
    s.configFile = QFileInfo(file).absoluteFilePath();
    // Built after lumbraDataPath is set, because the switches read it. A fixed company then
    // overrides the avantagePath just copied from the file.
    const InstallationSwitches switches(s.lumbraDataPath, QCoreApplication::applicationDirPath());
    if (const auto vk = switches.fixedCompany())
        s.avantagePath = paths::avantageCompanyFolder(s.avantageRoot(), *vk);
}

data::TDataModule1 &openInstallation(const QString &configOption)
{
    // Settings are reloaded on every call. The data module is created only when it is not already
    // open, so a second call reuses the open one.
    loadInstallation(configOption);
    wiring::registerAllRecordRules();
    data::TDataModule1 &dm = data::TDataModule1::instance();
    if (!dm.isOpen())
        dm.create();
    return dm;
}

void printValue(const QString &name, const QString &value)
{
    out() << name << '=' << value << '\n';
}

}  // namespace lumbra::admin
