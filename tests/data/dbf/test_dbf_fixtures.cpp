// Tables written by Visual FoxPro, FoxPro 2.x, CodeBase and Harbour: every one opens and
// reads, with a few known values; writes go to copies.

#include "data/dbf/dbf_error.h"
#include "data/dbf/dbf_table.h"
#include "test_dbf_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace lumbra::dbf {
namespace {

namespace fs = std::filesystem;

// Joins a relative path onto the fixtures root. Tests call this only after REQUIRE_FIXTURES, which
// skips them when that root is empty.
std::string fixture(const std::string &relative)
{
    return (fs::path(test::xbaseFixtures()) / relative).string();
}

// The macro expands to an unbraced if, so it must stand as its own statement. GTEST_SKIP returns
// from the test body.
#define REQUIRE_FIXTURES()                                                                  \
    if (test::xbaseFixtures().empty())                                                      \
    GTEST_SKIP() << "xBase fixtures absent from " LUMBRA_FIXTURES_DIR "/xbase"

// Walks each subdirectory one level deep and opens every .dbf file there read-only. It reads every
// field of every record as text, deleted ones included.
TEST(DbfFixtures, EveryTableOpensAndEveryFieldReads)
{
    REQUIRE_FIXTURES();
    int tables = 0;
    for (const auto &dir : fs::directory_iterator(test::xbaseFixtures())) {
        if (!dir.is_directory())
            continue;
        for (const auto &entry : fs::directory_iterator(dir.path())) {
            std::string ext = entry.path().extension().string();
            // The extension is lowercased so upper-case ".DBF" files are counted too.
            for (char &c : ext)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (ext != ".dbf")
                continue;
            SCOPED_TRACE(entry.path().string());
            auto t = DbfTable::open(entry.path().string(), OpenMode::ReadOnly);
            // Deleted records are shown so that the loop visits every record and seen can equal
            // recordCount.
            t->setShowDeleted(true);
            std::uint32_t seen = 0;
            for (t->first(); !t->eof(); t->next()) {
                ++seen;
                for (int i = 0; i < static_cast<int>(t->layout().fields.size()); ++i) {
                    try {
                        (void)t->getString(i);
                    } catch (const DbfError &e) {
                        // Only the known faults of these files: memo files left out, and
                        // CodeBase's "0   ." numbers read fine as text.
                        EXPECT_NE(std::string::npos, e.problem().find("mémo absent"))
                            << e.what();
                    }
                }
            }
            EXPECT_EQ(t->recordCount(), seen);
            ++tables;
        }
    }
    // With no tables found the loop would pass vacuously; requiring at least 20 catches a moved or
    // emptied fixture tree.
    EXPECT_GE(tables, 20);
}

TEST(DbfFixtures, KnownValues)
{
    REQUIRE_FIXTURES();
    {
        auto t = DbfTable::open(fixture("vfp-northwind/orders.dbf"), OpenMode::ReadOnly);
        EXPECT_EQ(0x31, t->tableType());
        EXPECT_EQ(830u, t->recordCount());
        EXPECT_EQ(10248, t->getInt("orderid"));
        EXPECT_EQ("VINET", t->getString("CUSTOMERID"));
        EXPECT_EQ("1996-07-04", t->getString("ORDERDATE"));
        // getString returns the stored digits, trailing zeros and all, while getDouble parses them
        // as a number.
        EXPECT_EQ("32.3800", t->getString("FREIGHT"));
        EXPECT_DOUBLE_EQ(32.38, t->getDouble("FREIGHT"));
        EXPECT_EQ(2002, t->lastUpdate().year);  // year stored mod 100
    }
    {
        auto t = DbfTable::open(fixture("vfp/calls.dbf"), OpenMode::ReadOnly);
        EXPECT_EQ("1994-11-21 13:35:39", t->getString("CALL_DATE"));
        EXPECT_EQ("1899-12-30 13:35:38.999", t->getString("CALL_TIME"));
        EXPECT_EQ("Buy flavored coffees.", t->getString("subject"));
        EXPECT_THROW((void)t->getString("NOTES"), DbfError);  // its .FPT was not kept
    }
    {
        auto t = DbfTable::open(fixture("vfp-northwind/customers.dbf"), OpenMode::ReadOnly);
        ASSERT_EQ(12u, t->layout().fields.size());
        // With 12 fields, index 11 is the last one: the null-flags field is counted in the
        // layout's field list.
        EXPECT_EQ(11, t->layout().nullFlagsField);
        EXPECT_EQ(0, t->layout().find("CONTACTNAM")->nullBit);
        EXPECT_EQ("Alfreds Futterkiste", t->getString("COMPANYNAM"));
        // A customer of Århus: accents decoded from 1252.
        bool found = false;
        for (t->first(); !t->eof(); t->next())
            found = found || t->getString("CITY") == "Århus";
        EXPECT_TRUE(found);
    }
    {
        auto t = DbfTable::open(fixture("codebase/EXAMPLE.DBF"), OpenMode::ReadOnly);
        EXPECT_EQ(0xF5, t->tableType());
        EXPECT_EQ(18u, t->layout().find("L_NAME")->offset);  // offsets computed, stored 0
        EXPECT_EQ("Jones", t->getString("L_NAME"));
        EXPECT_EQ(76.8, t->getDouble("GRADE"));
        EXPECT_EQ(164534, t->getInt("STUDENT_ID"));
        EXPECT_EQ("1965-10-12", t->getString("BIRTHDT"));
        EXPECT_FALSE(t->getBool("WILL_PASS"));  // 'N'
    }
    {
        // CodeBase wrote "0   ." into a numeric field: a clear error, not a guess.
        auto t = DbfTable::open(fixture("codebase/ENROLL.DBF"), OpenMode::ReadOnly);
        EXPECT_THROW((void)t->getDouble("MARK"), DbfError);
        EXPECT_EQ(654321, t->getInt("STU_ID_TAG"));
    }
    {
        auto t = DbfTable::open(fixture("harbour/users.dbf"), OpenMode::ReadOnly);
        // Five field descriptors after the 32-byte header, plus two more bytes.
        EXPECT_EQ(32 + 5 * 32 + 2, t->headerLength());
        EXPECT_EQ("Pol Hernades Florindo", t->getString("NAME"));
        EXPECT_EQ(696876578, t->getInt("PHONE"));
    }
    {
        auto t = DbfTable::open(fixture("vfp/issue115.dbf"), OpenMode::ReadOnly);
        // The code page number is taken from the table's header, and 1250 is what decodes its
        // text.
        EXPECT_EQ(1250, t->codec().number());
        EXPECT_EQ("0001", t->getString("COD"));
    }
}

// Works on a copy in a temporary directory, then compares bytes with the untouched original.
// Record 830 is edited and one record is appended, each record being 207 bytes long.
TEST(DbfFixtures, AppendAndEditOnACopyKeepVisualFoxProLayout)
{
    REQUIRE_FIXTURES();
    test::TempDir dir;
    const std::string copy = dir.file("orders.dbf");
    fs::copy_file(fixture("vfp-northwind/orders.dbf"), copy);
    const auto before = test::readFile(copy);
    {
        auto t = DbfTable::open(copy);
        t->goTo(830);
        t->beginEdit();
        t->setString("SHIPCITY", "Québec");
        t->post();
        t->beginAppend();
        t->setInt("ORDERID", 20000);
        t->setString("CUSTOMERID", "KORVO");
        t->setDouble("FREIGHT", 12.34);
        t->post();
        t->close();
    }
    const auto after = test::readFile(copy);
    // The fixture has no end marker: 776 + 830 × 207; now one more record and a 0x1A.
    ASSERT_EQ(before.size() + 207 + 1, after.size());
    EXPECT_EQ(0x1A, after.back());
    // Descriptors and backlink untouched.
    EXPECT_EQ(std::vector<std::uint8_t>(before.begin() + 12, before.begin() + 776),
              std::vector<std::uint8_t>(after.begin() + 12, after.begin() + 776));
    // Records 1 to 829 untouched.
    EXPECT_TRUE(std::equal(before.begin() + 776, before.begin() + 776 + 829 * 207,
                           after.begin() + 776));
    auto t = DbfTable::open(copy, OpenMode::ReadOnly);
    EXPECT_EQ(831u, t->recordCount());
    t->goTo(830);
    EXPECT_EQ("Québec", t->getString("SHIPCITY"));
    t->goTo(831);
    EXPECT_EQ(20000, t->getInt("ORDERID"));
    EXPECT_EQ("12.3400", t->getString("FREIGHT"));
    // Fields not set during the append read back as empty text.
    EXPECT_EQ("", t->getString("ORDERDATE"));
    // The original stays as it was.
    EXPECT_EQ(before, test::readFile(fixture("vfp-northwind/orders.dbf")));
}

}  // namespace
}  // namespace lumbra::dbf
