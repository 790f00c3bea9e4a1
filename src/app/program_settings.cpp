/*
 * Reads the program's own INI-format "Lumbra.conf": the copy in the program's folder, or else the
 * one in the user's application configuration location. Only the report-design access code is
 * taken from it, with kDefaultAccessCode when the key is absent.
 */
#include "app/program_settings.h"

#include "app/paths.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace lumbra {

ProgramSettings ProgramSettings::load(const QString &programDir)
{
    QString file = paths::join(programDir, QStringLiteral("Lumbra.conf"));
    // The user's location is used only when the program folder holds no such file, and it need not
    // exist either.
    if (!QFileInfo::exists(file)) {
        file = paths::join(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation),
                           QStringLiteral("Lumbra.conf"));
    }
    QSettings store(file, QSettings::IniFormat);
    ProgramSettings s;
    // In INI format this is the key code_acces of the [conception] section.
    s.accessCode = store.value(QStringLiteral("conception/code_acces"),
                               QString::fromLatin1(kDefaultAccessCode))
                       .toString();
    return s;
}

}  // namespace lumbra
