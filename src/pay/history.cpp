/*
 * Supplies the pay history screen with its data: the AVANTAGE employees in name order, the names
 * of the supplementary revenues and deductions, the column lists of the pays and paid work grids,
 * and the queries for an employee's archived pays and paid work lines between two dates. The
 * queries are returned as text with bound values and are not run here.
 */
#include "pay/history.h"
#include "app/text.h"

#include "data/avantage/ava_table.h"
#include "data/avantage/other_slots.h"
#include "pay/pay_computation.h"
#include "pay/periods.h"

namespace lumbra::pay {

namespace {

// Only the table name is put into the text by arg; the employee and both dates are bound. Callers
// pass the fixed names PAYEE and TRAV_PAY. The dates are turned into text by periodDateText before
// they are compared with DATE_FIN, and rowid is selected ahead of every column.
HistoryQuery historyOf(const char *table, const QString &epnum, const QDate &from, const QDate &to)
{
    return {u("SELECT rowid, * FROM %1 WHERE EPNUM = ? AND DATE_FIN >= ? AND DATE_FIN <= ? "
              "ORDER BY DATE_FIN DESC")
                .arg(u(table)),
            {epnum, periodDateText(from), periodDateText(to)}};
}

}  // namespace

std::vector<EmployeeChoice> avantageEmployees(const QString &avantageFolder)
{
    // Opened read-only; the EPNOM order makes first/next walk the employees by name.
    auto t = avantage::AvaTable::open(avantageFolder, u("EMPLOY"), true);
    t->setOrder(u("EPNOM"));
    std::vector<EmployeeChoice> list;
    // first() returning false on an empty file leaves the list empty.
    for (bool more = t->first(); more; more = t->next()) {
        list.push_back({t->text(u("EPNUM")), t->text(u("EPNOM")), t->text(u("EPNOM2")),
                        t->text(u("EADR")), t->text(u("EPVIL")), t->text(u("ETEL")),
                        t->text(u("ENAS"))});
    }
    return list;
}

SupplementaryNames supplementaryNames(const QString &avantageFolder)
{
    // Revenues first, deductions second, each list being the captions of what readOtherRevenues or
    // readOtherDeductions returns.
    return {avantage::captions(avantage::readOtherRevenues(avantageFolder)),
            avantage::captions(avantage::readOtherDeductions(avantageFolder))};
}

HistoryQuery archivedPays(const QString &epnum, const QDate &from, const QDate &to)
{
    return historyOf("PAYEE", epnum, from, to);
}

HistoryQuery paidLines(const QString &epnum, const QDate &from, const QDate &to)
{
    return historyOf("TRAV_PAY", epnum, from, to);
}

QStringList archivedPayGridColumns()
{
    // The order is fixed: slots 1 to 10 of revenues and then deductions, then the named columns,
    // then the higher slots.
    QStringList c = {u("EPNUM"), u("CONTRAT"), u("DATE_FIN"), u("EPOUR_VAC")};
    for (int n = 1; n <= 10; ++n)
        c << u("AUTRD%1").arg(n);
    for (int n = 1; n <= 10; ++n)
        c << u("AUTD%1").arg(n);
    c << u("VACPAY") << u("VACACC") << u("GBRUTHOM") << u("GBRUTMAC") << u("GBRUTCON")
      << u("AVANCE_H") << u("AVANCE_M") << u("AVANCE_C") << u("VACPAY_P") << u("TPS") << u("TVQ")
      << u("NB_SEMAINE") << u("NB_HRE_CHO") << u("REMARQUE1") << u("REMARQUE2") << u("TRANS_PAIE")
      << u("IMPRIME") << u("CUM_AV_H") << u("CUM_AV_M") << u("CUM_AV_C") << u("CUM_VAC_AC");
    // Slots 11 up to kSlots come after every fixed column, revenues before deductions; when kSlots
    // is 10 or less these two loops add nothing.
    for (int n = 11; n <= kSlots; ++n)
        c << u("AUTRD%1").arg(n);
    for (int n = 11; n <= kSlots; ++n)
        c << u("AUTD%1").arg(n);
    return c;
}

QStringList paidLineGridColumns()
{
    return {u("EPNUM"),    u("DATE_FIN"), u("PROJET"),   u("CONTRAT"),  u("CODE_ACT"),   u("CLASSE"),
            u("QUANTITE"), u("TAUX"),     u("MONTANT"),  u("TYPE_ACT"), u("NO_FEUILLE"), u("CODEARB")};
}

QStringList paidLineCaptions()
{
    // Matches paidLineGridColumns index for index: twelve entries each, CODEARB being captioned
    // "Essence".
    return {u("No.emp"),   u("Date"), u("Projet"),  u("Contrat"),   u("Activité"),   u("Classe"),
            u("Quantité"), u("Taux"), u("Montant"), u("Type act."), u("No.feuille"), u("Essence")};
}

}  // namespace lumbra::pay
