/*
 * Counts the pay rows not yet transferred and builds the French confirmation question shown before
 * a transfer and the closing summary shown after it.
 */
#include "accounting/pay_transfer_summary.h"

#include "app/formats.h"
#include "app/text.h"
#include "pay/pay_sql.h"

#include <QSqlQuery>

namespace lumbra::accounting {

PayToTransfer payToTransfer(QSqlDatabase db)
{
    // COALESCE turns a null amount into 0, so one empty column does not void the row's sum. A
    // TRANS_PAIE of NULL counts as not transferred.
    QSqlQuery q = pay::runSql(
        db, u("SELECT COUNT(DISTINCT EPNUM), COUNT(*), "
              "SUM(COALESCE(GBRUTHOM, 0) + COALESCE(GBRUTMAC, 0) + COALESCE(GBRUTCON, 0) "
              "+ COALESCE(AVANCE_H, 0) + COALESCE(AVANCE_M, 0) + COALESCE(AVANCE_C, 0) "
              "+ COALESCE(VACPAY, 0)) "
              "FROM SDERP WHERE TRANS_PAIE = 0 OR TRANS_PAIE IS NULL"));
    PayToTransfer pay;
    // With no row read, the counts stay at zero; a SUM over no rows is null, and null converts to
    // 0.
    if (q.next()) {
        pay.employees = q.value(0).toInt();
        pay.rows = q.value(1).toInt();
        pay.total = q.value(2).toDouble();
    }
    return pay;
}

QString transferQuestion(const PayToTransfer &pay, const QDate &chequeDate)
{
    // No rows left still gives a question, so an interrupted transfer can be completed.
    if (pay.rows == 0)
        return u("Aucune paie de la période n'est à transférer. Désirez-vous quand même "
                 "lancer le transfert dans AVANTAGE (chèques du %1) pour compléter un "
                 "transfert interrompu ?")
            .arg(fmt::date(chequeDate));
    // The two-argument arg() fills %3 with the money and %4 with the date.
    return u("Désirez-vous transférer dans AVANTAGE la paie de %1 employé(s) (%2 paie(s) par "
             "contrat), pour un total de %3, avec des chèques datés du %4 ?")
        .arg(pay.employees)
        .arg(pay.rows)
        .arg(fmt::money(pay.total), fmt::date(chequeDate));
}

QString transferDoneMessage(const PayTransferCounts &c)
{
    return u("Transfert des paies dans AVANTAGE terminé :\n"
             "%1 paie(s) marquée(s) transférée(s) ;\n"
             "%2 compte(s) à payer, %3 paiement(s), %4 écriture(s) bancaire(s), "
             "%5 ligne(s) de répartition ;\n"
             "%6 saisie(s) de paie, %7 déduction(s), %8 revenu(s) ;\n"
             "prochain numéro de chèque : %9.")
        .arg(c.rowsTransferred)
        .arg(c.payables)
        .arg(c.payments)
        .arg(c.bankRecords)
        .arg(c.distributionLines)
        .arg(c.payrollEntries)
        .arg(c.deductionLines)
        .arg(c.revenueLines)
        .arg(c.nextCheque);
}

}  // namespace lumbra::accounting
