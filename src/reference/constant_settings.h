#pragma once

#include "data/record.h"
#include "data/record_writer.h"

#include <QDate>
#include <QString>

namespace lumbra::reference {

/// Opening the settings screen: the single `CONSTANT` row, loaded for editing
/// (BeforeEdit fired). When the table is empty the row is created first, so the
/// screen always has a row to edit.
data::Record loadConstante(data::RecordWriter &writer);

/// Closing the settings screen: posts the row, whether or not anything changed.
void saveConstante(data::RecordWriter &writer, data::Record &constante);

/// `POS_VAC` as stored: the slot number as text, "1" … "20". Throws UserError
/// when slot is outside 1 … 20.
QString posVacStoredForm(int slot);

/// The vacation slot a stored `POS_VAC` names, 1 … 20; 0 when the text is empty
/// or names no slot.
int posVacSlot(const QString &stored);

/// The vacation slot of the settings row (0 when unset).
int posVac(const data::Record &constante);
/// Chooses vacation button slot (1 … 20) on the settings row.
void setPosVac(data::Record &constante, int slot);

/// The reference window of "Mise à jour des cumulatifs" on the settings row:
/// `DATE_D_MEM` and `DATE_F_MEM` read as dates (invalid when empty).
QDate referenceStart(const data::Record &constante);
QDate referenceEnd(const data::Record &constante);
/// Sets the reference dates in their stored text form "yyyy/mm/dd".
void setReferenceWindow(data::Record &constante, const QDate &start, const QDate &end);

/// The two "O"/"N" switches of the settings row, read and written as booleans:
/// `APP_CORDE` ("Cubage en corde du mesurage apparent") and `GET_NO_EMP`
/// ("Saisie des payes par numéro d'employé").
bool yesNoSwitch(const data::Record &constante, const QString &column);
void setYesNoSwitch(data::Record &constante, const QString &column, bool on);

}  // namespace lumbra::reference
