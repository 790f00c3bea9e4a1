#include "app/money.h"

#include <charconv>
#include <cmath>

namespace lumbra::money {

namespace {

/// Nearest whole number, exact halves to the even one (not the current FPU mode:
/// a library may have changed it).
double nearestEven(double x)
{
    const double down = std::floor(x);
    const double diff = x - down;  // exact for the magnitudes amounts have
    if (diff < 0.5)
        return down;
    if (diff > 0.5)
        return down + 1.0;
    return std::fmod(down, 2.0) == 0.0 ? down : down + 1.0;
}

}  // namespace

double workLineCents(double value)
{
    return nearestEven(value * 100.0) / 100.0;
}

double twoDecimalRoundTrip(double value)
{
    if (!std::isfinite(value))
        return value;
    // to_chars with a precision gives what printf("%.2f") gives in the C locale.
    char text[400];
    const auto printed = std::to_chars(text, text + sizeof text, value,
                                       std::chars_format::fixed, 2);
    double back = 0.0;
    std::from_chars(text, printed.ptr, back);
    return back;
}

double currencyColumn(double value)
{
    if (!std::isfinite(value))
        return value;
    return nearestEven(value * 10000.0) / 10000.0;
}

double dropBelowCent(double value)
{
    return (value > -0.01 && value < 0.01) ? 0.0 : value;
}

}  // namespace lumbra::money
