#pragma once

#include "data/avantage/avantage_schema.h"
#include "data/record.h"

#include <QSqlDatabase>
#include <QString>

#include <array>

namespace lumbra::data {
class RecordWriter;
}

namespace lumbra::pay {

inline constexpr int kDeductionAccountCount = 5;
/// The agencies whose project search text the settings keep (RECH_PROJ1 … 3).
inline constexpr int kAgencyCount = 3;

/// The settings row of the pay database (`CONSTANT`, its first row), as the pay, the
/// sheets, the transfer, the deposit file and the statements read it. Texts are trimmed.
struct PaySettings {
    qint64 rowId = 0;     ///< 0 when the table holds no row
    QString periodStart;  ///< DATE_DEBUT
    QString periodEnd;    ///< DATE_FIN
    QString chequeDate;   ///< Date_e_chq
    /// POS_VAC: the vacation revenue slot, 1 … 20; 0 when empty or naming no slot.
    int posVac = 0;
    QString bankAccount;      ///< NO_GL_BANQ
    QString contractAccount;  ///< NO_GL_CONT
    QString machineAccount;   ///< NO_GL_MACH
    std::array<QString, kDeductionAccountCount> deductionAccounts;  ///< NO_GL_D_I1 … 5
    std::array<double, avantage::kOtherCount> pourRev{};            ///< POUR_REV1 … 20
    /// APP_CORDE "O": apparent measurement is in cords.
    bool apparentInCords = false;
    /// TIGE_PAY_V: stems are paid by volume.
    bool stemsPaidByVolume = false;
    /// RECH_PROJ1 … 3: the project search text of each agency.
    std::array<QString, kAgencyCount> agencySearch;
};

/// Reads the settings row; a default PaySettings (rowId 0) when there is none.
/// Throws UserError when the table cannot be read.
PaySettings readPaySettings(QSqlDatabase db);

/// The settings row loaded through writer and its edit started, for an operation
/// that changes it (then savePaySettings). Throws UserError "Les paramètres de la paie
/// sont introuvables." when the table holds no row.
data::Record editPaySettings(data::RecordWriter &writer);
/// Writes the row editPaySettings gave, through the record rules.
void savePaySettings(data::RecordWriter &writer, data::Record &row);

}  // namespace lumbra::pay
