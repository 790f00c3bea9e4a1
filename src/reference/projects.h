#pragma once

#include "data/record.h"
#include "data/record_writer.h"
#include "data/bound_sql.h"

#include <QString>
#include <QStringList>

namespace lumbra::reference {

/// Texts of the project screen's questions and messages.
namespace project_texts {
inline const QString kTransferQuestion =
    QStringLiteral("Désirez-vous réellement transferrer ce projet à ce propriétaire ");
inline const QString kTransferDone = QStringLiteral("Transfert Terminé ");
inline const QString kDeleteQuestion = QStringLiteral(
    "Désirez-vous réellement détruire dans la paie et l'inventaire, tout ce qui conserne "
    "ce projet ? ");
inline const QString kDeleteDone = QStringLiteral("Épuration terminée !!!");
inline const QString kChooseOwner = QStringLiteral(
    "Choisir un propriétaire et une propriété forestière avant d'ajouter un projet");
}  // namespace project_texts

/// Width of `PROJET.NOMPROJ`: an owner's name longer than this is cut to fit.
inline constexpr int kProjectNameWidth = 35;

/// The projects in code order (the `PROJET` index), rowid first. With
/// onlyWithoutContract ("Afficher seulement les projets sans contrat" ticked),
/// only projects whose `CONTRAT` is empty or null.
data::BoundSql projectsQuery(bool onlyWithoutContract);

/// The cutting rights of one project, by species (`wwDroit_c`'s reload).
data::BoundSql cuttingRightsQuery(const QString &project);

/// Geomatics owners by name (the owner drop-down).
data::BoundSql ownersQuery();
/// The properties of one owner (`NO_ACT`), by property, unit, range and lot.
data::BoundSql propertiesOfOwnerQuery(const QString &noAct);
/// The prescriptions of one property, by prescription number.
data::BoundSql prescriptionsQuery(const QString &idProp);
/// One line of the project-code drop-down: `No_presc`, two spaces, `Plot1`,
/// two spaces, `Plot2`.
QString prescriptionLine(const QString &noPresc, const QString &plot1, const QString &plot2);
/// The lines of the project-code drop-down for one property, read from the
/// geomatics connection geo.
QStringList prescriptionLines(QSqlDatabase geo, const QString &idProp);

/// Closing the project-code drop-down: the project row gets `NOMPROJ` := the
/// owner's name (cut to the column's 35 characters) and `ID_PROP` := the chosen
/// property, and is posted.
void assignProjectOwner(data::RecordWriter &writer, data::Record &project,
                        const QString &ownerName, const QString &idProp);

/// "Transferer à ce nouveau propriétaire": asks kTransferQuestion through the
/// writer's interaction; on Yes, every inventory row of the project and then the
/// project row get `ID_PROP` := idProp, the project `NOMPROJ` := ownerName (cut
/// to 35), all in one transaction, and kTransferDone is shown. Returns false on
/// No. Refuses (UserError, kChooseOwner text) when no property is chosen, since
/// the transfer would strip the inventory of its owner. Throws UserError when
/// the project does not exist.
bool transferProject(data::RecordWriter &writer, const QString &project, const QString &idProp,
                     const QString &ownerName);

/// The statements of the complete deletion, in order, each with the project
/// code bound: work lines, paid work lines, apparent sheets, stem sheets,
/// skidding-without-cutting sheets, transactions and deliveries of the
/// project's inventory rows, the inventory rows; then the project row.
/// Board-feet sheets (`Mesupmp`) are kept, as the office has always had it.
QList<data::BoundSql> projectDeletionStatements(const QString &project);

/// "Élimination complète du projet": asks kDeleteQuestion through the writer's
/// interaction; on Yes, runs projectDeletionStatements() in one transaction (a
/// failing statement undoes them all and throws UserError) and shows
/// kDeleteDone. Returns false on No.
bool deleteProjectCompletely(data::RecordWriter &writer, const QString &project);

}  // namespace lumbra::reference
