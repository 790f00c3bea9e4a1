#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace lumbra {

/// The five values of "KorvoAppPath.ini", and the optional PostgreSQL connection line.
struct ConfigValues {
    QString avantagePath;
    QString lumbraDataPath;
    QString geomaticsPath;
    QString kizeoApiKey;
    QString groupCode;
    /// "host=… port=… dbname=… user=…" when the pay and geomatics databases are on a
    /// PostgreSQL server; empty for the SQLite files (the default).
    QString postgresConnection = {};

    bool operator==(const ConfigValues &) const = default;
};

inline constexpr const char *kConfigFileName = "KorvoAppPath.ini";

/// Reads the line pairs of the configuration file: a header line, then its value
/// line, in any order. A line that is not one of the five headers (compared exactly,
/// case included) is skipped together with the line that follows it.
/// Throws UserError (an input/output error in French) when the file cannot be read,
/// and a refusal in French when its PostgreSQL connection line is not a valid one
/// (a password in it above all).
ConfigValues readConfigFile(const QString &file);

/// The values of the configuration file's bytes (UTF-8, else the ANSI code page),
/// as readConfigFile reads them.
ConfigValues parseConfigFile(const QByteArray &bytes);

/// The ten lines writeConfigFile writes, CRLF ended, in UTF-8 (two more for the
/// PostgreSQL connection line when there is one).
QByteArray configFileBytes(const ConfigValues &values);

/// Writes the ten lines, the five pairs in their fixed order.
/// Throws UserError when the file cannot be written.
void writeConfigFile(const QString &file, const ConfigValues &values);

/// First line of "vk.ini" in folder, or nothing when the file is absent
/// (InstallationSwitches::fixedCompany with folder as the program's folder).
std::optional<QString> readVkIni(const QString &folder);

/// First line of the bytes of a "vk.ini", trimmed.
QString vkIniValue(const QByteArray &bytes);

}  // namespace lumbra
