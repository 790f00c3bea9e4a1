#pragma once

namespace lumbra::money {

// The named roundings of amounts. Amounts are the doubles the databases store;
// each rounding the pay applies is one of these, called by name where it happens,
// so that no call site picks its own std::round. None depends on the process locale.

/// A work line's amount: the value times 100 brought to the nearest whole number,
/// halves going to the even one, then divided by 100 (0.125 gives 0.12, 0.375 gives
/// 0.38). The product by 100 is the double one, as the pay computes it.
double workLineCents(double value);

/// The round trip of apparent sheets: the value printed with two decimals, as C's
/// "%.2f" prints it (the correctly rounded decimal of the double itself, exact ties
/// going to the even digit), then read back. 2.675 gives 2.67: the double is below
/// the half. Unlike printf, never a comma whatever the desktop's language.
double twoDecimalRoundTrip(double value);

/// A currency column keeps four decimals: the value times 10 000 brought to the
/// nearest whole number, halves to the even one, as the fixed-point money type of
/// the original store converts a double.
double currencyColumn(double value);

/// The pay's small-value rule: an amount strictly between -0.01 and 0.01 becomes 0;
/// -0.01 and 0.01 themselves stay.
double dropBelowCent(double value);

}  // namespace lumbra::money
