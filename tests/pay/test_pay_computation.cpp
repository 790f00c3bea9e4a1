// The formulas of a pay row, on plain values: tables of cases, and one row worked
// by hand.

#include "pay/pay_computation.h"

#include <gtest/gtest.h>

#include <cmath>

namespace lumbra::pay {
namespace {

/// An amount to the cent, for comparing computed doubles with written figures.
double cents(double v)
{
    return std::round(v * 100.0) / 100.0;
}

EmployeePay employee(const char *flagRev = "NNNNNNNNNNNNNNNNNNNN",
                     const char *flagDed = "NNNNNNNNNNNNNNNNNNNN")
{
    EmployeePay e;
    e.epnum = QStringLiteral("1001");
    e.flagRev = QString::fromLatin1(flagRev);
    e.flagDed = QString::fromLatin1(flagDed);
    e.nbHrsAss = 40;
    return e;
}

TEST(WorkLineAmount, HalvesGoToTheEvenCent)
{
    struct Case {
        const char *name;
        double quantity, rate, expected;
    } cases[] = {
        {"plain", 12.5, 3.5, 43.75},
        {"half down to even", 0.5, 0.25, 0.12},   // 0.125
        {"half up to even", 1.5, 0.25, 0.38},     // 0.375
        {"negative half", -0.5, 0.25, -0.12},     // -0.125
        {"zero", 0, 18.5, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(workLineAmount(c.quantity, c.rate), c.expected);
    }
}

TEST(Gross, PostponedLinesAndOtherTypesCountInNone)
{
    Gross g;
    addToGross(g, QStringLiteral("H"), 100, false);
    addToGross(g, QStringLiteral("H"), 50, true);  // postponed
    addToGross(g, QStringLiteral("M"), 30, false);
    addToGross(g, QStringLiteral("C"), 20, false);
    addToGross(g, QStringLiteral("A"), 999, false);
    EXPECT_EQ(g.h, 100);
    EXPECT_EQ(g.m, 30);
    EXPECT_EQ(g.c, 20);
}

TEST(SalesTaxes, RatesAndBases)
{
    EXPECT_EQ(cents(tvqOn(1000)), 99.75);
    EXPECT_EQ(tpsOn(1000), 50);

    struct Case {
        const char *name;
        double m, avanceM, c, avanceC;
        bool contractReplaces;
        double expected;
    } cases[] = {
        {"machine only", 800, 200, 0, 0, true, 1000},
        {"contract replaces machine", 800, 0, 300, 0, true, 300},
        {"hours option keeps machine", 800, 0, 300, 0, false, 800},
        {"contract cancelled by its advance", 800, 0, 300, -300, true, 800},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PayRowValues row;
        row.gbrutMac = c.m;
        row.avanceM = c.avanceM;
        row.gbrutCon = c.c;
        row.avanceC = c.avanceC;
        EXPECT_EQ(salesTaxBase(row, c.contractReplaces), c.expected);
    }
}

TEST(Recompute, TaxesOfAnEmployeeWithBothSides)
{
    EmployeePay e = employee();
    e.tps = true;
    e.tvq = true;
    PayContext context;
    PayRowValues row;
    recomputePayRow(row, {0, 1000, 400}, e, context, true);
    EXPECT_EQ(row.tps, 20);  // contract side only: 400 × 0.05
    EXPECT_EQ(cents(row.tvq), 39.9);

    context.hoursOption = true;
    recomputePayRow(row, {0, 1000, 400}, e, context, true);
    EXPECT_EQ(row.tps, 50);  // the hours option keeps the machine side
    EXPECT_EQ(cents(row.tvq), 99.75);
    EXPECT_EQ(row.revenue(9), 400);  // and carries the contract gross in revenue 9
}

TEST(Recompute, PercentageRevenueIsTakenOnTheBaseLessItself)
{
    PayContext context;
    context.pourRev[1] = 0.04;
    PayRowValues row;
    recomputePayRow(row, {1000, 0, 0}, employee("NONNNNNNNNNNNNNNNNNN"), context, true);
    EXPECT_EQ(cents(row.revenue(2)), 38.40);  // 0.04 × (1000 − 40)
}

TEST(Recompute, FixedAmountsGoOnTheFirstRowOnly)
{
    EmployeePay e = employee("NONNNNNNNNNNNNNNNNNN", "NNNONNNNNNNNNNNNNNNN");
    e.fixRev[1] = 25;
    e.fixEmp[3] = 7.25;
    PayContext context;
    PayRowValues first;
    recomputePayRow(first, {100, 0, 0}, e, context, true);
    EXPECT_EQ(first.revenue(2), 25);
    EXPECT_EQ(first.autd[3], 7.25);

    PayRowValues other;
    other.revenue(2) = 3;  // typed by the clerk: left as it is
    recomputePayRow(other, {100, 0, 0}, e, context, false);
    EXPECT_EQ(other.revenue(2), 3);
    EXPECT_EQ(other.autd[3], 0);
}

TEST(Recompute, SmallValuesBecomeZero)
{
    PayContext context;
    EmployeePay e = employee();
    struct Case {
        const char *name;
        double epourvac, h, avanceH, expected;
    } cases[] = {
        {"0.004 is nothing", 0.0001, 40, 0, 0},
        {"-0.01 stays", 0.01, 0, -1, -0.01},
        {"0.01 stays", 0.01, 1, 0, 0.01},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        e.epourvac = c.epourvac;
        PayRowValues row;
        row.avanceH = c.avanceH;
        recomputePayRow(row, {c.h, 0, 0}, e, context, true);
        EXPECT_EQ(row.vacAcc, c.expected);
    }
}

// The percentage revenue reads the vacation slot, and the vacation reads the
// revenues that count for vacation: one recomputation settles both, and running it
// again on its result changes nothing.
TEST(Recompute, TheCircleOfRevenueAndVacationSettlesInOneRun)
{
    PayContext context;
    context.posVac = 4;
    context.pourRev[1] = 0.04;
    context.vacation[1] = true;  // revenue 2 is subject and counts for vacation
    EmployeePay e = employee("NONONNNNNNNNNNNNNNNN");
    e.epourvac = 0.04;
    PayRowValues row;
    recomputePayRow(row, {1000, 0, 0}, e, context, true);
    const PayRowValues once = row;
    recomputePayRow(row, {1000, 0, 0}, e, context, true);
    EXPECT_FALSE(differ(once, row));
    // Fixed point, to the four decimals revenue columns keep: the base holds the
    // revenue itself and the vacation slot, r = 0.04 × 0.96 × (1000 + r + a), and
    // the vacation holds the revenue, a = 0.04 × (1000 + r).
    const double r = once.revenue(2);
    const double a = once.revenue(4);
    EXPECT_NEAR(r, 0.0384 * (1000 + r + a), 1e-4);
    EXPECT_NEAR(a, 0.04 * (1000 + r), 1e-4);
}

TEST(DesiredAmount, AdvanceMakesThePay)
{
    PayRowValues row;
    row.gbrutHom = 650;
    row.gbrutMac = 100;
    row.gbrutCon = 0;
    applyDesiredAmount(row, DesiredFor::Worker, 500);
    applyDesiredAmount(row, DesiredFor::Machine, 300);
    applyDesiredAmount(row, DesiredFor::Contractor, 50);
    EXPECT_EQ(row.avanceH, -150);  // a recovery
    EXPECT_EQ(row.avanceM, 200);
    EXPECT_EQ(row.avanceC, 50);
}

TEST(VacationPayout, CappedAtTheBalance)
{
    PayContext context;
    context.posVac = 4;
    EmployeePay e = employee("NNNONNNNNNNNNNNNNNNN");
    e.vacAccPr = 80;
    struct Case {
        const char *name;
        Payout which;
        double typed, expectedPay, expectedSlot;
        bool capped;
    } cases[] = {
        {"current within the balance", Payout::CurrentYear, 100, 100, 110, false},
        {"current over the balance", Payout::CurrentYear, 500, 300, 310, true},
        {"previous over the balance", Payout::PreviousYear, 90, 80, 90, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PayRowValues row;
        row.cumVacAc = 300;
        row.vacAcc = 10;
        EXPECT_EQ(applyVacationPayout(row, e, context, c.which, c.typed), c.capped);
        EXPECT_EQ(c.which == Payout::CurrentYear ? row.vacPay : row.vacPayP, c.expectedPay);
        EXPECT_EQ(row.revenue(4), c.expectedSlot);  // payout + accrued
    }
}

// One employee: two worker lines and one machine line on a contract, revenue 2 at
// 4 % of the base, deduction 2 fixed at 7.25, vacation at 4 % in revenue 4, TPS.
TEST(PayRow, WorkedByHand)
{
    PayContext context;
    context.posVac = 4;
    context.pourRev[1] = 0.04;
    EmployeePay e = employee("NONONNNNNNNNNNNNNNNN", "NONNNNNNNNNNNNNNNNNN");
    e.epourvac = 0.04;
    e.tps = true;
    e.fixEmp[1] = 7.25;

    // Lines: 8 h × 18.50 = 148.00 H; 2.5 h × 20.80 = 52.00 H; 5 h × 30.50 = 152.50 M.
    Gross gross;
    addToGross(gross, QStringLiteral("H"), workLineAmount(8, 18.5), false);
    addToGross(gross, QStringLiteral("H"), workLineAmount(2.5, 20.8), false);
    addToGross(gross, QStringLiteral("M"), workLineAmount(5, 30.5), false);
    ASSERT_EQ(gross.h, 200);
    ASSERT_EQ(gross.m, 152.5);

    PayRowValues row;
    // Algorithm 1: grosses; TPS 152.50 × 0.05 = 7.625; vacation 0.04 × 200 = 8 in
    // VACACC and in revenue 4.
    updateAfterWorkLine(row, gross, e, context);
    EXPECT_EQ(row.tps, 7.625);
    EXPECT_EQ(row.vacAcc, 8);
    EXPECT_EQ(row.revenue(4), 8);
    EXPECT_EQ(row.nbHreCho, 40);

    // SderpMaj: revenue 2 on B = 200 + 8 (the vacation slot) = 208: X = 8.32,
    // 0.04 × (208 − 8.32) = 7.9872; deduction 2 = 7.25 (first row); revenue 2 does not
    // count for vacation, so VACACC stays 0.04 × 200 = 8 and revenue 4 = 8.
    recomputePayRow(row, gross, e, context, true);
    EXPECT_EQ(row.gbrutHom, 200);
    EXPECT_EQ(row.gbrutMac, 152.5);
    EXPECT_EQ(row.tps, 7.625);
    EXPECT_EQ(row.tvq, 0);
    EXPECT_DOUBLE_EQ(row.revenue(2), 7.9872);
    EXPECT_EQ(row.autd[1], 7.25);
    EXPECT_EQ(row.vacAcc, 8);
    EXPECT_EQ(row.revenue(4), 8);
}

}  // namespace
}  // namespace lumbra::pay
