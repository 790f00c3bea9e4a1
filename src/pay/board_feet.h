#pragma once

#include <QString>

#include <array>

namespace lumbra::pay {

/// The log rule a board-feet sheet is priced with.
enum class LogRule { Roy, International };

/// "R" gives Roy; any other letter the International rule, as the sheet screen's
/// "Table" buttons store it.
LogRule logRuleOfLetter(const QString &letter);
/// "R" or "I".
QString logRuleLetter(LogRule rule);

/// Log lengths of a board-feet sheet, in feet (the rows of its grid).
inline constexpr std::array<int, 5> kLogLengths = {8, 10, 12, 14, 16};
/// Column suffixes of `TIGE_`l`_`s: 6 to 17 hold their own diameter, 18 holds
/// 5 inches and 19 weighs nothing.
inline constexpr int kFirstLogSuffix = 6;
inline constexpr int kLastLogSuffix = 19;

/// Board feet of one log of lengthFeet (8, 10 … 16) and diameterInches (5 … 17)
/// under rule; 0 outside the table.
int boardFeet(LogRule rule, int lengthFeet, int diameterInches);
/// Diameter in inches that column suffix holds: 18 → 5, 6 … 17 → itself, else 0.
int diameterOfSuffix(int suffix);
/// Board feet of one log counted in column `TIGE_`length`_`suffix (0 for suffix 19).
int boardFeetOfColumn(LogRule rule, int lengthFeet, int suffix);
/// "TIGE_16_17".
QString logColumn(int lengthFeet, int suffix);

}  // namespace lumbra::pay
