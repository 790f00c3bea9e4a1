// Field values do not follow the process locale: users run a French desktop, whose
// decimal separator is a comma.

#include "data/dbf/device.h"
#include "data/dbf/dbf_scan.h"
#include "data/dbf/dbf_table.h"
#include "data/dbf/field_format.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace lumbra::dbf {
namespace {

// Switches the C library to a locale for the scope, then back.
class ProcessLocale {
public:
    explicit ProcessLocale(const char *name)
    {
        if (const char *current = std::setlocale(LC_ALL, nullptr))
            previous_ = current;
        active_ = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~ProcessLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
    bool active() const { return active_; }

private:
    std::string previous_ = "C";
    bool active_ = false;
};

// Regression: under fr_CA.UTF-8, snprintf("%.2f") writes "808,62" and strtod stops at
// the '.', so amounts were written with a comma or read back cut.
TEST(DbfLocale, NumbersReadAndWriteTheSameUnderAFrenchLocale)
{
    ProcessLocale french("fr_CA.UTF-8");
    if (!french.active())
        GTEST_SKIP() << "locale fr_CA.UTF-8 absente (locale-gen fr_CA.UTF-8)";
    ASSERT_EQ(std::string(","), std::localeconv()->decimal_point);

    auto t = DbfTable::create(std::make_unique<MemoryDevice>(std::vector<std::uint8_t> {},
                                                             "montants.dbf"),
                              nullptr,
                              {{"MONT", 'N', 12, 2}, {"TAUX", 'F', 10, 4}, {"REEL", 'B', 8, 3},
                               {"PRIX", 'Y', 8, 4}},
                              CreateOptions {});
    t->beginAppend();
    t->setDouble("MONT", 808.62);
    t->setString("TAUX", "-0.1250");
    t->setDouble("REEL", 1234.5);
    t->setDouble("PRIX", 16.0);
    t->post();

    t->first();
    EXPECT_EQ("      808.62", t->rawField(0));
    EXPECT_EQ("   -0.1250", t->rawField(1));
    EXPECT_EQ(808.62, t->getDouble("MONT"));
    EXPECT_EQ(-0.125, t->getDouble("TAUX"));
    EXPECT_EQ(1234.5, t->getDouble("REEL"));
    EXPECT_EQ("808.62", t->getString("MONT"));
    EXPECT_EQ("1234.5", t->getString("REEL"));
    EXPECT_EQ("16.0000", t->getString("PRIX"));
    DbfScan scan(*t);
    ASSERT_TRUE(scan.next());
    EXPECT_EQ(808.62, scan.getDouble(0));
    EXPECT_EQ("-0.1250", scan.getString(1));
    EXPECT_EQ(16.0, scan.getDouble(3));

    // The text helpers on their own, including the slow paths (exponent, leading point).
    std::string text;
    ASSERT_TRUE(formatNumericText(1.0e7 + 0.5, 12, 1, text));
    EXPECT_EQ("  10000000.5", text);
    EXPECT_EQ(-0.5, parseNumericText(" -.5"));
    EXPECT_EQ(3.25, parseNumericText("3.25"));
    EXPECT_EQ("2024-01-31 08:05:09.007",
              formatDateTime(DateTime {Date {2024, 1, 31}, ((8 * 60 + 5) * 60 + 9) * 1000 + 7}));
}

}  // namespace
}  // namespace lumbra::dbf
