/*
 * The year closing and its messages. yearToClose and checkYearToClose find the year and count
 * pay-archive periods already ending after it, which feeds the confirmation warning. closeYear
 * takes the operation lock and replays leftovers before opening its transaction. It then deletes
 * or zeroes each CUMULE row and sums unpaid vacation per employee for AVANTAGE. Last it journals
 * those balances, signals the "cumulatives" stage and hands the transaction to
 * commitThenApplyBalances.
 */
#include "pay/year_closing.h"
#include "data/operation_lock.h"
#include "app/text.h"

#include "data/record_writer.h"
#include "data/transaction.h"
#include "data/bound_sql.h"

#include <QSqlQuery>

#include <algorithm>

namespace lumbra::pay {

int yearToClose(const QDate &today)
{
    // Any day of year N gives N − 1, so the year just ended is closed whatever the day.
    return today.year() - 1;
}

YearClosingCheck checkYearToClose(QSqlDatabase db, int year)
{
    YearClosingCheck check;
    check.year = year;
    // Padded to four digits and compared as text against DATE_FIN.
    const QString yearEnd = QStringLiteral("%1/12/31").arg(year, 4, 10, QLatin1Char('0'));
    QSqlQuery q = data::BoundSql{
        u("SELECT COUNT(DISTINCT DATE_FIN), MAX(DATE_FIN) FROM PAYEE WHERE DATE_FIN > ?"),
        {yearEnd}}.run(db);
    // The aggregate always returns one row; with no later periods the count is 0 and MAX is null,
    // so lastPeriodEnd stays empty.
    if (q.next()) {
        check.periodsAfter = q.value(0).toInt();
        check.lastPeriodEnd = q.value(1).toString();
    }
    return check;
}

QString laterPayWarning(const YearClosingCheck &check)
{
    // Empty when nothing is later, so yearClosingQuestion adds no warning.
    if (check.periodsAfter == 0)
        return {};
    return u("Attention : les archives de paie contiennent déjà %1 période(s) terminée(s) après "
             "le %2/12/31 (la dernière le %3). Les cumulatifs de ces paies seraient remis à 0 "
             "aussi : l'année %2 semble déjà fermée ou l'année à fermer n'est pas la bonne.")
        .arg(check.periodsAfter)
        .arg(check.year)
        .arg(check.lastPeriodEnd);
}

QString yearClosingQuestion(const YearClosingCheck &check)
{
    QString question = u("Voulez-vous réellement fermer votre année ?\n\nAnnée à fermer : %1")
                           .arg(check.year);
    if (const QString warning = laterPayWarning(check); !warning.isEmpty())
        question += u("\n\n") + warning;
    return question;
}

QString yearClosedMessage(int year, const CumulativeCounts &counts)
{
    return u("Fermeture de l'année %1 terminée : %2 cumulatif(s) remis à 0 sauf les avances, "
             "%3 supprimé(s), %4 solde(s) de vacances des années précédentes augmenté(s) dans "
             "AVANTAGE.")
        .arg(year)
        .arg(counts.updated)
        .arg(counts.deleted)
        .arg(counts.balancesChanged);
}

CumulativeCounts closeYear(data::RecordWriter &writer, const QString &avantageFolder,
                           const StageHook &hook)
{
    QSqlDatabase db = writer.database();
    // The lock is held for the whole function, the leftover replay included.
    const data::OperationLock lock(db, data::operation::yearClosing());
    CumulativeCounts counts;
    replayLeftovers(db, avantageFolder, counts);

    data::Transaction tx(db);
    std::map<QString, double> balanceChanges;
    const QStringList advances = {u("AVANCE_H"), u("AVANCE_M"), u("AVANCE_C")};
    for (const QVariantMap &row : selectRows(db, u("SELECT * FROM CUMULE ORDER BY ID"))) {
        // Accrued minus paid vacation. Only a positive remainder counts, summed over the
        // employee's rows: 120 − 30 on one row adds 90, while a negative row subtracts nothing.
        const double unpaid = row.value(u("VAC_ACC_C")).toDouble() - row.value(u("VAC_PAYE_C")).toDouble();
        if (unpaid > 0)
            balanceChanges[row.value(u("EPNUM")).toString()] += unpaid;
        data::Record cumulative = writer.load(u("CUMULE"), row.value(u("ID")).toLongLong());
        // A row with no nonzero advance is deleted outright. Otherwise every amount column except
        // the three advances is set to 0.
        const bool withAdvances = std::any_of(advances.cbegin(), advances.cend(), [&](const QString &c) {
            return row.value(c).toDouble() != 0;
        });
        if (!withAdvances) {
            writer.remove(cumulative);
            ++counts.deleted;
            continue;
        }
        writer.edit(cumulative);
        for (const QString &c : cumulativeAmountColumns()) {
            if (!advances.contains(c))
                cumulative.setValue(c, 0.0);
        }
        writer.post(cumulative);
        ++counts.updated;
    }
    // Built from the totals of the whole loop, before the stage hook and the commit step.
    counts.balancesChanged = journalBalanceChanges(db, avantageFolder, balanceChanges);
    if (hook)
        hook("cumulatives");
    commitThenApplyBalances(tx, db, avantageFolder, hook, counts);
    return counts;
}

}  // namespace lumbra::pay
