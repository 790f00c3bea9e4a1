/*
 * Reads the pay settings row into a PaySettings value (texts trimmed) and lets an operation change
 * that row: editPaySettings loads it through the writer and starts its edit, then savePaySettings
 * posts the same record, so the two are called in that order on one writer.
 */
#include "pay/pay_settings.h"
#include "app/text.h"

#include "app/errors.h"
#include "data/record_writer.h"
#include "data/settings_row.h"
#include "reference/constant_settings.h"

#include <QSqlRecord>

namespace lumbra::pay {

PaySettings readPaySettings(QSqlDatabase db)
{
    PaySettings s;
    const std::optional<QSqlRecord> row = data::readSettingsRow(db);
    // No settings row gives the default PaySettings, whose rowId of 0 is how callers tell it apart
    // from a read row.
    if (!row)
        return s;
    const auto text = [&](const QString &column) {
        return row->value(column).toString().trimmed();
    };
    // The row ID is taken from the row's first column, not by name.
    s.rowId = row->value(0).toLongLong();
    s.periodStart = text(u("DATE_DEBUT"));
    s.periodEnd = text(u("DATE_FIN"));
    s.chequeDate = text(u("Date_e_chq"));
    s.posVac = reference::posVacSlot(text(u("POS_VAC")));
    s.bankAccount = text(u("NO_GL_BANQ"));
    s.contractAccount = text(u("NO_GL_CONT"));
    s.machineAccount = text(u("NO_GL_MACH"));
    // Array index i holds column NO_GL_D_I(i+1): index 0 is NO_GL_D_I1, index 4 is NO_GL_D_I5.
    for (int i = 0; i < kDeductionAccountCount; ++i)
        s.deductionAccounts[i] = text(u("NO_GL_D_I%1").arg(i + 1));
    for (int i = 0; i < avantage::kOtherCount; ++i)
        s.pourRev[i] = row->value(u("POUR_REV%1").arg(i + 1)).toDouble();
    // Compared as stored, untrimmed, as the sheets always did.
    s.apparentInCords = row->value(u("APP_CORDE")).toString() == u("O");
    s.stemsPaidByVolume = row->value(u("TIGE_PAY_V")).toBool();
    for (int i = 0; i < kAgencyCount; ++i)
        s.agencySearch[i] = text(u("RECH_PROJ%1").arg(i + 1));
    return s;
}

data::Record editPaySettings(data::RecordWriter &writer)
{
    const qint64 id = data::settingsRowId(writer.database());
    // A zero ID means the table holds no row, so the refusal comes before any load is tried.
    if (id == 0)
        throw UserError(u("Les paramètres de la paie sont introuvables."));
    data::Record row = writer.load(QString::fromLatin1(data::kSettingsTable), id);
    writer.edit(row);
    return row;
}

void savePaySettings(data::RecordWriter &writer, data::Record &row)
{
    writer.post(row);
}

}  // namespace lumbra::pay
