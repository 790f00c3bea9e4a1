/*
 * Holds the project screen's statements and its three writes: assigning an owner to a project,
 * moving a project and its inventory to another property, and deleting a project with every row
 * that refers to it. The statements are BoundSql values that the caller runs. The writes go
 * through a RecordWriter, whose interaction asks the questions and shows the messages. The
 * transfer and the deletion run inside one data::Transaction, committed only after every change.
 * Owner names are cut to kProjectNameWidth before they reach NOMPROJ.
 */
#include "reference/projects.h"

#include "app/errors.h"
#include "data/transaction.h"

#include <QSqlQuery>

namespace lumbra::reference {

namespace {

// Example: a 40-character name keeps its first 35 characters, and a shorter name is returned as it
// is.
QString ownerNameForProject(const QString &ownerName)
{
    // The original field silently kept the first 35 characters; the write path
    // refuses a text too long, so cut it here, where the cut is intended.
    return ownerName.left(kProjectNameWidth);
}

// Runs the statement and collects column 0 of every row as a rowid, in the statement's order. No
// rows gives an empty list.
QList<qint64> rowIds(QSqlDatabase db, const QString &sql, const QVariantList &values)
{
    QSqlQuery q = data::BoundSql{sql, values}.run(db);
    QList<qint64> out;
    while (q.next())
        out << q.value(0).toLongLong();
    return out;
}

}  // namespace

data::BoundSql projectsQuery(bool onlyWithoutContract)
{
    // Without the filter, nothing is bound.
    if (!onlyWithoutContract)
        return {QStringLiteral("SELECT rowid, * FROM PROJET ORDER BY PROJET"), {}};
    // CONTRAT IS NULL is tested on its own, because CONTRAT = ? is never true for a NULL column.
    return {QStringLiteral("SELECT rowid, * FROM PROJET WHERE CONTRAT = ? OR CONTRAT IS NULL "
                           "ORDER BY PROJET"),
            {QString(QLatin1String(""))}};
}

data::BoundSql cuttingRightsQuery(const QString &project)
{
    return {QStringLiteral("SELECT rowid, * FROM Droit_c WHERE PROJET = ? ORDER BY CODEARB"),
            {project}};
}

data::BoundSql ownersQuery()
{
    return {QStringLiteral("SELECT * FROM Inf_prod ORDER BY NOM_PROD"), {}};
}

data::BoundSql propertiesOfOwnerQuery(const QString &noAct)
{
    return {QStringLiteral("SELECT * FROM Inf_prop WHERE NO_ACT = ? "
                           "ORDER BY NO_PROP, Unite_c, RANG, LOT"),
            {noAct}};
}

data::BoundSql prescriptionsQuery(const QString &idProp)
{
    return {QStringLiteral("SELECT * FROM Inf_pres WHERE id_prop = ? ORDER BY No_presc"),
            {idProp}};
}

// Example: "12", "A" and "B" give "12  A  B". Empty parts still keep their two-space gaps.
QString prescriptionLine(const QString &noPresc, const QString &plot1, const QString &plot2)
{
    const QString gap = QStringLiteral("  ");
    return noPresc + gap + plot1 + gap + plot2;
}

QStringList prescriptionLines(QSqlDatabase geo, const QString &idProp)
{
    QSqlQuery q = prescriptionsQuery(idProp).run(geo);
    QStringList out;
    while (q.next()) {
        out << prescriptionLine(q.value(QStringLiteral("No_presc")).toString(),
                                q.value(QStringLiteral("Plot1")).toString(),
                                q.value(QStringLiteral("Plot2")).toString());
    }
    return out;
}

void assignProjectOwner(data::RecordWriter &writer, data::Record &project,
                        const QString &ownerName, const QString &idProp)
{
    writer.edit(project);
    project.setValue(QStringLiteral("NOMPROJ"), ownerNameForProject(ownerName));
    project.setValue(QStringLiteral("ID_PROP"), idProp);
    writer.post(project);
}

bool transferProject(data::RecordWriter &writer, const QString &project, const QString &idProp,
                     const QString &ownerName)
{
    // The property is checked before the question is asked, so a blank or whitespace-only idProp
    // is refused without asking.
    if (idProp.trimmed().isEmpty())
        throw UserError(project_texts::kChooseOwner);
    if (!writer.interaction().ask(project_texts::kTransferQuestion))
        return false;

    QSqlDatabase db = writer.database();
    // Every read and write from here up to commit() happens inside this one transaction. A throw
    // before commit() leaves it uncommitted.
    data::Transaction tx(db);
    // ORDER BY rowid with LIMIT 1 takes the lowest rowid when several rows share the code.
    const QList<qint64> projectRows = rowIds(
        db, QStringLiteral("SELECT rowid FROM PROJET WHERE PROJET = ? ORDER BY rowid LIMIT 1"),
        {project});
    if (projectRows.isEmpty())
        throw UserError(QStringLiteral("Le projet « %1 » n'existe pas.").arg(project));

    // Every inventory rowid is collected before any row is edited, so the loop works on a fixed
    // list. Each row goes through load, edit and post on the writer.
    const QList<qint64> inventory = rowIds(
        db, QStringLiteral("SELECT rowid FROM Invpe WHERE PROJET = ? ORDER BY rowid"), {project});
    for (qint64 id : inventory) {
        data::Record row = writer.load(QStringLiteral("Invpe"), id);
        writer.edit(row);
        row.setValue(QStringLiteral("ID_PROP"), idProp);
        writer.post(row);
    }
    // The project row is written last, after all of its inventory rows.
    data::Record row = writer.load(QStringLiteral("PROJET"), projectRows.first());
    writer.edit(row);
    row.setValue(QStringLiteral("ID_PROP"), idProp);
    row.setValue(QStringLiteral("NOMPROJ"), ownerNameForProject(ownerName));
    writer.post(row);
    tx.commit();

    // The message is shown only after the commit succeeds.
    writer.interaction().inform(project_texts::kTransferDone);
    return true;
}

// Order matters here. The Transact and Livraiso deletions find their keys through Invpe, so they
// run before the Invpe rows go, and PROJET goes last. Every statement binds the same single value,
// including the one placeholder in the subquery.
QList<data::BoundSql> projectDeletionStatements(const QString &project)
{
    // An inventory row without key would otherwise take with it every
    // transaction and delivery that has no key either, whatever their project.
    const QString ofInventory = QStringLiteral(
        "(SELECT ID_TRANSAC FROM Invpe WHERE PROJET = ? AND ID_TRANSAC <> '')");
    const QVariantList value{project};
    return {
        {QStringLiteral("DELETE FROM Tra_real WHERE PROJET = ?"), value},
        {QStringLiteral("DELETE FROM Trav_pay WHERE PROJET = ?"), value},
        {QStringLiteral("DELETE FROM Mesuapp WHERE PROJET = ?"), value},
        {QStringLiteral("DELETE FROM Mesutig WHERE PROJET = ?"), value},
        {QStringLiteral("DELETE FROM Debardsc WHERE PROJET = ?"), value},
        {QStringLiteral("DELETE FROM Transact WHERE ID_TRANSAC IN ") + ofInventory, value},
        {QStringLiteral("DELETE FROM Livraiso WHERE ID_TRANSAC IN ") + ofInventory, value},
        {QStringLiteral("DELETE FROM Invpe WHERE PROJET = ?"), value},
        {QStringLiteral("DELETE FROM PROJET WHERE PROJET = ?"), value},
    };
}

bool deleteProjectCompletely(data::RecordWriter &writer, const QString &project)
{
    if (!writer.interaction().ask(project_texts::kDeleteQuestion))
        return false;
    QSqlDatabase db = writer.database();
    data::Transaction tx(db);
    // The statements run in list order. The first one that throws stops the loop before commit()
    // is reached.
    for (const data::BoundSql &statement : projectDeletionStatements(project))
        statement.run(db);
    tx.commit();
    writer.interaction().inform(project_texts::kDeleteDone);
    return true;
}

}  // namespace lumbra::reference
