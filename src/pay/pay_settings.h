#pragma once

#include <QSqlDatabase>
#include <QString>

#include <array>

namespace lumbra::pay {

inline constexpr int kRevenueSlotCount = 20;
inline constexpr int kDeductionAccountCount = 5;

/// The settings row of the pay database (`CONSTANT`, its first row), as the pay, the
/// transfer, the deposit file and the statements read it. Texts are trimmed.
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
    std::array<double, kRevenueSlotCount> pourRev{};                ///< POUR_REV1 … 20
};

/// Reads the settings row; a default PaySettings (rowId 0) when there is none.
PaySettings readPaySettings(QSqlDatabase db);

}  // namespace lumbra::pay
