/*
 * Implements the pay row formulas over plain values: work line amounts and grosses, sales taxes,
 * the recomputation of revenues, deductions and vacation, the test of which slots that
 * recomputation writes, and the typed desired amounts and vacation payouts. recomputePayRow sets
 * the grosses and taxes once, then repeats revenuesAndVacationTurn until differ sees no change or
 * kMaxTurns turns have run, because percentage revenues read the vacation slot and vacation reads
 * them back. revenueOwner and deductionOwner restate which slots a turn writes, so a change to one
 * must be made to the other. Nothing here touches a database: callers load the values, call these
 * and store the result.
 */
#include "pay/pay_computation.h"

#include "app/money.h"

#include <cmath>

namespace lumbra::pay {

namespace {

// Revenue columns 1 to 10 are currency columns: they hold four decimals.
constexpr int kCurrencySlots = 10;
// Amounts closer than this are the same stored value; far below a cent, far above
// the last bits a repeated computation may move.
constexpr double kSamePrecision = 1e-6;
// The circle between percentage revenues and vacation shrinks by a factor of about
// POUR_REV × EPOURVAC each turn; a handful of turns settle it.
constexpr int kMaxTurns = 50;

// Slots run from 1 to kSlots; a posVac of 0 means no vacation slot and fails here. The revenue
// accessors do not check their index themselves.
bool validSlot(int k)
{
    return k >= 1 && k <= kSlots;
}

// With no vacation slot the percentage base simply leaves it out, as 0.
double vacationSlot(const PayRowValues &row, const PayContext &context)
{
    return validSlot(context.posVac) ? row.revenue(context.posVac) : 0.0;
}

/// Sum of the revenues that are subject and count for vacation, the vacation slot aside.
double vacationSubjectRevenues(const PayRowValues &row, const PayContext &context)
{
    // The vacation slot is skipped so that vacation is not counted in its own base.
    double v = 0;
    for (int k = 1; k <= kSlots; ++k) {
        if (context.vacationSubject(k) && k != context.posVac)
            v += row.revenue(k);
    }
    return v;
}

// A tax is written only when the employee has its flag; otherwise the row keeps whatever value it
// had before the call.
void salesTaxes(PayRowValues &row, const EmployeePay &employee, bool contractReplaces)
{
    const double base = salesTaxBase(row, contractReplaces);
    if (employee.tps)
        row.tps = tpsOn(base);
    if (employee.tvq)
        row.tvq = tvqOn(base);
}

/// Steps 4 to 11 of the recomputation, once.
void revenuesAndVacationTurn(PayRowValues &row, const Gross &gross, const EmployeePay &employee,
                             const PayContext &context, bool firstRow)
{
    const int pos = context.posVac;
    // v is taken from the row as the previous turn left it, so revenues written in this turn only
    // reach the base on the next turn.
    const double v = vacationSubjectRevenues(row, context);
    for (int k = 1; k <= kSlots; ++k) {
        // Fixed amounts go only on the employee's first row of the period. A zero fixed amount
        // leaves the slot as typed.
        if (firstRow) {
            if (employee.revenueApplies(k) && k != pos && employee.fixRev[k - 1] != 0)
                row.revenue(k) = employee.fixRev[k - 1];
            if (employee.deductionApplies(k) && employee.fixEmp[k - 1] != 0)
                row.deduction(k) = employee.fixEmp[k - 1];
        }
        const double pourRev = context.pourRev[k - 1];
        // The vacation slot never takes a percentage. When a slot has both a fixed amount and a
        // percentage, the percentage written here replaces the fixed amount written just above.
        if (employee.revenueApplies(k) && k != pos && pourRev != 0) {
            // The percentage is taken on the base less the percentage itself.
            const double b = row.avanceH + (gross.h + v) + vacationSlot(row, context);
            // Example: pourRev 0.1 and b 1000 give x = 100 and a revenue of 0.1 × 900 = 90.
            const double x = pourRev * b;
            row.revenue(k) = pourRev * (b - x);
        }
        const double prcEmp = employee.prcEmp[k - 1];
        // The deduction percentage is taken on all three sides with their advances. For example,
        // prcEmp 0.02 on g 2000 gives 40.
        if (employee.deductionApplies(k) && prcEmp != 0) {
            const double g = row.avanceH + (gross.h + v) + vacationSlot(row, context) + gross.c
                             + row.avanceC + gross.m + row.avanceM;
            row.deduction(k) = prcEmp * g;
        }
    }
    // The sum is taken again so that accrued vacation includes the percentage revenues just
    // written.
    const double v2 = vacationSubjectRevenues(row, context);
    // Example: epourvac 0.04, avanceH 0, gross.h 1000, v2 0 and no payouts give vacAcc 40.
    row.vacAcc = employee.epourvac * (row.avanceH + (gross.h + v2) + row.vacPay + row.vacPayP);
    if (validSlot(pos) && employee.revenueApplies(pos))
        row.revenue(pos) = row.vacAcc + row.vacPay + row.vacPayP;
    // Without the hours option, the insured hours always come from the employee's NB_HRS_ASS.
    if (!context.hoursOption)
        row.nbHreCho = employee.nbHrsAss;

    // Small values: below a cent is nothing.
    row.vacAcc = money::dropBelowCent(row.vacAcc);
    for (double &a : row.autrd)
        a = money::dropBelowCent(a);
    for (double &a : row.autd)
        a = money::dropBelowCent(a);
    // Under the hours option, revenue 9 takes the contract gross after the loop, replacing any
    // fixed or percentage amount set there.
    if (context.hoursOption && gross.c != 0)
        row.revenue(9) = gross.c;
    // As the currency columns store them, so that the next turn reads what is kept.
    for (int k = 1; k <= kCurrencySlots; ++k)
        row.revenue(k) = money::currencyColumn(row.revenue(k));
}

bool near(double a, double b)
{
    // The tolerance makes turns that move only the last bits count as unchanged, which ends the
    // loop in recomputePayRow.
    return std::fabs(a - b) <= kSamePrecision;
}

}  // namespace

double workLineAmount(double quantity, double rate)
{
    // Rounding: half to even to the cent, on the double product.
    return money::workLineCents(quantity * rate);
}

void addToGross(Gross &gross, const QString &typeAct, double montant, bool retarde)
{
    // The type test is exact and case-sensitive, so "h" or "H " adds to no side.
    if (retarde)
        return;
    if (typeAct == QLatin1String("H"))
        gross.h += montant;
    else if (typeAct == QLatin1String("M"))
        gross.m += montant;
    else if (typeAct == QLatin1String("C"))
        gross.c += montant;
}

double tpsOn(double amount)
{
    // Example: 100 gives 5.
    return amount * kTpsRate;
}

double tvqOn(double amount)
{
    // Example: 100 gives 100 × 1.05 × 0.095 = 9.975.
    return amount * kTvqOnTps * kTvqRate;
}

double salesTaxBase(const PayRowValues &row, bool contractReplaces)
{
    // Example: machine 500 and contract 300 give 300 when contractReplaces holds. With a contract
    // side of 0, the result is 500 either way.
    const double machine = row.gbrutMac + row.avanceM;
    const double contract = row.gbrutCon + row.avanceC;
    if (contractReplaces && contract != 0)
        return contract;
    return machine;
}

void updateAfterWorkLine(PayRowValues &row, const Gross &gross, const EmployeePay &employee,
                         const PayContext &context)
{
    row.gbrutHom = gross.h;
    row.gbrutMac = gross.m;
    row.gbrutCon = gross.c;
    // Taxes, vacation and hours are cleared first, so a tax flag turned off leaves 0 rather than
    // an older value. Vacation here uses only the worker gross and its advance, and the slot gets
    // accrued plus VACPAY_P, without VACPAY.
    row.tps = 0;
    row.tvq = 0;
    row.vacAcc = 0;
    row.nbHreCho = 0;
    salesTaxes(row, employee, true);
    const double accrued = employee.epourvac * (gross.h + row.avanceH);
    row.vacAcc = accrued;
    if (validSlot(context.posVac) && employee.revenueApplies(context.posVac))
        row.revenue(context.posVac) = row.vacPayP + accrued;
    row.nbHreCho = employee.nbHrsAss;
}

void recomputePayRow(PayRowValues &row, const Gross &gross, const EmployeePay &employee,
                     const PayContext &context, bool firstRow)
{
    row.gbrutHom = gross.h;
    row.gbrutMac = gross.m;
    row.gbrutCon = gross.c;
    // The contract side replaces the machine side, unless the hours option is set.
    salesTaxes(row, employee, !context.hoursOption);
    // After kMaxTurns without settling, the row keeps the values of the last turn.
    for (int turn = 0; turn < kMaxTurns; ++turn) {
        // The row is copied so that the turn's result can be compared with what it started from.
        const PayRowValues before = row;
        revenuesAndVacationTurn(row, gross, employee, context, firstRow);
        if (!differ(before, row))
            break;
    }
}

// Mirrors what recomputePayRow writes: keep the two in step.
Owner revenueOwner(int k, const EmployeePay &employee, const PayContext &context, bool firstRow,
                   const Gross &gross)
{
    if (!validSlot(k))
        return Owner::None;
    if (k == context.posVac)
        return Owner::Vacation;
    if (context.hoursOption && k == 9 && gross.c != 0)
        return Owner::ContractHours;
    // Percentage is tested before Fixed because the turn writes the fixed amount first and the
    // percentage then replaces it.
    if (employee.revenueApplies(k) && context.pourRev[k - 1] != 0)
        return Owner::Percentage;
    if (firstRow && employee.revenueApplies(k) && employee.fixRev[k - 1] != 0)
        return Owner::Fixed;
    return Owner::None;
}

Owner deductionOwner(int k, const EmployeePay &employee, bool firstRow)
{
    if (!validSlot(k))
        return Owner::None;
    // Same order as the turn: a percentage deduction replaces a fixed one on the first row.
    if (employee.deductionApplies(k) && employee.prcEmp[k - 1] != 0)
        return Owner::Percentage;
    if (firstRow && employee.deductionApplies(k) && employee.fixEmp[k - 1] != 0)
        return Owner::Fixed;
    return Owner::None;
}

bool differ(const PayRowValues &a, const PayRowValues &b)
{
    // The turn does not write the grosses, advances, payouts or CUM_VAC_AC, so only the values it
    // does write can make a difference here.
    const double pa[] = {a.gbrutHom, a.gbrutMac, a.gbrutCon, a.avanceH, a.avanceM, a.avanceC,
                         a.tps,      a.tvq,      a.vacAcc,   a.vacPay,  a.vacPayP, a.nbHreCho,
                         a.cumVacAc};
    const double pb[] = {b.gbrutHom, b.gbrutMac, b.gbrutCon, b.avanceH, b.avanceM, b.avanceC,
                         b.tps,      b.tvq,      b.vacAcc,   b.vacPay,  b.vacPayP, b.nbHreCho,
                         b.cumVacAc};
    for (size_t i = 0; i < std::size(pa); ++i) {
        if (!near(pa[i], pb[i]))
            return true;
    }
    // Every slot is compared, including slots above kCurrencySlots.
    for (int k = 0; k < kSlots; ++k) {
        if (!near(a.autrd[k], b.autrd[k]) || !near(a.autd[k], b.autd[k]))
            return true;
    }
    return false;
}

void applyDesiredAmount(PayRowValues &row, DesiredFor side, double desired)
{
    switch (side) {
    case DesiredFor::Worker:
        // Example: desired 800 on a gross of 650 gives an advance of 150. A desired amount below
        // the gross gives a negative advance.
        row.avanceH = desired - row.gbrutHom;
        break;
    case DesiredFor::Machine:
        row.avanceM = desired - row.gbrutMac;
        break;
    case DesiredFor::Contractor:
        row.avanceC = desired - row.gbrutCon;
        break;
    }
}

bool applyVacationPayout(PayRowValues &row, const EmployeePay &employee,
                         const PayContext &context, Payout which, double amount)
{
    // Example: a current-year amount of 500 with cumVacAc 300 stores 300 and returns true. A
    // negative amount is never capped.
    const double cap = which == Payout::CurrentYear ? row.cumVacAc : employee.vacAccPr;
    const bool capped = amount > cap;
    if (capped)
        amount = cap;
    (which == Payout::CurrentYear ? row.vacPay : row.vacPayP) = amount;
    // When revenue applies to the vacation slot, the slot holds accrued vacation plus both
    // payouts; otherwise it holds the payouts alone. With no vacation slot, only the payout field
    // changes.
    if (validSlot(context.posVac)) {
        if (employee.revenueApplies(context.posVac))
            row.revenue(context.posVac) = row.vacPay + row.vacAcc + row.vacPayP;
        else
            row.revenue(context.posVac) = row.vacPayP + row.vacPay;
    }
    return capped;
}

}  // namespace lumbra::pay
