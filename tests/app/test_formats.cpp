#include "app/formats.h"

#include "support/french_locale.h"

#include <gtest/gtest.h>

using namespace lumbra;

namespace {

void expectNumberFormats()
{
    struct Case {
        const char *name;
        double value;
        QString money;
        QString threeDecimals;
    } cases[] = {
        {"plain", 1234.5, QStringLiteral("1 234.50 $"), QStringLiteral("1234.500")},
        {"millions", 1234567.891, QStringLiteral("1 234 567.89 $"), QStringLiteral("1234567.891")},
        {"negative", -1234.5, QStringLiteral("-1 234.50 $"), QStringLiteral("-1234.500")},
        // A tiny negative rounds to zero and must not print "-0.00".
        {"negative zero", -0.001, QStringLiteral("0.00 $"), QStringLiteral("-0.001")},
        {"rate 9999", 9999, QStringLiteral("9 999.00 $"), QStringLiteral("9999.000")},
        {"small", 12, QStringLiteral("12.00 $"), QStringLiteral("12.000")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fmt::money(c.value), c.money);
        EXPECT_EQ(fmt::picture(c.value, QStringLiteral("0.000")), c.threeDecimals);
    }
    EXPECT_EQ(fmt::picture(1234.5, QStringLiteral("#,##0.00")), QStringLiteral("1 234.50"));
    EXPECT_EQ(fmt::plain(12.5), QStringLiteral("12.5"));
    EXPECT_EQ(fmt::plain(9999), QStringLiteral("9999"));
    EXPECT_EQ(fmt::plain(0.1 + 0.2), QStringLiteral("0.3"));
    EXPECT_EQ(fmt::number(16, 3), QStringLiteral("16.000"));

    // One formatter per kind of value.
    const struct {
        const char *name;
        double value;
        const char *quantity;
        const char *rate;
    } kinds[] = {
        {"whole", 10, "10", "10.00"},
        {"one decimal", 12.5, "12.5", "12.50"},
        {"thousands", 1341.5, "1 341.5", "1 341.50"},
        // Regression: a computed rate showed as 3.30156521…
        {"computed rate", 3.301565217391304, "3.302", "3.3016"},
        {"three decimals", 0.125, "0.125", "0.125"},
        {"negative", -2500.75, "-2 500.75", "-2 500.75"},
        // Nothing shows "-0": a negative that rounds to nothing is 0.
        {"negative zero", -0.00001, "0", "0.00"},
    };
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(fmt::quantity(k.value), QString::fromUtf8(k.quantity));
        EXPECT_EQ(fmt::rate(k.value), QString::fromUtf8(k.rate));
    }
}

}  // namespace

TEST(Formats, NumbersAndMoney)
{
    expectNumberFormats();
}

// Regression: on a French desktop the formats printed "16,000" for 16 with three
// decimals, because printf follows the C library's locale.
TEST(Formats, NumbersIgnoreTheFrenchLocale)
{
    LUMBRA_IN_FRENCH_LOCALE();
    expectNumberFormats();
    EXPECT_EQ(fmt::parseNumber(QStringLiteral("808.62")), 808.62);
}

TEST(Formats, ParseNumber)
{
    EXPECT_EQ(fmt::parseNumber(QStringLiteral("1 234.50 $")), 1234.5);
    EXPECT_EQ(fmt::parseNumber(QStringLiteral("12,5")), 12.5);
    EXPECT_EQ(fmt::parseNumber(QStringLiteral("abc")), std::nullopt);
    EXPECT_EQ(fmt::parseNumber(QString()), std::nullopt);
}

// Every command and box reads amounts through parseAmount.
TEST(Formats, ParseAmount)
{
    using fmt::AmountSign;
    const struct {
        const char *text;
        AmountSign sign;
        std::optional<double> expected;
    } cases[] = {
        {"12.5", AmountSign::Any, 12.5},
        {"12,5", AmountSign::Any, 12.5},  // as the French screens type it
        {" 1 234,50 $", AmountSign::Any, 1234.5},
        {"-50", AmountSign::Any, -50},
        {"-50", AmountSign::NotNegative, std::nullopt},
        {"0", AmountSign::NotNegative, 0},
        {"0.001", AmountSign::NotNegative, 0.001},  // the field rounds it, not the reader
        {"999999999.99", AmountSign::Any, 999999999.99},
        {"-999999999.99", AmountSign::Any, -999999999.99},
        {"1000000000", AmountSign::Any, std::nullopt},  // wider than any amount column
        {"1e12", AmountSign::Any, std::nullopt},
        // Regression: "nan", "inf" and "-inf" were read as numbers.
        {"nan", AmountSign::Any, std::nullopt},
        {"NaN", AmountSign::Any, std::nullopt},
        {"inf", AmountSign::Any, std::nullopt},
        {"-inf", AmountSign::Any, std::nullopt},
        {"infinity", AmountSign::Any, std::nullopt},
        {"1e400", AmountSign::Any, std::nullopt},
        {"1.2.3", AmountSign::Any, std::nullopt},
        {"", AmountSign::Any, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(fmt::parseAmount(QString::fromUtf8(c.text), c.sign), c.expected);
        EXPECT_EQ(fmt::amountProblem(QString::fromUtf8(c.text), QStringLiteral("Montant"), c.sign)
                      .isEmpty(),
                  c.expected.has_value());
    }
    // A field narrower than the widest column refuses what it cannot hold.
    EXPECT_EQ(fmt::parseAmount(QStringLiteral("99999.99"), AmountSign::Any, 99999.99), 99999.99);
    EXPECT_EQ(fmt::parseAmount(QStringLiteral("100000"), AmountSign::Any, 99999.99), std::nullopt);
    EXPECT_EQ(fmt::amountProblem(QStringLiteral("100000"), QStringLiteral("TPS"), AmountSign::Any,
                                 99999.99),
              QStringLiteral("TPS invalide : « 100000 » dépasse 99 999.99."));
    // A refusal repeats a long value on one line, cut short.
    const QString problem = fmt::amountProblem(QStringLiteral("x\n").repeated(50),
                                               QStringLiteral("Montant"));
    EXPECT_FALSE(problem.contains(u'\n'));
    EXPECT_LT(problem.size(), 120);
    LUMBRA_IN_FRENCH_LOCALE();
    EXPECT_EQ(fmt::parseAmount(QStringLiteral("12.5")), 12.5);
    EXPECT_EQ(fmt::parseAmount(QStringLiteral("12,5")), 12.5);
}

TEST(Formats, DatesSortAsText)
{
    EXPECT_EQ(fmt::date(QDate(2023, 4, 1)), QStringLiteral("2023/04/01"));
    EXPECT_EQ(fmt::parseDate(QStringLiteral("2023/01/31")), QDate(2023, 1, 31));
    EXPECT_FALSE(fmt::parseDate(QStringLiteral("2023/02/31")).isValid());
    // Stored dates of every form read the same way on screen.
    const struct {
        const char *stored, *shown;
    } stored[] = {{"2026/12/13", "2026/12/13"},
                  {"2026-12-13", "2026/12/13"},
                  {"2026-12-13T08:30:00", "2026/12/13"},
                  {"", ""},
                  {"pas une date", "pas une date"}};
    for (const auto &d : stored)
        EXPECT_EQ(fmt::dateText(QString::fromUtf8(d.stored)), QString::fromUtf8(d.shown))
            << d.stored;
    // Text order is date order.
    EXPECT_LT(fmt::date(QDate(2023, 1, 31)), fmt::date(QDate(2023, 2, 1)));
    EXPECT_EQ(fmt::shortTime(QTime(8, 5)), QStringLiteral("08:05"));
    EXPECT_EQ(fmt::longTime(QTime(18, 0, 7)), QStringLiteral("18:00:07"));
    const QDateTime dt(QDate(2023, 4, 1), QTime(6, 30));
    EXPECT_EQ(fmt::isoDateTime(dt), QStringLiteral("2023-04-01T06:30:00"));
    EXPECT_EQ(fmt::parseIsoDateTime(fmt::isoDateTime(dt)), dt);
}
