/*
 * Moves the pay computation's values between the pay database and its structs: an employee's
 * Emp_pay row into EmployeePay, a contract's work lines of the period into Gross, and SDERP
 * columns into and out of PayRowValues. A pay row is read with payRowValues, recomputed elsewhere,
 * then written back with setPayRowValues, which sets only the columns that changed so that an
 * unchanged row can be left unwritten. Both directions use the same kFields table and slot-column
 * names, and every contract comparison uses the expression from contractMatch.
 */
#include "pay/pay_store.h"
#include "app/text.h"

#include "data/sql_dialect.h"
#include "pay/pay_sql.h"

#include <cmath>

namespace lumbra::pay {

namespace {

// The columns of PayRowValues and their SDERP names, slots aside.
struct Field {
    const char *column;
    double PayRowValues::*member;
};
// Shared by payRowValues and setPayRowValues, so a pair added here is both read and written; the
// AUTRD and AUTD slot columns are handled in the loops instead.
const Field kFields[] = {
    {"GBRUTHOM", &PayRowValues::gbrutHom}, {"GBRUTMAC", &PayRowValues::gbrutMac},
    {"GBRUTCON", &PayRowValues::gbrutCon}, {"AVANCE_H", &PayRowValues::avanceH},
    {"AVANCE_M", &PayRowValues::avanceM},  {"AVANCE_C", &PayRowValues::avanceC},
    {"TPS", &PayRowValues::tps},           {"TVQ", &PayRowValues::tvq},
    {"VACACC", &PayRowValues::vacAcc},     {"VACPAY", &PayRowValues::vacPay},
    {"VACPAY_P", &PayRowValues::vacPayP},  {"NB_HRE_CHO", &PayRowValues::nbHreCho},
    {"CUM_VAC_AC", &PayRowValues::cumVacAc},
};

// Same stored value: far below a cent, above what a repeated computation moves.
bool same(const QVariant &stored, double value)
{
    // A null or invalid stored value never counts as the same, so an empty column is always set.
    // Example: stored 12.3400004 against 12.34 differs by 4e-7, at most 1e-6, so it is the same.
    return !stored.isNull() && stored.isValid() && std::fabs(stored.toDouble() - value) <= 1e-6;
}

bool setIfChanged(data::Record &row, const QString &column, double value)
{
    if (!row.isNew() && same(row.value(column), value))
        return false;
    // On a new record, a column the record does not yet contain is always set; only one it already
    // holds with an equal value is skipped.
    if (row.isNew() && row.contains(column) && same(row.value(column), value))
        return false;
    row.setValue(column, value);
    return true;
}

}  // namespace

QString revenueColumn(int k)
{
    return QStringLiteral("AUTRD%1").arg(k);
}

QString deductionColumn(int k)
{
    return QStringLiteral("AUTD%1").arg(k);
}

std::optional<EmployeePay> loadEmployeePay(QSqlDatabase db, const QString &epnum)
{
    QString sql = u("SELECT EPNUM, EPOURVAC, TAUX, TPS, TVQ, NB_HRS_ASS, VAC_ACC_PR, EFLAGREV, "
                    "EFLAGDED");
    // Three columns per slot, appended in slot order after the nine fixed columns.
    for (int k = 1; k <= kSlots; ++k)
        sql += QStringLiteral(", EFIXREV%1, EFIXEMP%1, EPRCEMP%1").arg(k);
    // Several Emp_pay rows for one EPNUM: the earliest by rowid is the one read.
    sql += u(" FROM Emp_pay WHERE EPNUM = ? ORDER BY rowid LIMIT 1");
    data::CachedStatement q(db, sql, {epnum});
    // The work rules turn this empty result into a default EmployeePay.
    if (!q.next())
        return std::nullopt;
    EmployeePay e;
    e.epnum = q.value(0).toString();
    e.epourvac = q.value(1).toDouble();
    e.taux = q.value(2).toDouble();
    e.tps = q.value(3).toBool();
    e.tvq = q.value(4).toBool();
    e.nbHrsAss = q.value(5).toDouble();
    e.vacAccPr = q.value(6).toDouble();
    e.flagRev = q.value(7).toString();
    e.flagDed = q.value(8).toString();
    for (int k = 1; k <= kSlots; ++k) {
        // Slot k starts at column 9 + 3(k−1): slot 1 reads 9, 10, 11; slot 2 reads 12, 13, 14.
        const int at = 9 + 3 * (k - 1);
        e.fixRev[k - 1] = q.value(at).toDouble();
        e.fixEmp[k - 1] = q.value(at + 1).toDouble();
        e.prcEmp[k - 1] = q.value(at + 2).toDouble();
    }
    return e;
}

QString contractMatch(const QSqlDatabase &db)
{
    // An empty contract matches the rows without one; the contract itself compares
    // with its case, as it always has.
    return db::caseExact(u("COALESCE(CONTRAT, '')"), db::engineOf(db));
}

Gross grossOfContract(QSqlDatabase db, const QString &epnum, const QString &periodEnd,
                      const QString &contract)
{
    Gross gross;
    data::CachedStatement q(db,
                            u("SELECT TYPE_ACT, MONTANT, RETARDE FROM Tra_real "
                              "WHERE EPNUM = ? AND DATE_FIN = ? AND %1 = ? ORDER BY rowid")
                                .arg(contractMatch(db)),
                            {epnum, periodEnd, contract});
    // Each line adds its amount to the gross by its type and its late flag, in rowid order.
    while (q.next())
        addToGross(gross, q.value(0).toString(), q.value(1).toDouble(), q.value(2).toBool());
    return gross;
}

qint64 findPayRow(QSqlDatabase db, const QString &epnum, const QString &periodEnd,
                  const QString &contract)
{
    // With several matching rows the lowest ID is used; no row gives an invalid value, which
    // converts to 0.
    return firstValue(db,
                      u("SELECT ID FROM SDERP WHERE EPNUM = ? AND DATE_FIN = ? "
                        "AND %1 = ? ORDER BY ID LIMIT 1")
                          .arg(contractMatch(db)),
                      {epnum, periodEnd, contract})
        .toLongLong();
}

qint64 firstPayRow(QSqlDatabase db, const QString &epnum, const QString &periodEnd)
{
    // MIN over no rows is NULL, which converts to the 0 that means none.
    return firstValue(db, u("SELECT MIN(ID) FROM SDERP WHERE EPNUM = ? AND DATE_FIN = ?"),
                      {epnum, periodEnd})
        .toLongLong();
}

PayRowValues payRowValues(const data::Record &row)
{
    PayRowValues v;
    for (const Field &f : kFields)
        v.*f.member = row.number(u(f.column));
    for (int k = 1; k <= kSlots; ++k) {
        v.revenue(k) = row.number(revenueColumn(k));
        v.deduction(k) = row.number(deductionColumn(k));
    }
    return v;
}

bool setPayRowValues(data::Record &row, const PayRowValues &values)
{
    bool any = false;
    // The call comes before `|| any` so that each column is compared and set; with the operands
    // swapped, every column after the first change would be skipped.
    for (const Field &f : kFields)
        any = setIfChanged(row, u(f.column), values.*f.member) || any;
    for (int k = 1; k <= kSlots; ++k) {
        any = setIfChanged(row, revenueColumn(k), values.revenue(k)) || any;
        any = setIfChanged(row, deductionColumn(k), values.autd[k - 1]) || any;
    }
    return any;
}

}  // namespace lumbra::pay
