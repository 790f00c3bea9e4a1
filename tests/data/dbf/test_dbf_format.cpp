// Code pages and the text forms of field values.

#include "data/dbf/code_page.h"
#include "data/dbf/dbf_error.h"
#include "data/dbf/field_format.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

namespace lumbra::dbf {
namespace {

// Each listed header byte must turn the accented text into single-byte code-page text and back
// unchanged. Every accented letter and each guillemet takes two UTF-8 bytes, so the encoded text
// has to come out shorter. The round trip to the original UTF-8 string needs decoding to be the
// exact inverse of encoding for every character used here.
TEST(DbfCodePage, FrenchAccentsRoundTripInEveryLatinCodePage)
{
    const std::string text = "Québec, Montréal, Trois-Rivières: à â ç é è ê ë î ï ô ù û ü "
                             "À Â Ç É È Ê Î Ô Ù Û « »";
    // 1252, 850, 863 (Canadian French), 1250 holds fewer of them (tested below).
    for (std::uint8_t byte : {std::uint8_t(0x03), std::uint8_t(0x02), std::uint8_t(0x6C),
                              std::uint8_t(0x00)}) {
        // Cast to int so a failure names the header byte as a number rather than as a raw char.
        SCOPED_TRACE(static_cast<int>(byte));
        const CodePage cp = CodePage::fromHeaderByte(byte);
        const std::string bytes = cp.fromUtf8(text);
        EXPECT_LT(bytes.size(), text.size());  // one byte per accented letter
        EXPECT_EQ(text, cp.toUtf8(bytes));
    }
}

// Pins single characters to their byte in each code page and checks both directions, the number
// reported by number() and the free function utf8ToCodePage. Header bytes 0x00 and 0x03 both give
// 1252. The 850 and 437 cases give é the same byte in both pages.
TEST(DbfCodePage, KnownBytes)
{
    struct Case {
        const char *name;
        std::uint8_t headerByte;
        int number;
        const char *utf8;
        const char *bytes;
    } cases[] = {
        {"1252 e acute", 0x03, 1252, "é", "\xE9"},
        {"unmarked is 1252", 0x00, 1252, "É", "\xC9"},
        {"850 e acute", 0x02, 850, "é", "\x82"},
        {"437 e acute", 0x01, 437, "é", "\x82"},
        {"863 E grave", 0x6C, 863, "È", "\x91"},
        {"1250 c caron", 0xC8, 1250, "č", "\xE8"},
        {"1252 euro", 0x03, 1252, "€", "\x80"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const CodePage cp = CodePage::fromHeaderByte(c.headerByte);
        // The number comes from the header byte alone: 0x00, which marks no code page, resolves to
        // 1252 just as 0x03 does.
        EXPECT_EQ(c.number, cp.number());
        EXPECT_EQ(std::string(c.bytes), cp.fromUtf8(c.utf8));
        EXPECT_EQ(std::string(c.utf8), cp.toUtf8(c.bytes));
        // utf8ToCodePage takes the header byte instead of a CodePage and must give the same bytes
        // as fromUtf8.
        EXPECT_EQ(std::string(c.bytes), utf8ToCodePage(c.utf8, c.headerByte));
    }
}

// A character the code page lacks must throw a DbfError whose problem() names the code point in U+
// form. The emoji case needs five hex digits (U+1F332), so four-byte UTF-8 sequences must be
// decoded correctly before the lookup fails.
TEST(DbfCodePage, UnrepresentableCharacterIsAnErrorNamingIt)
{
    struct Case {
        const char *name;
        std::uint8_t headerByte;
        const char *utf8;
        const char *named;
    } cases[] = {
        {"euro in 437", 0x01, "5 €", "U+20AC"},
        {"e grave in 1250", 0xC8, "Trois-Rivières", "U+00E8"},
        {"kanji in 1252", 0x03, "日本", "U+65E5"},
        {"emoji in 1252", 0x03, "ok 🌲", "U+1F332"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A call that returns normally reaches ADD_FAILURE. An exception of another type escapes
        // the catch and fails the test through the test framework.
        try {
            (void)CodePage::fromHeaderByte(c.headerByte).fromUtf8(c.utf8);
            ADD_FAILURE() << "no error";
        } catch (const DbfError &e) {
            // Only problem() is searched for the code point; what() is streamed for diagnostics
            // when the search fails.
            EXPECT_NE(std::string::npos, e.problem().find(c.named)) << e.what();
        }
    }
}

// Malformed UTF-8 is refused with an error rather than replaced. A header byte naming a
// double-byte code page throws from fromHeaderByte, while isSupported reports the same byte as
// false without throwing.
TEST(DbfCodePage, InvalidUtf8AndUnknownCodePageAreErrors)
{
    const CodePage cp = CodePage::fromHeaderByte(0x03);
    EXPECT_THROW((void)cp.fromUtf8("abc\xC3"), DbfError);       // cut sequence
    EXPECT_THROW((void)cp.fromUtf8("\xC0\xA9"), DbfError);      // overlong
    EXPECT_THROW((void)cp.fromUtf8("\xED\xA0\x80"), DbfError);  // surrogate
    EXPECT_THROW((void)CodePage::fromHeaderByte(0x7A), DbfError);  // 936, double-byte
    EXPECT_FALSE(CodePage::isSupported(0x7A));
}

TEST(DbfFieldFormat, NumericTextIsRightAlignedAndRoundedLikeFoxPro)
{
    struct Case {
        const char *name;
        double value;
        int width;
        int decimals;
        const char *text;  // nullptr: does not fit
    } cases[] = {
        {"two decimals", 12.5, 8, 2, "   12.50"},
        {"negative", -3, 6, 2, " -3.00"},
        {"integer", 42, 5, 0, "   42"},
        // 12.345 is 12.34499… in binary; FoxPro keeps 15 digits and rounds up.
        {"half up on decimal digits", 12.345, 6, 2, " 12.35"},
        {"half away from zero", -0.125, 6, 2, " -0.13"},
        {"small rounds to zero, no minus", -0.001, 5, 2, " 0.00"},
        {"carry into a new digit", 99.995, 6, 2, "100.00"},
        {"exact width", 1234.56, 7, 2, "1234.56"},
        {"one too many", 12345.6, 7, 2, nullptr},
        {"carry overflows", 99.999, 5, 2, nullptr},
        {"minus takes a place", -1234.5, 7, 2, nullptr},
        {"large", 123456789012.0, 15, 2, "123456789012.00"},
        {"fraction only", 0.5, 4, 2, "0.50"},
        {"round half of zero decimals", 2.5, 3, 0, "  3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        const bool ok = formatNumericText(c.value, c.width, c.decimals, out);
        if (c.text == nullptr) {
            // out is only printed for diagnostics; the test makes no claim about what it holds
            // after a refusal.
            EXPECT_FALSE(ok) << out;
        } else {
            // ASSERT ends the whole test, not just this case, so no leftover text is compared
            // after a failed format.
            ASSERT_TRUE(ok);
            EXPECT_EQ(std::string(c.text), out);
        }
    }
    std::string out;
    // NaN and infinity have no fixed-point text, so both are refused even though width 10 would
    // have room.
    EXPECT_FALSE(formatNumericText(std::nan(""), 10, 2, out));
    EXPECT_FALSE(formatNumericText(INFINITY, 10, 2, out));
    // formatIntegerText still writes decimals zero digits: -1234 with 2 decimals gives "-1234.00",
    // exactly filling width 8.
    EXPECT_TRUE(formatIntegerText(-1234, 8, 2, out));
    EXPECT_EQ("-1234.00", out);
    // 123456 needs six places and the width is 5, so it is refused.
    EXPECT_FALSE(formatIntegerText(123456, 5, 0, out));
}

// parseNumericText returns an empty optional for text it refuses. A blank field reads as 0, not as
// missing. A leading point, a trailing point and a plus sign are accepted. Stars, blanks between
// digits, letters, a lone sign and a second point are refused.
TEST(DbfFieldFormat, NumericTextParsing)
{
    struct Case {
        const char *name;
        const char *text;
        bool ok;
        double value;
    } cases[] = {
        {"padded", "   12.50", true, 12.5},
        {"negative", " -3.00", true, -3},
        {"leading point", "   .50", true, 0.5},
        {"negative leading point", "-.5", true, -0.5},
        {"blank", "      ", true, 0},
        {"stars of an overflow", "******", false, 0},
        {"inner blank", "0   .", false, 0},
        {"letters", "12a", false, 0},
        {"trailing point", "  12.", true, 12},
        {"plus sign", "+7.25", true, 7.25},
        {"sign alone", "-", false, 0},
        {"two points", "1.2.3", false, 0},
        // Beyond the 15 digits a double holds exactly: read by the general parser.
        {"sixteen digits", "1234567890.123456", true, 1234567890.123456},
        {"eighteen integer digits", "123456789012345678", true, 123456789012345678.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto v = parseNumericText(c.text);
        // Comparing has_value with ok also fails a text that should be refused but still produced
        // a value.
        EXPECT_EQ(c.ok, v.has_value());
        if (v) {
            // Exact equality: the parsed double must be the one the compiler reads from the same
            // literal, the 16- and 18-digit texts included.
            EXPECT_EQ(c.value, *v);
        }
    }
}

// parseFoxProNumber either declines (empty optional) or returns exactly what parseNumericText
// gives. The accepted cases all have at least eight integer positions, any minus and the integer
// digits inside the last eight of them, and the point exactly decimals places from the end. The
// declined ones break one of these or use a plus sign, blanks or stars.
TEST(DbfFieldFormat, FoxProNumberFastPathAgreesWithTheGeneralParser)
{
    // Fields as FoxPro writes them are taken by the fast path, with the same value.
    struct Case {
        const char *name;
        const char *text;
        int decimals;
        bool fast;  // expected to be read by the fast path
    } cases[] = {
        {"amount", "     9720.00", 2, true},
        {"negative", "    -1234.56", 2, true},
        {"no integer digit", "         .50", 2, true},
        {"negative without integer digit", "        -.50", 2, true},
        {"integer", "       42", 0, true},
        {"eight integer digits", "12345678.345", 3, true},
        {"nine integer digits", "123456789.345", 3, false},
        {"narrow field", "  .50", 2, false},
        {"integer part narrower than a word", "   -12.50", 2, false},
        {"negative zero", "       -0.00", 2, true},
        {"blank", "        ", 2, false},
        {"point elsewhere", "   12.5 ", 2, false},
        {"inner blank", "  1 2.00", 2, false},
        {"stars", "********", 2, false},
        {"plus sign", "   +1.00", 2, false},
        {"no point", "    1200", 2, false},
        // A damaged header: no room left for the point (the fast path computed a
        // position before the field).
        {"as many decimals as the width", "12345678", 8, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The point position comes from the decimals argument, not from the text, so a point
        // elsewhere is declined rather than searched for.
        const auto fast = parseFoxProNumber(c.text, c.decimals);
        // Checked both ways: declining a case marked fast fails, and so does accepting one marked
        // slow.
        EXPECT_EQ(c.fast, fast.has_value());
        if (fast) {
            // parseNumericText is dereferenced unchecked: any text the fast path accepts is
            // expected to be valid to the general parser too.
            EXPECT_EQ(*parseNumericText(c.text), *fast);
        }
    }
    // Every amount of a wide range, as formatted by the writer.
    std::string text;
    // A step of 7 over ±2000000 cents gives about 571,429 amounts. Since 7 shares no factor with
    // 100, every two-digit cent ending occurs.
    for (long long cents = -2000000; cents <= 2000000; cents += 7) {
        // cents / 100 is not exact in binary, but the text is rounded to two decimals. Width 12
        // leaves nine integer positions, so even "-20000.00" falls within the fast path's last
        // eight.
        ASSERT_TRUE(formatNumericText(static_cast<double>(cents) / 100, 12, 2, text));
        const auto fast = parseFoxProNumber(text, 2);
        // ASSERT rather than EXPECT, so one mismatch stops the loop instead of repeating across
        // the rest of the range.
        ASSERT_TRUE(fast.has_value()) << text;
        ASSERT_EQ(*parseNumericText(text), *fast) << text;
    }
}

// The scans' per-field number reader takes the common forms and, whenever it gives a
// value, gives the general parser's, bit for bit (the sign of a zero included).
TEST(DbfFieldFormat, ScanNumberReaderIsBitIdenticalToTheGeneralParser)
{
    // Comparing bit patterns tells -0.0 from 0.0, which == treats as equal.
    auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    auto check = [&](const std::string &text, int decimals, bool mustRead) {
        // One reader per width and scale, as a scan builds it per field. When valid() is false the
        // layout is out of its reach and read() is not called.
        const FoxProNumberReader reader(static_cast<int>(text.size()), decimals);
        double v = 0;
        // read() returns false to decline a text; v is only used when it returns true.
        const bool read = reader.valid() && reader.read(text.data(), v);
        // mustRead only forces acceptance. With false, either outcome passes, provided any value
        // read matches the general parser.
        if (mustRead) {
            EXPECT_TRUE(read) << "'" << text << "' decimals " << decimals;
        }
        if (read) {
            const auto general = parseNumericText(text);
            // A text the reader accepts must also be valid to the general parser, or the
            // comparison below would mean nothing.
            ASSERT_TRUE(general.has_value()) << "'" << text << "'";
            EXPECT_EQ(bits(*general), bits(v)) << "'" << text << "' decimals " << decimals;
        }
    };
    // Awkward texts: each is either left to the general path or read to the same value.
    const struct {
        const char *text;
        int decimals;
    } awkward[] = {
        {"            ", 2}, {"   *********", 2}, {"************", 0}, {"  1.5E+03   ", 2},
        {"    1.50E+03", 2}, {"  1.5e3     ", 0}, {"       +1.00", 2}, {"      - 1.00", 2},
        {"       -0.00", 2}, {"        -.50", 2}, {"         .50", 2}, {"  -       .5", 1},
        {"00000012.345", 3}, {"-0000012.345", 3}, {"     12-.00", 2},  {"    12.34   ", 2},
        {"    1 2.00", 2},   {"12345678", 0},     {"-12345678", 0},    {"123456789", 0},
        {"      12 ", 0},   {"       1.2345678", 7}, {"99999999.9999999", 7},
        {"        -", 0},    {"       -.", 0},     {"    1234,56", 2},  {"    12.3456789", 8},
    };
    // Nothing here is required to be read.
    for (const auto &c : awkward)
        check(c.text, c.decimals, false);
    // Values as the writer lays them out, over every width and scale a table may hold.
    std::uint64_t seed = 12345;
    // Linear congruential step with wrap-around multiplication. It returns the top 31 bits of the
    // state.
    auto random = [&seed] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return seed >> 33;
    };
    std::string text;
    // Widths 8 to 20. Decimals stop at 7 and leave room for the point and at least one integer
    // position, so width 8 goes up to 6 decimals.
    for (int width = 8; width <= 20; ++width) {
        for (int decimals = 0; decimals <= 7 && decimals < width - 1; ++decimals) {
            // Integer positions before the point: width 12 with 2 decimals gives 9, and with no
            // decimals there is no point, so the whole width counts.
            const int intPositions = decimals > 0 ? width - decimals - 1 : width;
            for (int i = 0; i < 3000; ++i) {
                // At most 15 significant digits, which a double holds exactly as an integer.
                const int digits = 1 + static_cast<int>(random() % 15);
                // Drawn below 10^15, then divided by 10 once for each digit short of 15. For
                // digits 3 that is twelve divisions, leaving at most three digits.
                long long mantissa = static_cast<long long>(random() % 1000000000000000ull);
                for (int k = digits; k < 15; ++k)
                    mantissa /= 10;
                if (random() % 2 == 0)
                    mantissa = -mantissa;
                // Dividing decimals times gives a double near mantissa × 10^-decimals. It is
                // inexact, but formatNumericText rounds it back to decimals digits.
                double value = static_cast<double>(mantissa);
                for (int k = 0; k < decimals; ++k)
                    value /= 10;
                // Values too wide for the field are skipped.
                if (!formatNumericText(value, width, decimals, text))
                    continue;
                // Taken whenever the integer digits fit the last eight integer positions.
                const std::size_t firstDigit = text.find_first_not_of(" -");
                const std::size_t sign = text.find('-');
                // Required only with eight or more integer positions, an integer digit before the
                // point, and the minus (or the first digit when there is no minus) at or after
                // position intPositions - 8. Trace: "    -1234.56" at width 12 has 9 integer
                // positions and the minus at 4, and 4 + 8 >= 9.
                const bool common = intPositions >= 8 && text[firstDigit] != '.'
                                    && (sign == std::string::npos
                                            ? firstDigit + 8 >= static_cast<std::size_t>(intPositions)
                                            : sign + 8 >= static_cast<std::size_t>(intPositions));
                // Texts that fall outside the common shape are still checked for agreement if the
                // reader takes them.
                check(text, decimals, common);
            }
        }
    }
}

// julianDay gives 2451545 for 2000-01-01, and dateFromJulianDay inverts it. parseDateText takes
// compact and slashed forms and refuses 29 February of a non-leap year, month 13 and trailing
// characters. Date-times keep milliseconds through parse and format, and hour 25 is refused.
TEST(DbfFieldFormat, DatesAndJulianDays)
{
    EXPECT_EQ(2451545, julianDay({2000, 1, 1}));
    // 2460341 - 2451545 = 8796 days: 24 years of 365 days plus 6 leap days (2000 to 2020), plus 30
    // days of January, lands on 31 January 2024.
    const Date d = dateFromJulianDay(2460341);
    EXPECT_EQ("2024-01-31", formatDate(d));
    EXPECT_EQ("2024-02-29", formatDate(*parseDateText("20240229")));
    EXPECT_EQ("2024-02-29", formatDate(*parseDateText("2024/02/29")));
    EXPECT_FALSE(parseDateText("20230229").has_value());
    EXPECT_FALSE(parseDateText("2024-13-01").has_value());
    EXPECT_FALSE(parseDateText("2024-01-01x").has_value());
    const auto dt = parseDateTimeText("1994-11-21 13:35:39.250");
    ASSERT_TRUE(dt.has_value());
    EXPECT_EQ("1994-11-21 13:35:39.250", formatDateTime(*dt));
    EXPECT_FALSE(parseDateTimeText("1994-11-21 25:00").has_value());
}

}  // namespace
}  // namespace lumbra::dbf
