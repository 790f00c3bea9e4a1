/*
 * Converts between the text DBF fields store and C++ values: right-aligned numeric text for N and
 * F fields, calendar dates via Julian day numbers, and "YYYY-MM-DD" dates and date-times with
 * milliseconds. Numbers have two readers: readFoxProNumber, a word-at-a-time path for fields at
 * least eight bytes wide with a fixed decimal count, which returns false rather than guess, and
 * parseNumericText for any trimmed text. Formatting rounds to 15 significant digits and returns
 * false when a value does not fit its width instead of cutting it. Dates are formatted by hand,
 * without snprintf.
 */
#include "data/dbf/field_format.h"

#include "data/dbf/byte_order.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace lumbra::dbf {

std::optional<double> parseNumericText(std::string_view text, bool *blank)
{
    // Leading and trailing blanks and NUL bytes are skipped; an all-blank field yields 0.0 with
    // *blank set, so callers can tell it from a stored zero.
    std::size_t b = 0;
    std::size_t e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\0'))
        ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\0'))
        --e;
    if (blank != nullptr)
        *blank = (b == e);
    if (b == e)
        return 0.0;
    const char *first = text.data() + b;
    const char *last = text.data() + e;
    // Fast path for what N fields hold ("-1234.56"): up to 15 digits are exact in an
    // int64, and one division by an exact power of ten rounds correctly.
    {
        static constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        const char *q = first;
        const bool neg = *q == '-';
        if (neg || *q == '+')
            ++q;
        // Integer digits, then the decimals after the point, in one running mantissa.
        std::int64_t mant = 0;
        const char *p = q;
        // Up to 15 digits, integer and decimal, build one int64. Example "-1234.56": mant 123456,
        // frac 2, result -123456 / 1e2. A 16th digit, trailing character or no digit leaves p
        // short of last or digits out of range, and the text falls through to from_chars.
        while (p < last && static_cast<unsigned>(*p - '0') < 10 && p - q < 16)
            mant = mant * 10 + (*p++ - '0');
        std::ptrdiff_t digits = p - q;
        std::ptrdiff_t frac = 0;
        if (p < last && *p == '.') {
            const char *f = ++p;
            while (p < last && static_cast<unsigned>(*p - '0') < 10 && digits + (p - f) < 16)
                mant = mant * 10 + (*p++ - '0');
            frac = p - f;
            digits += frac;
        }
        if (p == last && digits > 0 && digits <= 15) {
            const double v = static_cast<double>(mant) / kPow10[frac];
            return neg ? -v : v;
        }
    }
    if (*first == '+')
        ++first;
    // from_chars rejects a lone leading '.', which FoxPro writes for fractions ("  .50").
    char buf[64];
    // Example "-.5" is rebuilt as "-0.5" in buf; text too long for buf returns nullopt.
    if (first < last && (*first == '.' || (*first == '-' && first + 1 < last && first[1] == '.'))) {
        const std::size_t n = static_cast<std::size_t>(last - first);
        if (n + 1 >= sizeof buf)
            return std::nullopt;
        std::size_t k = 0;
        if (*first == '-')
            buf[k++] = '-', ++first;
        buf[k++] = '0';
        std::memcpy(buf + k, first, static_cast<std::size_t>(last - first));
        k += static_cast<std::size_t>(last - first);
        first = buf;
        last = buf + k;
    }
    double v = 0;
    // fixed format rejects exponents such as "1e5", and r.ptr != last rejects trailing characters.
    const auto r = std::from_chars(first, last, v, std::chars_format::fixed);
    if (r.ec != std::errc() || r.ptr != last)
        return std::nullopt;
    return v;
}

namespace {

using detail::allDigits;
using detail::eightDigits;
using detail::loadLittleEndian;

}  // namespace

bool readFoxProNumber(std::string_view text, int decimals, double &out)
{
    // Fields narrower than eight bytes, or with more than eight integer digits or
    // decimals, go to the general parser: the words below are loaded inside the field.
    static constexpr std::uint64_t kPow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000,
                                               10000000, 100000000};
    const std::size_t width = text.size();
    // kPow10 stops at 10^8, and each digit group is read as one eight-byte word, so the field must
    // be at least eight bytes wide.
    if (decimals < 0 || decimals > 8 || width < 8)
        return false;
    const auto dec = static_cast<std::size_t>(decimals);
    // A damaged header can declare as many decimals as the width: no room for the point.
    if (dec > 0 && dec + 1 > width)
        return false;
    const std::size_t intEnd = dec > 0 ? width - dec - 1 : width;
    const char *p = text.data();
    // intEnd >= 8 keeps the integer word p[intEnd-8, intEnd) inside the field; with decimals, the
    // byte before them must be the point.
    if (intEnd < 8 || (dec > 0 && p[intEnd] != '.'))
        return false;
    // First byte that is not a blank, eight at a time (no branch on the digit count).
    std::size_t intStart = 0;
    for (;;) {
        if (intStart + 8 > intEnd) {
            while (intStart < intEnd && p[intStart] == ' ')
                ++intStart;
            break;
        }
        // XOR with blanks zeroes each blank byte; in a little-endian load the lowest nonzero byte
        // is the first non-blank, so countr_zero / 8 is its index in the word.
        const std::uint64_t word = loadLittleEndian(p + intStart) ^ 0x2020202020202020ull;
        if (word != 0) {
            intStart += static_cast<std::size_t>(std::countr_zero(word)) / 8;
            break;
        }
        intStart += 8;
    }
    const bool negative = intStart < intEnd && p[intStart] == '-';
    if (negative)
        ++intStart;
    const std::size_t intDigits = intEnd - intStart;
    // Over eight integer digits do not fit one word, no digits at all (a blank field) is left to
    // the general parser, and past 15 digits the combined integer may not be exact in a double.
    if (intDigits > 8 || intDigits + dec == 0 || intDigits + dec > 15)
        return false;
    // Eight bytes ending where the digits end, the bytes before the digits made '0'.
    auto digitsEndingAt = [&](std::size_t end, std::size_t count, std::uint64_t &value) {
        if (count == 0) {
            value = 0;
            return true;
        }
        // Example "    1234.56" (width 11, dec 2): intEnd 8, intDigits 4; the word p[0, 8) gets
        // its four leading blanks, its low bytes, masked to '0', giving "00001234"; the fraction
        // word p[3, 11) keeps only its last two bytes, giving 56; result (1234·100 + 56) / 100.
        std::uint64_t word = loadLittleEndian(p + end - 8);
        const std::uint64_t before =
            count == 8 ? 0 : (std::uint64_t(1) << (8 * (8 - count))) - 1;
        word = (word & ~before) | (0x3030303030303030ull & before);
        if (!allDigits(word))
            return false;
        value = eightDigits(word);
        return true;
    };
    std::uint64_t whole = 0, fraction = 0;
    // Any word that allDigits rejects makes the whole read return false, leaving out untouched.
    if (!digitsEndingAt(intEnd, intDigits, whole) || !digitsEndingAt(width, dec, fraction))
        return false;
    // As parseNumericText: an exact integer divided once by an exact power of ten.
    const double v = static_cast<double>(whole * kPow10[dec] + fraction)
                     / static_cast<double>(kPow10[dec]);
    out = negative ? -v : v;
    return true;
}

namespace {

// Places digits (the integer digits, then the decimals) right-aligned into out.
bool layOut(bool negative, std::string_view intDigits, std::string_view fracDigits, int width,
            int decimals, std::string &out)
{
    std::size_t need = intDigits.size() + (negative ? 1 : 0);
    if (decimals > 0)
        need += 1 + static_cast<std::size_t>(decimals);
    // Too many characters for the width returns false; otherwise blanks pad the left to exactly
    // width.
    if (width <= 0 || need > static_cast<std::size_t>(width))
        return false;
    out.assign(static_cast<std::size_t>(width) - need, ' ');
    if (negative)
        out.push_back('-');
    out.append(intDigits);
    if (decimals > 0) {
        out.push_back('.');
        out.append(fracDigits);
    }
    return true;
}

}  // namespace

bool formatNumericText(double value, int width, int decimals, std::string &out)
{
    if (!std::isfinite(value) || decimals < 0 || decimals > 18)
        return false;
    const bool negative = value < 0;
    const double mag = std::fabs(value);
    // 15 significant digits, as FoxPro keeps them: 12.345 stays 12.345 and rounds to 12.35.
    char sci[40];
    // Precision 14 in scientific form gives 15 significant digits, copied into digits without the
    // point.
    const auto r = std::to_chars(sci, sci + sizeof sci, mag, std::chars_format::scientific, 14);
    if (r.ec != std::errc())
        return false;
    *r.ptr = '\0';
    // sci = "d.dddddddddddddde±XX"
    char digits[16];
    digits[0] = sci[0];
    std::memcpy(digits + 1, sci + 2, 14);
    const char *e = std::strchr(sci, 'e') + 1;
    int exponent = 0;
    std::from_chars(e + (*e == '+' ? 1 : 0), r.ptr, exponent);
    if (mag == 0)
        exponent = 0;
    // Value = 0.digits × 10^(exponent + 1). Keep exponent + 1 + decimals digits.
    const int pointPos = exponent + 1;  // digits before the decimal point
    // keep is how many digits reach the output. Example 12.345, 2 decimals: exponent 1, keep 4,
    // all "1234", next digit '5' rounds to "1235", split as "12" and "35".
    int keep = pointPos + decimals;
    std::string all;  // the kept digits, rounded
    // keep < 0 means the value is below the last kept decimal; zero digits then pad to "0.00" and
    // the like.
    if (keep < 0 || mag == 0) {
        all.clear();
    } else {
        const int avail = 15;
        all.assign(digits, static_cast<std::size_t>(std::min(keep, avail)));
        // Half up on the next digit; a carry through all nines adds a leading 1, so 9.996 with 2
        // decimals becomes "1000", printed 10.00.
        if (keep < avail && digits[keep] >= '5') {
            int i = keep - 1;
            while (i >= 0 && all[static_cast<std::size_t>(i)] == '9')
                all[static_cast<std::size_t>(i--)] = '0';
            if (i >= 0) {
                ++all[static_cast<std::size_t>(i)];
            } else {
                all.insert(all.begin(), '1');
                ++keep;
            }
        }
        if (static_cast<int>(all.size()) < keep)
            all.append(static_cast<std::size_t>(keep - static_cast<int>(all.size())), '0');
    }
    // Split into integer and fraction digits, padding with zeros on the left.
    if (static_cast<int>(all.size()) < decimals + 1)
        all.insert(0, static_cast<std::size_t>(decimals + 1 - static_cast<int>(all.size())), '0');
    std::string_view sv(all);
    std::string_view intPart = sv.substr(0, sv.size() - static_cast<std::size_t>(decimals));
    std::string_view fracPart = sv.substr(sv.size() - static_cast<std::size_t>(decimals));
    while (intPart.size() > 1 && intPart.front() == '0')
        intPart.remove_prefix(1);
    // A value rounding to all zeros, such as -0.001 with 2 decimals, is written without a minus
    // sign.
    const bool zero = all.find_first_not_of('0') == std::string::npos;
    return layOut(negative && !zero, intPart, fracPart, width, decimals, out);
}

bool formatIntegerText(std::int64_t value, int width, int decimals, std::string &out)
{
    if (decimals < 0 || decimals > 18)
        return false;
    char buf[24];
    // Unsigned negation also gives the magnitude of INT64_MIN, which signed negation cannot
    // represent.
    const std::uint64_t mag = value < 0 ? 0 - static_cast<std::uint64_t>(value)
                                        : static_cast<std::uint64_t>(value);
    const auto r = std::to_chars(buf, buf + sizeof buf, mag);
    // Example 42 with width 6 and 2 decimals lays out as " 42.00".
    const std::string zeros(static_cast<std::size_t>(decimals), '0');
    return layOut(value < 0, std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)), zeros,
                  width, decimals, out);
}

bool isValidDate(const Date &d)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (d.year < 1 || d.year > 9999 || d.month < 1 || d.month > 12 || d.day < 1)
        return false;
    const bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
    const int max = kDays[d.month - 1] + (d.month == 2 && leap ? 1 : 0);
    return d.day <= max;
}

std::int64_t julianDay(const Date &d)
{
    // Proleptic Gregorian calendar (Fliegel & Van Flandern).
    const std::int64_t a = (14 - d.month) / 12;
    // January and February count as months 13 and 14 of the previous year, so the year starts in
    // March, the leap day falls at its end, and m runs 0 to 11.
    const std::int64_t y = d.year + 4800 - a;
    const std::int64_t m = d.month + 12 * a - 3;
    return d.day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

Date dateFromJulianDay(std::int64_t jd)
{
    // Inverse of julianDay on the same March-based year: b counts 400-year cycles, d years within
    // one, m the shifted month; m 10 and 11 map back to January and February of the next year.
    const std::int64_t a = jd + 32044;
    const std::int64_t b = (4 * a + 3) / 146097;
    const std::int64_t c = a - 146097 * b / 4;
    const std::int64_t d = (4 * c + 3) / 1461;
    const std::int64_t e = c - 1461 * d / 4;
    const std::int64_t m = (5 * e + 2) / 153;
    Date out;
    out.day = static_cast<int>(e - (153 * m + 2) / 5 + 1);
    out.month = static_cast<int>(m + 3 - 12 * (m / 10));
    out.year = static_cast<int>(100 * b + d - 4800 + m / 10);
    return out;
}

namespace {

bool readDigits(std::string_view text, std::size_t pos, std::size_t count, int &value)
{
    if (pos + count > text.size())
        return false;
    value = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

// Reads the date at the start of text; sets used to the characters consumed.
std::optional<Date> parseDatePrefix(std::string_view text, std::size_t &used)
{
    Date d;
    if (!readDigits(text, 0, 4, d.year))
        return std::nullopt;
    // Accepts "YYYY-MM-DD", "YYYY/MM/DD" with the same separator twice, or "YYYYMMDD"; mixed
    // separators fall to the compact reading and fail on non-digits.
    if (text.size() >= 10 && (text[4] == '-' || text[4] == '/') && text[7] == text[4]) {
        if (!readDigits(text, 5, 2, d.month) || !readDigits(text, 8, 2, d.day))
            return std::nullopt;
        used = 10;
    } else {
        if (!readDigits(text, 4, 2, d.month) || !readDigits(text, 6, 2, d.day))
            return std::nullopt;
        used = 8;
    }
    if (!isValidDate(d))
        return std::nullopt;
    return d;
}

}  // namespace

std::optional<Date> parseDateText(std::string_view text)
{
    std::size_t used = 0;
    auto d = parseDatePrefix(text, used);
    // The date must fill the whole text, so a trailing time is rejected here.
    if (!d || used != text.size())
        return std::nullopt;
    return d;
}

std::string formatDate(const Date &d)
{
    // By hand: this runs for every date of a scan, and snprintf costs more than the rest.
    const int y = d.year % 10000, m = d.month % 100, day = d.day % 100;
    const char text[10] = {char('0' + y / 1000),     char('0' + y / 100 % 10),
                           char('0' + y / 10 % 10),  char('0' + y % 10),
                           '-',                      char('0' + m / 10),
                           char('0' + m % 10),       '-',
                           char('0' + day / 10),     char('0' + day % 10)};
    return std::string(text, sizeof text);
}

std::optional<DateTime> parseDateTimeText(std::string_view text)
{
    std::size_t used = 0;
    auto d = parseDatePrefix(text, used);
    if (!d)
        return std::nullopt;
    DateTime dt;
    dt.date = *d;
    if (used == text.size())
        return dt;
    // Space or 'T' joins date and time; HH:MM is required, ":SS" optional, and ".mmm" with exactly
    // three digits only after seconds.
    if (text[used] != ' ' && text[used] != 'T')
        return std::nullopt;
    std::string_view t = text.substr(used + 1);
    int h = 0, mi = 0, s = 0, ms = 0;
    if (!readDigits(t, 0, 2, h) || t.size() < 5 || t[2] != ':' || !readDigits(t, 3, 2, mi))
        return std::nullopt;
    std::size_t p = 5;
    if (p < t.size()) {
        if (t[p] != ':' || !readDigits(t, p + 1, 2, s))
            return std::nullopt;
        p += 3;
        if (p < t.size()) {
            if (t[p] != '.' || !readDigits(t, p + 1, 3, ms) || p + 4 != t.size())
                return std::nullopt;
        }
    }
    if (h > 23 || mi > 59 || s > 59)
        return std::nullopt;
    // Milliseconds since midnight: 13:05:07.250 gives ((13·60 + 5)·60 + 7)·1000 + 250 = 47107250.
    dt.milliseconds = ((h * 60LL + mi) * 60 + s) * 1000 + ms;
    return dt;
}

std::string formatDateTime(const DateTime &dt)
{
    const std::int64_t ms = dt.milliseconds;
    const int h = static_cast<int>(ms / 3600000);
    const int mi = static_cast<int>(ms / 60000 % 60);
    const int s = static_cast<int>(ms / 1000 % 60);
    const int rest = static_cast<int>(ms % 1000);
    std::string out = formatDate(dt.date);
    const char time[9] = {' ', char('0' + h / 10 % 10), char('0' + h % 10), ':',
                          char('0' + mi / 10), char('0' + mi % 10), ':',
                          char('0' + s / 10), char('0' + s % 10)};
    out.append(time, sizeof time);
    // Seconds are always written, milliseconds only when non-zero.
    if (rest != 0) {
        const char millis[4] = {'.', char('0' + rest / 100), char('0' + rest / 10 % 10),
                                char('0' + rest % 10)};
        out.append(millis, sizeof millis);
    }
    return out;
}

}  // namespace lumbra::dbf
