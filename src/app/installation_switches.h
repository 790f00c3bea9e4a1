#pragma once

#include <QString>

#include <optional>

namespace lumbra {

/// The installation switch files: their presence changes what an operation does, and
/// a few of them also hold text that a screen reads.
enum class SwitchFile {
    LumbraIni,      ///< "Lumbra.ini": hours option, contract work kept off payables and
                    ///< amounts due, amount entry and deduction settings of marketing
    LumbraVac,      ///< "Lumbra_vac.ini": the transfer writes the accrued vacation
    LumbraVacCour,  ///< "Lumbra_vac_cour.ini": vacation handled as current accrual
    VkIni,          ///< "vk.ini": fixes the AVANTAGE company; no repayment memo
    FicheLiv,       ///< "Fiche_liv.txt": the alternate delivery form and its captions
    Remarque,       ///< "Remarque.txt": the canned remarks of deliveries
    NoLiveUpdate,   ///< "Korvo_no_live_update.txt": no update check
};

/// The file name of a switch, as the installation spells it.
QString switchFileName(SwitchFile file);

/// Where an installation's switch files are tested: the Lumbra data path (the company's
/// folder) and the program's folder. Names match without regard to case, as on the
/// Windows installations; an empty folder holds no file.
class InstallationSwitches {
public:
    explicit InstallationSwitches(QString dataFolder, QString programFolder = QString());

    /// Whether the switch file is in the Lumbra data path.
    bool inDataPath(SwitchFile file) const;
    /// Whether the switch file is in the program's folder.
    bool inProgramFolder(SwitchFile file) const;
    /// Path of the switch file in the Lumbra data path; empty when absent.
    QString dataPathFile(SwitchFile file) const;
    /// Path of the switch file in the program's folder; empty when absent.
    QString programFolderFile(SwitchFile file) const;

    /// The company code "vk.ini" beside the program fixes (its first line, trimmed);
    /// nothing when the file is absent.
    std::optional<QString> fixedCompany() const;

private:
    QString dataFolder_;
    QString programFolder_;
};

}  // namespace lumbra
