/*
 * Reads and writes the installation's configuration file, a sequence of header lines each followed
 * by its value line. Reading decodes UTF-8, or Latin-1 when the bytes are not valid UTF-8, strips
 * CRs and pairs lines positionally into ConfigValues. Writing emits CRLF-ended UTF-8, always with
 * the first five pairs and with the connection pair only when it is set. The same line splitting
 * serves the one-value switch file read by vkIniValue.
 */
#include "app/config_file.h"

#include "app/connection_line.h"
#include "app/errors.h"
#include "app/installation_switches.h"
#include "app/paths.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringList>

namespace lumbra {

namespace {

// The order must match the fields in slotFor and fieldsOut: index i of this table names field i.
const char *const kHeaders[] = {
    "[PATH AVANTAGE]",
    "[PATH LUMBRA]",
    "[PATH KORVO GEOMATIQUE]",
    "[KIZEO API KEY]",
    "[CODE GROUPEMENT]",
    "[POSTGRESQL]",
};
constexpr int kHeaderCount = 6;

QString *slotFor(ConfigValues &values, const QString &header)
{
    QString *fields[] = {&values.avantagePath, &values.lumbraDataPath, &values.geomaticsPath,
                        &values.kizeoApiKey, &values.groupCode, &values.postgresConnection};
    for (int i = 0; i < kHeaderCount; ++i) {
        if (header == QLatin1String(kHeaders[i]))
            return fields[i];
    }
    return nullptr;
}

// Files written on Windows are in the ANSI code page; ours are UTF-8.
QString decodeText(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    // Any invalid UTF-8 sequence switches the whole file to Latin-1, which decodes every byte.
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    return text;
}

QStringList splitLines(const QByteArray &bytes)
{
    QString text = decodeText(bytes);
    text.remove(QLatin1Char('\r'));
    QStringList lines = text.split(QLatin1Char('\n'));
    // Only one trailing empty line, the one a final newline leaves, is dropped. "a\r\nb\r\n" gives
    // ["a", "b"].
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

std::optional<QByteArray> readBytes(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.readAll();
}

}  // namespace

ConfigValues readConfigFile(const QString &file)
{
    const std::optional<QByteArray> bytes = readBytes(file);
    if (!bytes) {
        throw UserError(QStringLiteral("Erreur d'entrée/sortie : impossible de lire le fichier "
                                       "de configuration « %1 ».")
                            .arg(QFileInfo(file).fileName()));
    }
    ConfigValues values = parseConfigFile(*bytes);
    // Its result is discarded; it is called only for a connection line that is not blank.
    if (!values.postgresConnection.trimmed().isEmpty())
        parseConnectionLine(values.postgresConnection);
    return values;
}

ConfigValues parseConfigFile(const QByteArray &bytes)
{
    const QStringList lines = splitLines(bytes);
    ConfigValues values;
    // Headers are recognised only on even-indexed lines. An unknown header skips its pair, and a
    // header on the last line with no value after it is ignored.
    for (qsizetype i = 0; i < lines.size(); i += 2) {
        QString *field = slotFor(values, lines[i]);
        if (field && i + 1 < lines.size())
            *field = lines[i + 1];
    }
    return values;
}

QByteArray configFileBytes(const ConfigValues &values)
{
    const QString *fieldsOut[] = {&values.avantagePath, &values.lumbraDataPath,
                                &values.geomaticsPath, &values.kizeoApiKey, &values.groupCode};
    QByteArray out;
    // Five pairs of lines, CRLF-ended, in kHeaders order.
    for (int i = 0; i < 5; ++i) {
        out += kHeaders[i];
        out += "\r\n";
        out += fieldsOut[i]->toUtf8();
        out += "\r\n";
    }
    // An installation on SQLite keeps the ten lines it always had.
    if (!values.postgresConnection.isEmpty()) {
        out += kHeaders[5];
        out += "\r\n";
        out += values.postgresConnection.toUtf8();
        out += "\r\n";
    }
    return out;
}

void writeConfigFile(const QString &file, const ConfigValues &values)
{
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw UserError(QStringLiteral("Erreur d'entrée/sortie : impossible d'écrire le fichier "
                                       "de configuration « %1 ».")
                            .arg(QFileInfo(file).fileName()));
    }
    const QByteArray out = configFileBytes(values);
    // A short write or a failed flush throws, which leaves the file truncated.
    if (f.write(out) != out.size() || !f.flush()) {
        throw UserError(QStringLiteral("Erreur d'entrée/sortie : écriture incomplète du fichier "
                                       "de configuration « %1 ».")
                            .arg(QFileInfo(file).fileName()));
    }
}

std::optional<QString> readVkIni(const QString &folder)
{
    // No data folder is passed, so only the given folder is consulted.
    return InstallationSwitches(QString(), folder).fixedCompany();
}

QString vkIniValue(const QByteArray &bytes)
{
    const QStringList lines = splitLines(bytes);
    // The first line trimmed; empty bytes give an empty string.
    return lines.isEmpty() ? QString() : lines.first().trimmed();
}

}  // namespace lumbra
