/*
 * Refuses any save or delete of a pay row (SDERP) or work line (Tra_real) whose pay was already
 * transferred to AVANTAGE. It does this by registering one rule per table for both BeforePost and
 * BeforeDelete. The checks read the stored row by rowid rather than the record in hand, so
 * changing a loaded value cannot unlock a row. payRowTransferred is the shared lookup for an
 * employee, contract and period.
 */
#include "pay/pay_rules_transferred.h"
#include "app/text.h"

#include "data/bound_sql.h"
#include "pay/pay_store.h"
#include "pay/pay_context.h"

namespace lumbra::pay {

using data::Record;
using data::RecordEvent;
using data::RuleContext;

namespace {

/// The stored values of columns of the row at rowId of table (the rule must not trust
/// what a caller loaded or changed); empty when the row is gone.
QVariantList stored(QSqlDatabase db, const QString &sql, qint64 rowId, int columns)
{
    // Only the first matching row is read; the first `columns` selected values are copied.
    data::CachedStatement q(db, sql, {rowId});
    QVariantList values;
    if (q.next()) {
        for (int i = 0; i < columns; ++i)
            values << q.value(i);
    }
    return values;
}

void refuseIfTransferred(QSqlDatabase db, const QString &epnum, const QString &contract,
                         QString periodEnd)
{
    // With no employee there is no pay row to protect, so nothing is refused.
    if (epnum.trimmed().isEmpty())
        return;
    // A value without a period end is judged against the current period.
    if (periodEnd.trimmed().isEmpty())
        periodEnd = currentPeriodEnd(db);
    if (payRowTransferred(db, epnum, contract, periodEnd.trimmed()))
        throw data::RuleRefusal(transferredPayMessage(epnum, contract));
}

namespace rules {

void payRowUnchangedOnceTransferred(RuleContext &context, Record &row)
{
    // A new pay row has no stored transfer flag yet, so it passes.
    if (row.isNew())
        return;
    const QVariantList old = stored(
        context.db, u("SELECT TRANS_PAIE, EPNUM, CONTRAT FROM SDERP WHERE rowid = ?"),
        row.rowId(), 3);
    // Only the stored TRANS_PAIE decides; a row already gone from SDERP passes.
    if (!old.isEmpty() && old[0].toBool())
        throw data::RuleRefusal(transferredPayMessage(old[1].toString(), old[2].toString()));
}

void workLineOfOpenPay(RuleContext &context, Record &line)
{
    if (!line.isNew()) {
        // The stored placement is checked first, so a line of a closed pay can be neither deleted
        // nor moved out.
        const QVariantList old = stored(
            context.db, u("SELECT EPNUM, CONTRAT, DATE_FIN FROM Tra_real WHERE rowid = ?"),
            line.rowId(), 3);
        if (!old.isEmpty())
            refuseIfTransferred(context.db, old[0].toString(), old[1].toString(),
                                old[2].toString());
    }
    // The new placement is checked too, for an existing line only when the record carries EPNUM,
    // CONTRAT or DATE_FIN.
    if (line.isNew() || line.contains(u("EPNUM")) || line.contains(u("CONTRAT"))
        || line.contains(u("DATE_FIN")))
        refuseIfTransferred(context.db, line.text(u("EPNUM")), line.text(u("CONTRAT")),
                            line.text(u("DATE_FIN")));
}

}  // namespace rules

}  // namespace

bool payRowTransferred(QSqlDatabase db, const QString &epnum, const QString &contract,
                       const QString &periodEnd)
{
    // One transferred row for that employee, period and contract (compared through contractMatch)
    // is enough.
    return data::cachedFirstValue(db,
                                  u("SELECT 1 FROM SDERP WHERE EPNUM = ? AND DATE_FIN = ? "
                                    "AND %1 = ? AND TRANS_PAIE = 1 LIMIT 1")
                                      .arg(contractMatch(db)),
                                  {epnum.trimmed(), periodEnd, contract.trimmed()})
        .isValid();
}

QString transferredPayMessage(const QString &epnum, const QString &contract)
{
    return QStringLiteral("Paie déjà transférée dans AVANTAGE : la paie de l'employé %1 "
                          "(contrat %2) ne peut plus être modifiée avant le début de la "
                          "prochaine période.")
        .arg(epnum.trimmed(), contract.trimmed());
}

void registerTransferredPayRules(data::RecordRules &registry)
{
    // The same two rules guard both saving and deleting.
    for (const RecordEvent event : {RecordEvent::BeforePost, RecordEvent::BeforeDelete}) {
        registry.add(u("SDERP"), event, u("paie transférée fermée"),
                     rules::payRowUnchangedOnceTransferred);
        registry.add(u("Tra_real"), event, u("ligne d'une paie transférée fermée"),
                     rules::workLineOfOpenPay);
    }
}

}  // namespace lumbra::pay
