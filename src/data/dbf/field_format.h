#pragma once

// Text forms of field values: numeric (N, F) text, dates and Julian days. Pure
// functions, no allocation on the reading side.

#include <bit>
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


/// text without its trailing spaces, eight bytes at a time: C fields are mostly blank.
inline std::string_view trimTrailingSpaces(std::string_view text)
{
    constexpr std::uint64_t kSpaces = 0x2020202020202020ull;
    for (std::uint64_t word; text.size() >= 8; text.remove_suffix(8)) {
        std::memcpy(&word, text.data() + text.size() - 8, 8);
        if (word != kSpaces) {
            if constexpr (std::endian::native == std::endian::little) {
                // The last byte is the highest: the blanks ending the word in one count.
                text.remove_suffix(static_cast<std::size_t>(std::countl_zero(word ^ kSpaces)) / 8);
                return text;
            }
            break;
        }
    }
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

namespace detail {

// True when the eight bytes are all ASCII digits.
inline bool allDigits(std::uint64_t chunk)
{
    constexpr std::uint64_t kHigh = 0xF0F0F0F0F0F0F0F0ull;
    constexpr std::uint64_t kDigitHigh = 0x3030303030303030ull;
    return (chunk & kHigh) == kDigitHigh
           && ((chunk + 0x0606060606060606ull) & kHigh) == kDigitHigh;
}

// Value of eight ASCII digits, the first in the lowest byte (as loaded on a
// little-endian machine): pairs, then fours, then the eight, in three multiplications.
inline std::uint64_t eightDigits(std::uint64_t chunk)
{
    chunk = (chunk & 0x0F0F0F0F0F0F0F0Full) * 2561 >> 8;
    chunk = (chunk & 0x00FF00FF00FF00FFull) * 6553601 >> 16;
    return (chunk & 0x0000FFFF0000FFFFull) * 42949672960001ull >> 32;
}

inline std::uint64_t loadLittleEndian(const char *p)
{
    std::uint64_t v = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&v, p, sizeof v);
    } else {
        for (int i = 7; i >= 0; --i)
            v = v << 8 | static_cast<unsigned char>(p[i]);
    }
    return v;
}

}  // namespace detail

/// Writes the "YYYY-MM-DD" of the eight bytes "YYYYMMDD" of a D field into iso; false,
/// iso untouched, unless they are a real calendar date (blank and zero dates included).
/// The scans' hot path: one check of the eight digits, no parsing into a Date.
inline bool isoFromDbfDate(const char *p, char iso[10])
{
    const std::uint64_t word = detail::loadLittleEndian(p);
    if (!detail::allDigits(word))
        return false;
    const int year = (p[0] - '0') * 1000 + (p[1] - '0') * 100 + (p[2] - '0') * 10 + (p[3] - '0');
    const int month = (p[4] - '0') * 10 + (p[5] - '0');
    const int day = (p[6] - '0') * 10 + (p[7] - '0');
    // Days 1 to 28 are in every month; the rest go through the full check.
    if (month < 1 || month > 12 || day < 1 || year < 1
        || (day > 28 && !isValidDate(Date {year, month, day})))
        return false;
    if constexpr (std::endian::native == std::endian::little) {
        // In two stores: a copy byte by byte, read back as a word, stalls the caller.
        const std::uint64_t head = (word & 0xFFFFFFFFull) | std::uint64_t('-') << 32
                                   | (word >> 32 & 0xFFFF) << 40 | std::uint64_t('-') << 56;
        const auto tail = static_cast<std::uint16_t>(word >> 48);
        std::memcpy(iso, &head, 8);
        std::memcpy(iso + 8, &tail, 2);
    } else {
        std::memcpy(iso, p, 4);
        iso[4] = '-';
        iso[5] = p[4];
        iso[6] = p[5];
        iso[7] = '-';
        iso[8] = p[6];
        iso[9] = p[7];
    }
    return true;
}

/// How one N/F field's text is read on a scan's fast path, worked out once per field.
/// Covers fields of 8 integer positions or more and at most 7 decimals; the fields it
/// cannot take (valid() false) and the values it declines go to readFoxProNumber.
class FoxProNumberReader {
public:
    FoxProNumberReader() = default;
    FoxProNumberReader(int width, int decimals)
    {
        if (decimals < 0 || decimals > 7 || width < 8)
            return;
        dec_ = static_cast<std::uint8_t>(decimals);
        const int intEnd = decimals > 0 ? width - decimals - 1 : width;
        if (intEnd < 8)
            return;
        intEnd_ = static_cast<std::uint16_t>(intEnd);
        width_ = static_cast<std::uint16_t>(width);
        for (int i = 0; i < decimals; ++i)
            pow10_ *= 10;
        scale_ = static_cast<double>(pow10_);
        // The bytes of the last eight that come before the decimals, made '0'.
        fracFill_ = decimals == 0 ? ~std::uint64_t(0)
                                  : (std::uint64_t(1) << (8 * (8 - decimals))) - 1;
    }
    bool valid() const { return intEnd_ != 0; }

    /// The value of text (width bytes), exactly as readFoxProNumber gives it; false for
    /// text it leaves to readFoxProNumber: blanks before the last eight integer
    /// positions, no integer digit, a sign elsewhere than before the digits, '*'…
    bool read(const char *text, double &out) const
    {
        for (std::size_t i = 0; i + 8 < intEnd_; ++i)
            if (text[i] != ' ')
                return false;
        std::uint64_t word = detail::loadLittleEndian(text + intEnd_ - 8);
        const std::uint64_t nonBlank = word ^ 0x2020202020202020ull;
        if (nonBlank == 0)
            return false;
        // Byte index of the first that is not blank, then the sign if it is one.
        unsigned first = static_cast<unsigned>(std::countr_zero(nonBlank)) / 8;
        const bool negative = static_cast<char>(word >> (8 * first)) == '-';
        first += negative ? 1 : 0;
        if (first >= 8)
            return false;
        const std::uint64_t before = first == 0 ? 0 : (std::uint64_t(1) << (8 * first)) - 1;
        word = (word & ~before) | (0x3030303030303030ull & before);
        std::uint64_t fracWord = detail::loadLittleEndian(text + width_ - 8);
        fracWord = (fracWord & ~fracFill_) | (0x3030303030303030ull & fracFill_);
        if (!detail::allDigits(word) || !detail::allDigits(fracWord)
            || (dec_ > 0 && text[intEnd_] != '.'))
            return false;
        // An exact integer divided once by an exact power of ten, as the general parser.
        const double v =
            static_cast<double>(detail::eightDigits(word) * pow10_ + detail::eightDigits(fracWord))
            / scale_;
        out = negative ? -v : v;
        return true;
    }

private:
    std::uint64_t pow10_ = 1;
    std::uint64_t fracFill_ = 0;
    double scale_ = 1;
    std::uint16_t intEnd_ = 0;
    std::uint16_t width_ = 0;
    std::uint8_t dec_ = 0;
};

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
