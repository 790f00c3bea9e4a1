#pragma once

#include "data/record_writer.h"
#include "data/bound_sql.h"

#include <QString>
#include <QStringList>

namespace lumbra::reference {

/// A rate of 9999 or more means "the employee's own rate" (9999 is what the
/// office types; a double holds it exactly).
inline constexpr double kEmployeeRateThreshold = 9999.0;

/// The rate as the grid and the printed list show it: three decimals ("0.000"),
/// so 9999 reads "9999.000".
QString rateDisplay(double tauxClas);

/// Whether pay takes the employee's own rate instead of this one.
bool usesEmployeeRate(double tauxClas);

/// The caption of a rate type in the type list: "H - Homme", "M - Machine",
/// "C - Contrat", "A - Avance"; the letter itself for any other value.
QString rateTypeCaption(const QString &typeAct);

/// The four rate types, in list order, as their captions.
QStringList rateTypeCaptions();

/// The first five columns of `TAUX` in stored order: editable on the activities
/// screen only, read-only on every pay screen.
QStringList editableRateColumns();

/// The activities in code order (the `CODE_ACT` index), with their rowid first.
data::BoundSql activitiesQuery();

/// The rates of one activity in stored order, with their rowid first.
data::BoundSql ratesOfActivityQuery(const QString &codeAct);

/// "Supprimer" on the activities grid: deletes the activity whose code is
/// codeAct and, before it, every rate of that activity (the `ACTIVITE` rule),
/// all in one transaction. Returns the number of rates deleted. Throws UserError
/// when no activity has that code.
int deleteActivity(data::RecordWriter &writer, const QString &codeAct);

}  // namespace lumbra::reference
