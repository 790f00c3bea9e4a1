#pragma once

#include "data/record_writer.h"
#include "data/bound_sql.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace lumbra::reference {

/// The tables whose `CODEARB` the species rename changes, in the order it
/// changes them: measurement sheets, inventory, work lines, paid work lines,
/// species rates, species.
QStringList speciesRenameTables();

/// "Changer" with the "Nouveau nom" box: renames species oldCode to newCode
/// (trimmed of spaces) in every table of speciesRenameTables(), in that order,
/// in one transaction: a failure (a species already holding the new code, a
/// database error) leaves every table as it was and throws UserError.
/// An empty (or blank) newCode does nothing and returns false. Codes are
/// compared without regard to case. A new code longer than the 15 characters
/// of `CODEARB` is refused.
bool renameSpecies(data::RecordWriter &writer, const QString &oldCode, const QString &newCode);

/// The species in code order (the `CODEARB` index), with their rowid first.
data::BoundSql speciesQuery();

/// The measurement rates of one species, by activity (`wwTaux_cd`'s reload).
data::BoundSql speciesRatesQuery(const QString &codeArb);

/// Diameter classes of the "Taux à la tige" tab: 10, 12 … 98 (45 classes).
QList<int> stemDiameterClasses();
/// Caption of a class ("10cm").
QString stemClassCaption(int diameter);
/// The three `Taux_cd` columns of a class: `COUPE`d, `DEBARD`d, `CUBE`d.
QStringList stemClassColumns(int diameter);

}  // namespace lumbra::reference
