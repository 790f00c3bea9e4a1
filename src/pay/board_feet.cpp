/*
 * Gives the board feet of one log by looking up a fixed 5×13 table for the chosen rule, with the
 * row taken from the length and the column from the diameter. Column suffixes of the TIGE_ grid
 * map to diameters, so a count in a grid cell can be priced.
 */
#include "pay/board_feet.h"

namespace lumbra::pay {

namespace {

// Board feet per log: rows 8, 10, 12, 14, 16 feet; columns 5 to 17 inches.
constexpr int kRoy[5][13] = {
    {6, 10, 14, 20, 26, 32, 40, 48, 58, 68, 78, 90, 102},
    {8, 13, 18, 25, 32, 41, 50, 61, 72, 85, 98, 113, 128},
    {10, 15, 22, 29, 38, 49, 60, 73, 86, 101, 118, 135, 154},
    {11, 18, 25, 34, 45, 57, 70, 85, 101, 118, 137, 158, 179},
    {13, 20, 29, 39, 51, 65, 80, 97, 115, 135, 157, 180, 205},
};

constexpr int kInternational[5][13] = {
    {5, 10, 10, 15, 20, 30, 35, 45, 55, 65, 75, 85, 95},
    {5, 10, 15, 20, 30, 35, 45, 55, 70, 80, 95, 110, 125},
    {10, 15, 20, 25, 35, 45, 55, 70, 85, 100, 115, 130, 150},
    {10, 15, 25, 35, 45, 55, 70, 85, 100, 115, 135, 155, 180},
    {10, 20, 30, 40, 50, 65, 80, 95, 115, 135, 160, 180, 205},
};

}  // namespace

LogRule logRuleOfLetter(const QString &letter)
{
    // The comparison is exact and case-sensitive, so "r" and an empty string both give
    // International.
    return letter == QLatin1String("R") ? LogRule::Roy : LogRule::International;
}

QString logRuleLetter(LogRule rule)
{
    return rule == LogRule::Roy ? QStringLiteral("R") : QStringLiteral("I");
}

int boardFeet(LogRule rule, int lengthFeet, int diameterInches)
{
    // Odd lengths are rejected as well, so 9 feet gives 0 rather than a neighbouring row.
    if (lengthFeet < 8 || lengthFeet > 16 || lengthFeet % 2 != 0 || diameterInches < 5
        || diameterInches > 17)
        return 0;
    // For example, 12 feet by 9 inches gives row 2 and column 4, which reads 38 under Roy.
    const int row = (lengthFeet - 8) / 2;
    const int column = diameterInches - 5;
    return rule == LogRule::Roy ? kRoy[row][column] : kInternational[row][column];
}

int diameterOfSuffix(int suffix)
{
    // Suffix 5 falls outside 6–17 and gives 0, so a 5-inch diameter is reachable only through
    // suffix 18.
    if (suffix == 18)
        return 5;
    if (suffix >= 6 && suffix <= 17)
        return suffix;
    return 0;
}

int boardFeetOfColumn(LogRule rule, int lengthFeet, int suffix)
{
    const int diameter = diameterOfSuffix(suffix);
    // A zero diameter returns 0 before the lookup, which is how suffix 19 weighs nothing.
    return diameter == 0 ? 0 : boardFeet(rule, lengthFeet, diameter);
}

QString logColumn(int lengthFeet, int suffix)
{
    // No range check is made; any numbers are formatted into the name.
    return QStringLiteral("TIGE_%1_%2").arg(lengthFeet).arg(suffix);
}

}  // namespace lumbra::pay
