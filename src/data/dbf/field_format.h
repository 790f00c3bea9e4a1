#pragma once

// Text forms of field values: numeric (N, F) text, dates and Julian days. Pure
// functions, no allocation on the reading side.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumbra::dbf {

/// Parses N/F field text (spaces around, optional sign, optional decimals). Blank text
/// gives 0 and sets blank. Returns nullopt for anything else ("****", "1 2"…).
std::optional<double> parseNumericText(std::string_view text, bool *blank = nullptr);

/// Reads an N/F field written the way FoxPro writes it: right-aligned, an optional '-',
/// at most 8 integer digits, and when decimals > 0 (at most 8) a point followed by
/// exactly that many digits; fields of 8 bytes or more. Returns nullopt for any other
/// text (blank included): parseNumericText then reads it. When it returns a value, it
/// is the one parseNumericText gives. The scans' hot path: eight digits at a time.
std::optional<double> parseFoxProNumber(std::string_view text, int decimals);

/// Writes value as the text of an N/F field of length width with the given decimals:
/// rounded half away from zero on its 15 significant digits (what FoxPro shows and
/// stores), right-aligned. Returns false when the value does not fit (never "****", never
/// a cut number) or is not finite; out then holds nothing useful.
bool formatNumericText(double value, int width, int decimals, std::string &out);

/// Same for an integer value (exact, no rounding).
bool formatIntegerText(std::int64_t value, int width, int decimals, std::string &out);

/// A calendar date.
struct Date {
    int year = 0;
    int month = 0;
    int day = 0;
};

/// True for a real calendar date between years 1 and 9999.
bool isValidDate(const Date &d);
/// Julian day number (2000-01-01 = 2451545).
std::int64_t julianDay(const Date &d);
/// Calendar date of a Julian day number.
Date dateFromJulianDay(std::int64_t jd);

/// Reads "YYYY-MM-DD", "YYYY/MM/DD" or "YYYYMMDD"; nullopt when malformed or not a date.
std::optional<Date> parseDateText(std::string_view text);
/// "YYYY-MM-DD".
std::string formatDate(const Date &d);

/// A date and a time of day in milliseconds.
struct DateTime {
    Date date;
    std::int64_t milliseconds = 0;
};

/// Reads "YYYY-MM-DD[ T]HH:MM[:SS[.mmm]]" (also with '/' or no separators in the date, and
/// a date alone); nullopt when malformed.
std::optional<DateTime> parseDateTimeText(std::string_view text);
/// "YYYY-MM-DD HH:MM:SS", with ".mmm" when the milliseconds are not zero.
std::string formatDateTime(const DateTime &dt);

}  // namespace lumbra::dbf
