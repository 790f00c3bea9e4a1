/*
 * Adds the volumes of transactions and deliveries dated within a window to inventory rows.
 * updateCumulatives first reads each source table into a list of Movement. For each movement it
 * finds the inventory row by key, loads it, adds the volume to one or two columns and posts it
 * through the writer. Everything runs in one transaction that commits only after both passes. The
 * settings overload takes its window from the settings row.
 */
#include "reference/cumulative_update.h"

#include "data/transaction.h"
#include "data/bound_sql.h"
#include "reference/constant_settings.h"

#include <QSqlQuery>

namespace lumbra::reference {

namespace {

/// The first inventory row of an inventory key, 0 when none.
qint64 inventoryRow(QSqlDatabase db, const QString &idTransac)
{
    // Matches ID_TRANSAC as the database compares it; when the key repeats, the lowest rowid wins.
    QSqlQuery q = data::BoundSql{QStringLiteral("SELECT rowid FROM Invpe WHERE ID_TRANSAC = ? "
                                          "ORDER BY rowid LIMIT 1"),
                           {idTransac}}
                      .run(db);
    return q.next() ? q.value(0).toLongLong() : 0;
}

// Adds onto the current value: a column holding 10 plus a volume of 2.5 ends at 12.5.
void add(data::Record &row, const QString &column, double volume)
{
    // An empty volume counts as 0, as the original field reading did.
    row.setValue(column, row.number(column) + volume);
}

struct Movement {
    QString idTransac;
    QString type;
    double volume = 0.0;
};

/// Rows of table dated within the window: the date part of the stored ISO text
/// ("yyyy-MM-ddTHH:mm:ss") compared with the two ISO days, so both ends count.
QList<Movement> movements(QSqlDatabase db, const QString &sql, const QDate &from, const QDate &to)
{
    const QString isoDay = QStringLiteral("yyyy-MM-dd");
    // The window ends become ISO day texts bound to the two ? markers. The query must select the
    // key, the type and the volume as columns 0 to 2.
    QSqlQuery q = data::BoundSql{sql, {from.toString(isoDay), to.toString(isoDay)}}.run(db);
    QList<Movement> out;
    while (q.next())
        out.push_back({q.value(0).toString(), q.value(1).toString(), q.value(2).toDouble()});
    return out;
}

}  // namespace

CumulativeUpdateResult updateCumulatives(data::RecordWriter &writer, const QDate &from,
                                         const QDate &to)
{
    CumulativeUpdateResult result;
    // An invalid or reversed window returns zero counts without touching the database.
    if (!from.isValid() || !to.isValid() || from > to)
        return result;

    QSqlDatabase db = writer.database();
    data::Transaction tx(db);
    const QString inventory = QStringLiteral("Invpe");

    // The whole list is read first, so no result set on this connection is still open while rows
    // are posted.
    const QList<Movement> transactions = movements(
        db,
        QStringLiteral("SELECT ID_TRANSAC, TYPE_TRANS, VOLUME FROM Transact "
                       "WHERE substr(DATE_TRANS, 1, 10) BETWEEN ? AND ? ORDER BY rowid"),
        from, to);
    for (const Movement &t : transactions) {
        const qint64 rowId = inventoryRow(db, t.idTransac);
        // A transaction with no inventory row is skipped and not counted.
        if (rowId == 0)
            continue;
        data::Record row = writer.load(inventory, rowId);
        writer.edit(row);
        // The type comparison is exact. Any type other than D, E or R, lowercase letters included,
        // changes no column, yet the row is still posted and counted.
        if (t.type == QLatin1String("D")) {
            add(row, QStringLiteral("VOL_DEMAND"), t.volume);
        } else if (t.type == QLatin1String("E")) {
            add(row, QStringLiteral("VOL_ACCORD"), t.volume);
        } else if (t.type == QLatin1String("R")) {
            add(row, QStringLiteral("VOL_COUPE"), t.volume);
            // An "R" with a volume of 12.5 adds 12.5 to both columns.
            add(row, QStringLiteral("VOL_DEBARD"), t.volume);
        }
        writer.post(row);
        ++result.transactionsCounted;
    }

    // The empty literal fills the type column, so deliveries can share Movement and movements().
    const QList<Movement> deliveries = movements(
        db,
        QStringLiteral("SELECT ID_TRANSAC, '', VOL_BRUT FROM Livraiso "
                       "WHERE substr(DATE_LIVRE, 1, 10) BETWEEN ? AND ? ORDER BY rowid"),
        from, to);
    for (const Movement &d : deliveries) {
        const qint64 rowId = inventoryRow(db, d.idTransac);
        if (rowId == 0)
            continue;
        data::Record row = writer.load(inventory, rowId);
        // Checked before edit: a row of any other provenance is neither edited nor posted, and the
        // delivery is not counted.
        if (row.text(QStringLiteral("PROVENANCE")) != QLatin1String("P"))
            continue;
        writer.edit(row);
        add(row, QStringLiteral("VOL_LIVRE"), d.volume);
        writer.post(row);
        ++result.deliveriesCounted;
    }

    // Reached only when no load or post threw during either pass.
    tx.commit();
    return result;
}

CumulativeUpdateResult updateCumulatives(data::RecordWriter &writer,
                                         const data::Record &constante)
{
    // Empty or unparsable settings dates give invalid QDates, so the update does nothing.
    return updateCumulatives(writer, referenceStart(constante), referenceEnd(constante));
}

}  // namespace lumbra::reference
