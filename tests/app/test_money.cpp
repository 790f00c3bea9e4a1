/*
 * Checks the rounding helpers in `money`. `workLineCents` rounds to cents with ties going to the
 * even digit. `twoDecimalRoundTrip` matches C-locale printf, ties included. `currencyColumn` keeps
 * four decimals, and `dropBelowCent` zeroes anything under one cent. Each case works on the exact
 * binary value of the double, so decimal-looking halves that fall below the tie round down.
 */
#include "app/money.h"

#include "support/french_locale.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lumbra;

TEST(Money, WorkLineCentsHalvesGoToEven)
{
    // Quantity and rate are multiplied at run time, so the rounding sees the binary product. For
    // example, 0.5 × 0.25 = 0.125 exactly, which is 12.5 cents and goes to the even 12.
    struct Case {
        const char *name;
        double quantity;
        double rate;
        double expected;
    } cases[] = {
        {"exact", 12.5, 3.5, 43.75},
        {"half down to even", 0.5, 0.25, 0.12},   // 12.5 cents
        {"half up to even", 1.5, 0.25, 0.38},     // 37.5 cents
        {"negative half", -0.5, 0.25, -0.12},
        {"negative half up", -1.5, 0.25, -0.38},
        {"below half", 1.0, 0.1249, 0.12},
        {"above half", 1.0, 0.1251, 0.13},
        // 1.005 x 100 is 100.49999999999999 as a double: not a half, goes down.
        {"binary below the half", 1.0, 1.005, 1.0},
        {"large", 1000000.0, 12.345, 12345000.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(money::workLineCents(c.quantity * c.rate), c.expected);
    }
}

TEST(Money, TwoDecimalRoundTripIsPrintfInTheCLocale)
{
    struct Case {
        const char *name;
        double value;
        double expected;
    } cases[] = {
        // 2.675 is 2.67499999999999982236431605997495353221893310546875.
        {"decimal half below", 2.675, 2.67},
        // 1.125 is exact in binary: a true tie, to the even digit.
        {"exact tie to even down", 1.125, 1.12},
        {"exact tie to even up", 1.375, 1.38},
        {"exact tie negative", -0.125, -0.12},
        {"sheet amount", 12.3456 * 3.1, 38.27},
        {"whole", 808.0, 808.0},
        {"amount", 808.615, 808.62},  // 808.61500000000000909...
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(money::twoDecimalRoundTrip(c.value), c.expected);
    }
    // NaN passes through. It is checked with `isnan` because NaN never compares equal to itself.
    EXPECT_TRUE(std::isnan(money::twoDecimalRoundTrip(std::nan(""))));
}

// Regression: on a French desktop printf wrote "808,62" and reading it back gave 808.
TEST(Money, TwoDecimalRoundTripIgnoresTheFrenchLocale)
{
    LUMBRA_IN_FRENCH_LOCALE();
    EXPECT_EQ(money::twoDecimalRoundTrip(808.615), 808.62);
    // A negative whole value must also survive reading back under the French locale.
    EXPECT_EQ(money::twoDecimalRoundTrip(-16.0), -16.0);
}

TEST(Money, CurrencyColumnKeepsFourDecimals)
{
    struct Case {
        const char *name;
        double value;
        double expected;
    } cases[] = {
        {"rounds up", 12.345678, 12.3457},
        {"rounds down", 12.34561, 12.3456},
        {"kept", 12.3456, 12.3456},
        {"negative", -0.00006, -0.0001},
        // 0.03125 x 10 000 = 312.5 exactly: to the even 312.
        {"exact tie to even", 0.03125, 0.0312},
        {"exact tie to even up", 0.09375, 0.0938},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(money::currencyColumn(c.value), c.expected);
    }
}

TEST(Money, SmallValuesBecomeZero)
{
    struct Case {
        double value;
        double expected;
    } cases[] = {
        {0.004, 0.0}, {-0.004, 0.0}, {0.0099, 0.0}, {-0.01, -0.01}, {0.01, 0.01}, {12.5, 12.5},
    };
    // The cases show that only magnitudes strictly under one cent become zero: ±0.004 and 0.0099
    // drop, while ±0.01 is kept.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(money::dropBelowCent(c.value), c.expected);
    }
}
