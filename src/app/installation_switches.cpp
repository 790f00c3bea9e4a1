/*
 * Maps each switch to its installation file name and looks that name up, ignoring case through
 * paths::findFileNoCase, in the data folder or the program folder given at construction. The in*
 * tests and the *File paths all go through that same lookup. fixedCompany finds vk.ini in the
 * program folder and reads it through vkIniValue.
 */
#include "app/installation_switches.h"

#include "app/config_file.h"
#include "app/paths.h"

#include <QFile>

#include <utility>

namespace lumbra {

namespace {

QString find(const QString &folder, SwitchFile file)
{
    // An empty folder gives an empty path, so when no program folder is given, every switch there
    // is absent.
    return folder.isEmpty() ? QString() : paths::findFileNoCase(folder, switchFileName(file));
}

}  // namespace

QString switchFileName(SwitchFile file)
{
    switch (file) {
    case SwitchFile::LumbraIni:
        return QStringLiteral("Lumbra.ini");
    case SwitchFile::LumbraVac:
        return QStringLiteral("Lumbra_vac.ini");
    case SwitchFile::LumbraVacCour:
        return QStringLiteral("Lumbra_vac_cour.ini");
    case SwitchFile::VkIni:
        return QStringLiteral("vk.ini");
    case SwitchFile::FicheLiv:
        return QStringLiteral("Fiche_liv.txt");
    case SwitchFile::Remarque:
        return QStringLiteral("Remarque.txt");
    case SwitchFile::NoLiveUpdate:
        return QStringLiteral("Korvo_no_live_update.txt");
    }
    // Reached only for a value outside the enumeration; it returns an empty name.
    return QString();
}

InstallationSwitches::InstallationSwitches(QString dataFolder, QString programFolder)
    : dataFolder_(std::move(dataFolder)), programFolder_(std::move(programFolder))
{
}

bool InstallationSwitches::inDataPath(SwitchFile file) const
{
    return !dataPathFile(file).isEmpty();
}

bool InstallationSwitches::inProgramFolder(SwitchFile file) const
{
    return !programFolderFile(file).isEmpty();
}

QString InstallationSwitches::dataPathFile(SwitchFile file) const
{
    return find(dataFolder_, file);
}

QString InstallationSwitches::programFolderFile(SwitchFile file) const
{
    return find(programFolder_, file);
}

std::optional<QString> InstallationSwitches::fixedCompany() const
{
    const QString path = programFolderFile(SwitchFile::VkIni);
    if (path.isEmpty())
        return std::nullopt;
    QFile f(path);
    // A vk.ini that is present but cannot be opened gives nothing, the same as an absent one; an
    // empty file goes to vkIniValue.
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return vkIniValue(f.readAll());
}

}  // namespace lumbra
