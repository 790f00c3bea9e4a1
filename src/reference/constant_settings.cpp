/*
 * Reads and writes the single settings row and converts its text columns to typed values: the
 * vacation slot, the reference dates and the O/N switches. loadConstante creates the row on first
 * use, so the screen always has one to edit. The other helpers only read or set values on a Record
 * the caller holds and later saves with saveConstante.
 */
#include "reference/constant_settings.h"

#include "app/errors.h"
#include "app/formats.h"
#include "data/avantage/avantage_schema.h"
#include "data/settings_row.h"
#include "data/transaction.h"

namespace lumbra::reference {

namespace {
const QString kTable = QString::fromLatin1(data::kSettingsTable);
}

data::Record loadConstante(data::RecordWriter &writer)
{
    QSqlDatabase db = writer.database();
    data::Transaction tx(db);
    // 0 means the table has no row yet. The new row is posted inside the same transaction and its
    // rowid is reused for the load.
    qint64 rowId = data::settingsRowId(db);
    if (rowId == 0) {
        data::Record fresh = writer.newRecord(kTable);
        writer.post(fresh);
        rowId = fresh.rowId();
    }
    data::Record row = writer.load(kTable, rowId);
    tx.commit();
    // edit comes after commit, so the load-or-create transaction is closed before the screen
    // starts editing.
    writer.edit(row);
    return row;
}

void saveConstante(data::RecordWriter &writer, data::Record &constante)
{
    writer.post(constante);
}

QString posVacStoredForm(int slot)
{
    // The range is bounded by avantage::kOtherCount. Slot 7 is stored as "7"; slot 0 throws.
    if (slot < 1 || slot > avantage::kOtherCount) {
        throw UserError(QStringLiteral("Le revenu de vacances doit être un numéro de 1 à %1.")
                            .arg(avantage::kOtherCount));
    }
    return QString::number(slot);
}

int posVacSlot(const QString &stored)
{
    bool ok = false;
    const int slot = stored.trimmed().toInt(&ok);
    // Spaces are ignored, so " 7 " gives 7. "abc", empty text and any number outside the range
    // give 0.
    return ok && slot >= 1 && slot <= avantage::kOtherCount ? slot : 0;
}

int posVac(const data::Record &constante)
{
    return posVacSlot(constante.text(QStringLiteral("POS_VAC")));
}

void setPosVac(data::Record &constante, int slot)
{
    constante.setValue(QStringLiteral("POS_VAC"), posVacStoredForm(slot));
}

QDate referenceStart(const data::Record &constante)
{
    return fmt::parseDate(constante.text(QStringLiteral("DATE_D_MEM")));
}

QDate referenceEnd(const data::Record &constante)
{
    return fmt::parseDate(constante.text(QStringLiteral("DATE_F_MEM")));
}

void setReferenceWindow(data::Record &constante, const QDate &start, const QDate &end)
{
    // An invalid date stores empty text in its column.
    constante.setValue(QStringLiteral("DATE_D_MEM"), start.isValid() ? fmt::date(start) : QString());
    constante.setValue(QStringLiteral("DATE_F_MEM"), end.isValid() ? fmt::date(end) : QString());
}

bool yesNoSwitch(const data::Record &constante, const QString &column)
{
    // Only "O", in either case and with or without spaces around it, reads as on. Empty or any
    // other text reads as off.
    return constante.text(column).trimmed().toUpper() == QLatin1String("O");
}

void setYesNoSwitch(data::Record &constante, const QString &column, bool on)
{
    constante.setValue(column, on ? QStringLiteral("O") : QStringLiteral("N"));
}

}  // namespace lumbra::reference
