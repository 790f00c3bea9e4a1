#pragma once

// Text forms of field values: numeric (N, F) text, dates and Julian days. Pure
// functions, no allocation on the reading side.

#include <cstdint>
#include <cstring>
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
inline std::optional<double> parseFoxProNumber(std::string_view text, int decimals);

/// The same, the value in out: no std::optional returned through memory on the hot
/// path (it costs a stalled load on every call that is not inlined).
bool readFoxProNumber(std::string_view text, int decimals, double &out);

inline std::optional<double> parseFoxProNumber(std::string_view text, int decimals)
{
    double v = 0;
    if (!readFoxProNumber(text, decimals, v))
        return std::nullopt;
    return v;
}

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

/// Writes the "YYYY-MM-DD" of the eight bytes "YYYYMMDD" of a D field into iso; false,
/// iso untouched, unless they are a real calendar date (blank and zero dates included).
/// The scans' hot path: one check of the eight digits, no parsing into a Date.
bool isoFromDbfDate(const char *yyyymmdd, char iso[10]);

/// text without its trailing spaces, eight bytes at a time: C fields are mostly blank.
inline std::string_view trimTrailingSpaces(std::string_view text)
{
    constexpr std::uint64_t kSpaces = 0x2020202020202020ull;
    for (std::uint64_t word; text.size() >= 8; text.remove_suffix(8)) {
        std::memcpy(&word, text.data() + text.size() - 8, 8);
        if (word != kSpaces)
            break;
    }
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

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
