/*
 * Keeps each inventory row (INVPE) in step with its transactions (Transact).
 * registerMarketingRules hooks two rules on Transact. The new-record rule marks a transaction
 * undelivered. The after-post rule passes the posted transaction's ID_TRANSAC to
 * recomputeInventoryRow. That function sums the volumes by type in SQL, then loads, edits and
 * posts the matching INVPE row through the context's writer.
 */
#include "marketing/transaction_rules.h"

#include "data/record_writer.h"
#include "data/bound_sql.h"

#include <QSqlQuery>

namespace lumbra::marketing {

namespace {

void newTransaction(data::RuleContext &, data::Record &transaction)
{
    transaction.setValue(QStringLiteral("LIVREE"), false);
}

void afterTransactionPosted(data::RuleContext &context, data::Record &transaction)
{
    recomputeInventoryRow(context, transaction.text(QStringLiteral("ID_TRANSAC")));
}

}  // namespace

void recomputeInventoryRow(data::RuleContext &context, const QString &idTransac)
{
    // The query has no ORDER BY, so when several INVPE rows share the code, only the first one
    // returned is recomputed.
    QSqlQuery row = data::BoundSql{QStringLiteral("SELECT rowid FROM INVPE WHERE ID_TRANSAC = ?"),
                                        {idTransac}}
                        .run(context.db);
    if (!row.next())
        return;
    const qint64 rowId = row.value(0).toLongLong();

    // A type with no transactions keeps 0. For example, a code with only D rows writes 0 to
    // VOL_ACCORD, VOL_COUPE and VOL_AJUST.
    double demanded = 0, granted = 0, cut = 0, adjusted = 0;
    // Grouping on upper(TYPE_TRANS) makes a lowercase "r" count with "R".
    QSqlQuery sums = data::BoundSql{
        QStringLiteral("SELECT upper(TYPE_TRANS), total(VOLUME) FROM Transact "
                       "WHERE ID_TRANSAC = ? GROUP BY upper(TYPE_TRANS)"),
        {idTransac}}
                         .run(context.db);
    while (sums.next()) {
        const QString type = sums.value(0).toString();
        const double volume = sums.value(1).toDouble();
        if (type == QLatin1String("D"))
            demanded = volume;
        else if (type == QLatin1String("E"))
            granted = volume;
        else if (type == QLatin1String("R") || type == QLatin1String("P"))
            cut += volume;
        else if (type == QLatin1String("A"))
            adjusted = volume;
    }

    data::Record inventory = context.writer.load(QStringLiteral("INVPE"), rowId);
    context.writer.edit(inventory);
    // This test reads the values from before the recompute, so it must run before VOL_COUPE is
    // overwritten. With DEBARD 120, COUPE 120 and a new cut of 150, DEBARD becomes 150. With
    // DEBARD 100 and COUPE 120, it stays 100.
    if (inventory.number(QStringLiteral("VOL_DEBARD")) - inventory.number(QStringLiteral("VOL_COUPE"))
        == 0)
        inventory.setValue(QStringLiteral("VOL_DEBARD"), cut);
    inventory.setValue(QStringLiteral("VOL_DEMAND"), demanded);
    inventory.setValue(QStringLiteral("VOL_ACCORD"), granted);
    inventory.setValue(QStringLiteral("VOL_COUPE"), cut);
    inventory.setValue(QStringLiteral("VOL_AJUST"), adjusted);
    context.writer.post(inventory);
}

void registerMarketingRules(data::RecordRules &rules)
{
    const QString t = QStringLiteral("Transact");
    rules.add(t, data::RecordEvent::NewRecord, QStringLiteral("nouvelle transaction"), newTransaction);
    rules.add(t, data::RecordEvent::AfterPost, QStringLiteral("recalcul de l'inventaire"),
              afterTransactionPosted);
}

}  // namespace lumbra::marketing
