// Reading through the index layer: navigation, key expressions, collation of
// accented keys, damaged files, the dbf-check command and an outside reader.

#include "cdx_test_support.h"

#include "data/dbf/admin_check.h"
#include "data/dbf/cdx_cursor.h"
#include "data/dbf/cdx_error.h"
#include "data/dbf/dbf_table.h"
#include "data/dbf/verify.h"
#include "support/french_locale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace lumbra::dbf::test {
namespace {

// A table of codes and amounts with one tag on CODE.
struct CodeTable {
    // CODE C6 sits at offset 1 and RSOLDE N10,2 at offset 7, a 17-byte record.
    MemoryTable table = MemoryTable::withFields({{"CODE", 'C', 6}, {"RSOLDE", 'N', 10, 2}});
    std::unique_ptr<CdxFile> file;

    // Rows are appended without an index and the tag is built afterwards from the whole table, so
    // every test starts from a freshly created index held in memory.
    explicit CodeTable(const std::vector<std::pair<std::string, double>> &rows,
                       bool descending = false)
    {
        for (const auto &[code, amount] : rows) {
            auto rec = table.blank();
            table.set(rec, "CODE", code);
            table.setNumber(rec, "RSOLDE", amount);
            table.append(rec);
        }
        // Tag specs here read name, key expression, FOR expression, descending, unique; an empty
        // FOR keys every record.
        file = CdxFile::create(std::make_unique<MemoryDevice>(), table.layout(),
                               {{"CODE", "CODE", "", descending, false}}, table);
    }
    CdxTag &tag() { return *file->tag("CODE"); }
};

// Records are numbered 1 B10, 2 A20, 3 B12, 4 C01, 5 B10, 6 D5, so ascending key order is 2, 1, 5,
// 3, 4, 6, with the two B10 entries in record order.
const std::vector<std::pair<std::string, double>> kRows = {
    {"B10", 5}, {"A20", 0}, {"B12", -3}, {"C01", 0}, {"B10", 7}, {"D5", 1}};

TEST(CdxCursorTest, SeekExactPartialAndSoft)
{
    CodeTable t(kRows);
    CdxCursor c(t.tag(), &t.table);
    struct Case {
        const char *name;
        std::string key;
        bool soft;
        bool found;
        std::uint32_t recno;  // 0 = at the end
    };
    const Case cases[] = {
        {"exact key, first of duplicates", "B10", false, true, 1},
        {"partial key", "B1", false, true, 1},
        {"trailing blanks count as blanks", "B10   ", false, true, 1},
        {"missing, hard: end", "B11", false, false, 0},
        {"missing, soft: next key", "B11", true, false, 3},
        {"past the last key, soft: end", "Z", true, false, 0},
        {"before the first key", "0", true, false, 2},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // searchKey turns the text into the tag's search form; a soft miss stops on the next
        // larger key, so B11 lands on B12 (record 3), while a hard miss leaves the cursor at the
        // end with record number 0; a soft seek of "0" stops on A20 (record 2) yet still reports
        // not found.
        EXPECT_EQ(k.found, c.seek(t.tag().searchKey(k.key), k.soft));
        EXPECT_EQ(k.recno, c.recno());
    }
}

TEST(CdxCursorTest, ScopeFilterAndSkip)
{
    CodeTable t(kRows);
    CdxCursor c(t.tag(), &t.table);
    // A scope from B to B keeps the keys starting with B: B10 (1), B10 (5), B12 (3), and last()
    // stops on B12.
    c.setScope("B", "B");
    EXPECT_EQ((std::vector<std::uint32_t>{1, 5, 3}), [&] {
        std::vector<std::uint32_t> v;
        for (bool ok = c.first(); ok; ok = c.next())
            v.push_back(c.recno());
        return v;
    }());
    EXPECT_TRUE(c.last());
    EXPECT_EQ(3u, c.recno());
    c.clearScope();
    // In key order the entries with a non-zero amount are records 1, 5, 3 and 6; A20 and C01 hold
    // 0 and are passed over.
    c.setFilter("RSOLDE  <> 0");
    ASSERT_TRUE(c.first());
    EXPECT_EQ(1u, c.recno());  // A20 has RSOLDE 0
    // Three steps from record 1 pass record 5 and record 3, skip C01, and end on D5, record 6.
    EXPECT_TRUE(c.skip(3));    // B10(5) B12 D5
    EXPECT_EQ(6u, c.recno());
    // No accepted entry follows D5, so the skip fails and leaves the cursor at end of file.
    EXPECT_FALSE(c.skip(1));
    EXPECT_TRUE(c.eof());
}

TEST(CdxCursorTest, DescendingSeekFindsFromTheTop)
{
    // Descending order is D5, C01, B12, B10, B10, A20.
    CodeTable t(kRows, true);
    CdxCursor c(t.tag());
    ASSERT_TRUE(c.first());
    EXPECT_EQ(6u, c.recno());  // D5 first
    // A partial seek in a descending tag finds the first match from the top, so B1 meets B12
    // before B10.
    EXPECT_TRUE(c.seek(t.tag().searchKey("B1")));
    EXPECT_EQ("B12", c.key().substr(0, 3));
    // The soft miss on B11 stops on the next key in descending order, which is the smaller B10.
    EXPECT_FALSE(c.seek(t.tag().searchKey("B11"), true));
    EXPECT_EQ("B10", c.key().substr(0, 3));  // next in descending order
}

TEST(CdxCursorTest, FollowsWritesMadeWhilePositioned)
{
    CodeTable t(kRows);
    // The index is given the table as its record source before any append is reported to it.
    t.file->setRecordSource(&t.table);
    CdxCursor c(t.tag());
    ASSERT_TRUE(c.seek(t.tag().searchKey("B12")));
    for (int i = 0; i < 300; ++i) {  // enough to split the page under the cursor
        auto rec = t.table.blank();
        // Keys A0 to A299 all sort before B12, so every insert lands in or before the cursor's
        // page.
        t.table.set(rec, "CODE", "A" + std::to_string(i));
        t.table.append(rec, t.file.get());
    }
    // next() must still step from B12 to C01 though the page under the cursor has been rewritten.
    ASSERT_TRUE(c.next());
    EXPECT_EQ("C01", c.key().substr(0, 3));
}

// --- key expressions ---

TEST(CdxKeyExpression, KeysAreBuiltAsFoxProBuildsThem)
{
    // Offsets: NAME 1, QTY 11, WHEN 19, NUM 27, FLAG 31, for a 32-byte record.
    MemoryTable t = MemoryTable::withFields({{"NAME", 'C', 10},
                                             {"QTY", 'N', 8, 2},
                                             {"WHEN", 'D', 8},
                                             {"NUM", 'I', 4},
                                             {"FLAG", 'L', 1}});
    auto rec = t.blank();
    t.set(rec, "NAME", " \xE9ric b");
    // Already eight characters, so set() stores it unchanged.
    t.set(rec, "QTY", "  -12.50");
    t.set(rec, "WHEN", "20240131");
    t.set(rec, "NUM", "-2");
    t.set(rec, "FLAG", "T");
    struct Case {
        const char *name;
        const char *expr;
        std::string key;
    };
    // The STR cases trace: -12.50 at default width 10 and no decimals becomes a right-aligned -13;
    // at width 3 with one decimal -12.5 does not fit, so the decimals go and -13 remains; at width
    // 2 even -13 does not fit and the key fills with asterisks.
    const Case cases[] = {
        {"upper with accents (1252)", "UPPER(NAME)", " \xC9RIC B   "},
        {"str default width", "STR(QTY)", "       -13"},  // rounds half away
        {"str width and decimals", "STR(QTY,7,1)", "  -12.5"},
        {"dtos", "DTOS(WHEN)", "20240131"},
        {"concatenation", "LEFT(NAME,3)+DTOS(WHEN)", " \xE9r20240131"},
        {"substr", "SUBSTR(NAME,2,3)", "\xE9ri"},
        {"right", "RIGHT(NAME,4)", "b   "},
        {"alltrim keeps the width", "ALLTRIM(NAME)", "\xE9ric b    "},
        {"field name in lower case", "name", " \xE9ric b   "},
        {"integer key", "NUM", std::string("\x7F\xFF\xFF\xFE", 4)},
        {"date key (Julian day 2460341 as a double)", "WHEN",
         std::string("\xC1\x42\xC5\x5A\x80\x00\x00\x00", 8)},
        {"numeric key", "QTY", std::string("\x3F\xD6\xFF\xFF\xFF\xFF\xFF\xFF", 8)},
        {"logical key", "FLAG", "T"},
        {"str of a decimal literal", "STR(2.5,5,1)", "  2.5"},
        {"str too wide for its decimals", "STR(QTY,3,1)", "-13"},
        {"str too wide altogether", "STR(QTY,2)", "**"},
    };
    // Each expression gets a freshly created file with a single tag T; the table holds no records,
    // so only keyOf() on the prepared record is exercised.
    const auto checkAll = [&] {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            auto file = CdxFile::create(std::make_unique<MemoryDevice>(), t.layout(),
                                        {{"T", c.expr, "", false, false}}, t);
            EXPECT_EQ(c.key, file->tag("T")->keyOf(rec.data()));
        }
    };
    checkAll();
    // Regression: under the users' locale (decimal comma) STR() keys were written
    // "-12,5" and the literal 2.5 read as 2, so keys changed with the desktop.
    SCOPED_TRACE("under fr_CA.UTF-8");
    // The same cases run again after the locale macro, so any key that took the process locale's
    // decimal separator would now differ.
    LUMBRA_IN_FRENCH_LOCALE();
    checkAll();
}

// Regression (found by fuzz_expr): a date field holding stray bytes, or a datetime whose
// day number lies outside years 1 to 9999, gave DTOS() keys like "-0120-3-45", longer than
// the tag's eight characters.
TEST(CdxKeyExpression, DtosOfADamagedDateKeysAsBlank)
{
    // WHEN takes bytes 1 to 8 and STAMP bytes 9 to 16: a four-byte day number at 9 and four more
    // bytes at 13, zeroed here.
    MemoryTable t = MemoryTable::withFields({{"WHEN", 'D', 8}, {"STAMP", 'T', 8}});
    // Writes raw bytes straight into the record, bypassing set(), and returns both DTOS() results
    // joined by a bar.
    const auto dtos = [&](const std::string &when, std::int32_t day) {
        auto rec = t.blank();
        std::memcpy(rec.data() + 1, when.data(), 8);
        // The day number is copied in host byte order.
        std::memcpy(rec.data() + 9, &day, 4);
        std::memset(rec.data() + 13, 0, 4);
        const Value d = Expression::compile("DTOS(WHEN)", t.layout()).evaluate(rec.data());
        const Value s = Expression::compile("DTOS(STAMP)", t.layout()).evaluate(rec.data());
        return d.text + "|" + s.text;
    };
    // Both fields describe the same day, so both keys match.
    EXPECT_EQ("20240315|20240315", dtos("20240315", 2460385));
    EXPECT_EQ("        |        ", dtos(std::string(".250*\0\0\0", 8), -123456789));
    EXPECT_EQ("        |        ", dtos("2024-3-1", 99999999));
    // The two ends of the accepted range, year 1 and year 9999, still give eight-digit keys.
    EXPECT_EQ("00010101|99991231", dtos("00010101", 5373484));
}

TEST(CdxKeyExpression, FilterComparisons)
{
    MemoryTable t = MemoryTable::withFields({{"NAME", 'C', 10}, {"RSOLDE", 'N', 10, 2}});
    auto rec = t.blank();
    t.set(rec, "NAME", "Tremblay");
    t.setNumber(rec, "RSOLDE", 12.5);
    struct Case {
        const char *expr;
        bool result;
    };
    // As these results show, = matches 'Trem' against Tremblay while == needs the whole value;
    // DELETED() is false for this blank-started record.
    const Case cases[] = {
        {"RSOLDE  <> 0", true},  {"RSOLDE = 12.5", true},      {"RSOLDE > 20", false},
        {"NAME = 'Trem'", true}, {"NAME == 'Trem'", false},    {"NAME = \"Tremblay\"", true},
        {"!DELETED()", true},    {".NOT.DELETED() .AND. RSOLDE >= 12.5", true},
        {"DELETED() .OR. NAME < 'A'", false}, {"UPPER(NAME) = 'TREMBLAY'", true},
    };
    // test() gives the expression's logical result for the raw record image.
    for (const Case &c : cases)
        EXPECT_EQ(c.result, Expression::compile(c.expr, t.layout()).test(rec.data())) << c.expr;
}

TEST(CdxKeyExpression, UnsupportedExpressionsAreNamed)
{
    MemoryTable t = MemoryTable::withFields({{"NAME", 'C', 10}, {"AMT", 'N', 8}});
    struct Case {
        std::string expr;
        const char *named;
    };
    // Messages are matched by substring, so each case only needs a fragment of the French text the
    // error carries.
    const Case cases[] = {
        {"SOUNDEX(NAME)", "SOUNDEX"},
        {"NOPE", "NOPE"},
        {"NAME +", "fin inattendue"},
        {"LEFT(NAME, 3", "parenthèse"},
        {"NAME = 3", "types différents"},
        // Regressions: hostile headers. A literal past a long's range made the
        // conversion undefined; a huge STR() width took seconds per record.
        {"LEFT(NAME,99999999999999999999999)", "hors des bornes"},
        {"SUBSTR(NAME,1,99999999999999999999)", "hors des bornes"},
        {"STR(AMT,256)", "hors des bornes (0 à 255)"},
        {"STR(AMT,10,19)", "hors des bornes (0 à 18)"},
        {"NAME+'" + std::string(256, 'x') + "'", "chaîne de plus de 255"},
        {std::string(100, '(') + "NAME" + std::string(100, ')'), "niveaux imbriqués"},
        {std::string(100, '-') + "AMT", "niveaux imbriqués"},
    };
    // Each expression must make create() throw CdxError naming the cause; a create that returns
    // counts as a failure.
    for (const Case &c : cases) {
        try {
            CdxFile::create(std::make_unique<MemoryDevice>(), t.layout(),
                            {{"T", c.expr, "", false, false}}, t);
            ADD_FAILURE() << c.expr << " was accepted";
        } catch (const CdxError &e) {
            EXPECT_NE(std::string::npos, std::string(e.what()).find(c.named)) << e.what();
        }
    }
}

// Regression: dbf-check hung on a table whose index header held a FOR expression
// asking STR() for two billion characters per record.
TEST(CdxKeyExpression, HostileExpressionInAHeaderLeavesItsTagUnmaintainedByName)
{
    // One blank record gives create() something to key, and the FOR pads the STR() width with
    // zeros so the header carries a ten-character number.
    MemoryTable t = MemoryTable::withFields({{"NAME", 'C', 10}, {"AMT", 'N', 8}});
    t.append(t.blank());
    auto created = CdxFile::create(std::make_unique<MemoryDevice>(), t.layout(),
                                   {{"NAME", "NAME", "STR(AMT,0000000020)>' '", false, false}},
                                   t);
    created->flush();
    auto bytes = static_cast<MemoryDevice &>(created->device()).bytes();
    // Both strings are ten characters long, so the swap in place changes the width without moving
    // any other byte of the file.
    const std::string from = "0000000020", to = "2000000000";
    // std::search finds the first place those ten digits appear, which the test takes to be the
    // stored FOR expression; the assert stops the test if they are absent.
    const auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
    ASSERT_NE(bytes.end(), at);
    std::copy(to.begin(), to.end(), at);
    // Opening must still succeed, with the tag marked unsupported and the reason naming the
    // out-of-bounds width.
    auto file = CdxFile::open(std::make_unique<MemoryDevice>(bytes), t.layout());
    EXPECT_NE(std::string::npos, file->tag("NAME")->unsupportedReason().find("hors des bornes"))
        << file->tag("NAME")->unsupportedReason();
    try {
        // An append reported to this file must be refused with an error naming the tag.
        t.append(t.blank(), file.get());
        ADD_FAILURE() << "a tag whose FOR cannot be computed was written";
    } catch (const CdxError &e) {
        EXPECT_NE(std::string::npos, std::string(e.what()).find("étiquette NAME")) << e.what();
    }
}

// --- collation ---

TEST(CdxCollationTest, AccentedKeysSortAsTheFilesOwnTags)
{
    const auto dbf = xbaseFixture("vfp-northwind/customers.dbf");
    const auto cdx = xbaseFixture("vfp-northwind/Customers.CDX");
    if (!dbf || !cdx)
        GTEST_SKIP() << "fixture absent: vfp-northwind/Customers.CDX";
    MemoryTable table = MemoryTable::fromDbf(*dbf);
    auto found = CdxFile::open(std::make_unique<MemoryDevice>(readBytes(*cdx)),
                               table.layout());
    // The tag's collation is read from the file itself.
    EXPECT_EQ(Collation::Ansi, found->tag("CITY")->collation());
    CdxOpenOptions machine;
    machine.collation = Collation::Machine;
    // Forcing machine collation makes keys compare bytewise, so the stored order of accented keys
    // no longer checks out.
    auto bytewise = CdxFile::open(std::make_unique<MemoryDevice>(readBytes(*cdx)),
                                  table.layout(), machine);
    EXPECT_FALSE(verifyIndex(*bytewise, nullptr).ok()) << "ÅRHUS would sit after Z bytewise";
}

TEST(CdxCollationTest, FrenchNamesOrder)
{
    struct Case {
        const char *name;
        const char *before;
        const char *after;
    };
    const Case cases[] = {
        {"accent ignored first", "\xC9mile", "Eric"},     // Émile < Eric
        {"case ignored first", "eric", "Eugene"},
        {"hyphen before space", "Jean-Guy", "Jean"},
        {"space before letters", "Jean Guy", "Jeanne"},
        {"equal letters: bytes decide", "ERIC", "Eric"},
        {"c cedilla is c", "C\xF4t\xE9", "Cyr"},
        {"digits before letters", "9", "A"},
    };
    // Both names are padded to ten with spaces, as in a fixed-width key, so the Jean cases compare
    // against trailing blanks; a negative result means the first sorts before.
    for (const Case &c : cases) {
        std::string a = c.before, b = c.after;
        a.resize(10, ' ');
        b.resize(10, ' ');
        EXPECT_LT(compareKeys(Collation::Ansi, reinterpret_cast<const std::uint8_t *>(a.data()),
                              reinterpret_cast<const std::uint8_t *>(b.data()), 10),
                  0)
            << c.name;
    }
}

// --- damaged files ---

std::vector<std::uint8_t> smallIndexBytes()
{
    CodeTable t(kRows);
    // flush() writes everything to the device so bytes() holds the whole file.
    t.file->flush();
    return static_cast<MemoryDevice &>(t.file->device()).bytes();
}

TEST(CdxDamaged, ClearErrorsNeverCrashes)
{
    const std::vector<std::uint8_t> good = smallIndexBytes();
    // Layout of smallIndexBytes(): header 0x000, directory 0x400, tag header 0x600,
    // root leaf 0xA00.
    struct Patch {
        const char *name;
        std::size_t offset;
        std::vector<std::uint8_t> bytes;  // empty: cut the file there
        const char *message;
    };
    // "page 2560" is 0xA00, the root leaf's offset, written in decimal.
    const Patch patches[] = {
        {"truncated", 700, {}, "trop court"},
        {"directory key length", 0x0C, {0x0B, 0x00}, "longueur de clé du répertoire"},
        {"tag header outside", 0x400 + 24, {0xF0}, "hors du fichier"},
        {"root not on a page", 0x600, {0x10, 0x0A}, "hors du fichier"},
        {"leaf widths", 0xA00 + 20, {0x10, 0x04, 0x04, 0x02}, "largeurs"},
        {"too many entries", 0xA00 + 2, {0xFF, 0x00}, "trop d'entrées"},
        {"keys into entries", 0xA00 + 24, {0xFF, 0xFF, 0xFF}, "page 2560"},
        {"tag key length", 0x600 + 0x0C, {0x00, 0x01}, "longueur de clé"},
    };
    // A bare layout matching CodeTable, since the damaged file is opened without its records.
    MemoryTable layoutOnly = MemoryTable::withFields({{"CODE", 'C', 6}, {"RSOLDE", 'N', 10, 2}});
    for (const Patch &p : patches) {
        SCOPED_TRACE(p.name);
        std::vector<std::uint8_t> bytes = good;
        if (p.bytes.empty())
            bytes.resize(p.offset);
        else
            std::copy(p.bytes.begin(), p.bytes.end(), bytes.begin() + static_cast<long>(p.offset));
        // Either path passes: open() throws a CdxError carrying the file name and the expected
        // message, or the file opens and the verifier's first problem carries it.
        try {
            auto f = CdxFile::open(std::make_unique<MemoryDevice>(bytes, "X.CDX"),
                                   layoutOnly.layout());
            const VerifyReport r = verifyIndex(*f, nullptr);
            ASSERT_FALSE(r.ok());
            EXPECT_NE(std::string::npos, r.problems.front().find(p.message)) << r.problems.front();
        } catch (const CdxError &e) {
            EXPECT_EQ("X.CDX", e.fileName());
            EXPECT_NE(std::string::npos, std::string(e.what()).find(p.message)) << e.what();
        }
    }
}

// The last leaf of a tag pointed back to the first: a filter that accepts nothing
// (or a caller stepping record by record) walked the circle for ever.
TEST(CdxDamaged, LeafChainTurningBackIsAnErrorNotAnEndlessWalk)
{
    std::vector<std::pair<std::string, double>> rows;
    // 400 keys spread the tag over more than one leaf, which the asserts below require.
    for (int i = 0; i < 400; ++i)
        rows.push_back({"K" + std::to_string(1000 + i), 0});
    CodeTable t(rows);
    t.file->flush();
    std::vector<std::uint8_t> bytes = static_cast<MemoryDevice &>(t.file->device()).bytes();
    // Reads a little-endian 32-bit value at a byte offset of the file image; put32 writes one the
    // same way.
    const auto u32 = [&](std::size_t at) {
        return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8
               | std::uint32_t(bytes[at + 2]) << 16 | std::uint32_t(bytes[at + 3]) << 24;
    };
    const auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int b = 0; b < 4; ++b)
            bytes[at + static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(v >> (8 * b));
    };
    // Leaves that are not roots: attributes 2, then left and right at 4 and 8.
    std::size_t firstLeaf = 0, lastLeaf = 0;
    // Scans whole 512-byte pages from 0x400 on; a left link of all ones marks the first leaf and a
    // right link of all ones the last.
    for (std::size_t page = 0x400; page + 512 <= bytes.size(); page += 512) {
        if (bytes[page] != 2 || bytes[page + 1] != 0)
            continue;
        if (u32(page + 4) == 0xFFFFFFFFu)
            firstLeaf = page;
        if (u32(page + 8) == 0xFFFFFFFFu)
            lastLeaf = page;
    }
    ASSERT_NE(0u, firstLeaf);
    ASSERT_NE(firstLeaf, lastLeaf);
    // The last leaf's right link now points at the first leaf and the first leaf's left link at
    // the last, closing the chain into a ring both ways.
    put32(lastLeaf + 8, static_cast<std::uint32_t>(firstLeaf));
    put32(firstLeaf + 4, static_cast<std::uint32_t>(lastLeaf));

    auto f = CdxFile::open(std::make_unique<MemoryDevice>(bytes, "X.CDX"), t.table.layout());
    {
        CdxCursor c(*f->tag("CODE"), &t.table);
        // Every amount is 0, so the filter rejects every entry and first() would circle the ring
        // unless it notices the loop.
        c.setFilter("RSOLDE  <> 0");
        EXPECT_THROW(c.first(), CdxError);
    }
    for (const bool forward : {true, false}) {
        SCOPED_TRACE(forward ? "forward" : "backward");
        CdxCursor c(*f->tag("CODE"));
        int steps = 0;
        try {
            // With 400 records, 100000 steps can only be reached by circling; a walk that ends
            // without an error also fails.
            for (bool ok = forward ? c.first() : c.last(); ok && steps < 100000;
                 ok = forward ? c.next() : c.prev())
                ++steps;
            ADD_FAILURE() << "walked " << steps << " records without an error";
        } catch (const CdxError &e) {
            EXPECT_NE(std::string::npos, std::string(e.what()).find("en boucle")) << e.what();
        }
    }
}

TEST(CdxDamaged, DbfCheckReportsTheCorruptFixture)
{
    const auto dbf = xbaseFixture("corrupt/Corrupt3.DBF");
    if (!dbf)
        GTEST_SKIP() << "fixture absent: corrupt/Corrupt3.DBF";
    std::ostringstream out;
    // A non-zero result and an ERREUR line in the output are both required.
    EXPECT_NE(0, runDbfCheck(*dbf, out));
    EXPECT_NE(std::string::npos, out.str().find("ERREUR")) << out.str();
}

TEST(CdxDamaged, RepairRebuildsTheTagsTheDamagedFileNamesAndKeepsItAside)
{
    namespace fs = std::filesystem;
    // The process id keeps concurrent runs apart, and remove_all clears a directory left by an
    // earlier run.
    const fs::path dir = fs::temp_directory_path() / ("lumbra-repair-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string dbf = (dir / "CLIENTS.DBF").string(), cdx = (dir / "CLIENTS.CDX").string();
    {
        auto table = DbfTable::create(dbf, {{"NAME", 'C', 12}, {"AMT", 'N', 8, 2}});
        for (int i = 0; i < 300; ++i) {
            table->beginAppend();
            // 7919 times i modulo 300 visits each number from 0 to 299 once, so names are distinct
            // but appended out of order; amounts run from -150 to 149.
            table->setString("NAME", "Client " + std::to_string(i * 7919 % 300));
            table->setDouble("AMT", i - 150);
            table->post();
        }
        table->close();
    }
    const DbfImage image = DbfImage::load(dbf);
    // Three tags cover a plain key, a descending key whose FOR keeps only negative amounts, and a
    // unique key, all in ANSI collation.
    CdxFile::create(std::make_unique<FileDevice>(cdx, FileDevice::Mode::Replace),
                    image.info().layout,
                    {{"NAME", "UPPER(NAME)", "", false, false},
                     {"CREDIT", "AMT", "AMT<0", true, false},
                     {"UNAME", "NAME", "", false, true}},
                    image, Collation::Ansi)
        ->flush();
    // Describes every tag by name, key, FOR, direction, uniqueness and collation, so the rebuilt
    // file can be compared with the original as a whole.
    const auto tagsOf = [&] {
        auto f = CdxFile::open(std::make_unique<FileDevice>(cdx, FileDevice::Mode::ReadOnly),
                               image.info().layout);
        std::vector<std::string> out;
        for (const auto &t : f->tags())
            out.push_back(t->name() + " " + t->keyExpression() + " FOR " + t->forExpression()
                          + (t->isDescending() ? " DESC" : "") + (t->isUnique() ? " UNIQUE" : "")
                          + " " + collationName(t->collation()));
        return out;
    };
    const std::vector<std::string> before = tagsOf();
    // A leaf of the first tag turns to noise.
    std::vector<std::uint8_t> damaged = readBytes(cdx);
    // 0xA00 up to 0xC00 is 512 bytes, one whole page filled with 0xEE.
    std::fill(damaged.begin() + 0xA00, damaged.begin() + 0xC00, 0xEE);
    std::ofstream(cdx, std::ios::binary).write(reinterpret_cast<const char *>(damaged.data()),
                                               static_cast<std::streamsize>(damaged.size()));
    std::ostringstream check;
    // Only the DBF path is passed; the check is expected to reach CLIENTS.CDX beside it and return
    // 1 for the damage.
    ASSERT_EQ(1, runDbfCheck(dbf, check)) << check.str();

    std::ostringstream repair;
    // Repair must succeed, rebuild tags described exactly as before, and keep one byte-for-byte
    // copy of the damaged file under a CLIENTS.CDX.endommage- prefix.
    EXPECT_EQ(0, runDbfRepair(dbf, repair)) << repair.str();
    EXPECT_EQ(before, tagsOf());
    std::vector<fs::path> aside;
    for (const auto &e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("CLIENTS.CDX.endommage-", 0) == 0)
            aside.push_back(e.path());
    ASSERT_EQ(1u, aside.size()) << repair.str();
    EXPECT_EQ(damaged, readBytes(aside[0].string()));
    EXPECT_EQ(std::string::npos, repair.str().find("ERREUR")) << repair.str();
    fs::remove_all(dir);
}

TEST(CdxDamaged, DbfCheckPassesAGoodTable)
{
    const auto dbf = xbaseFixture("vfp-northwind/TEST10K.DBF");
    if (!dbf)
        GTEST_SKIP() << "fixture absent: vfp-northwind/TEST10K.DBF";
    std::ostringstream out;
    EXPECT_EQ(0, runDbfCheck(*dbf, out)) << out.str();
}

// --- an outside reader ---

TEST(CdxOutsideReader, IndexDumpSeesOurOrder)
{
    // The outside reader is optional; if the shell cannot find it the test is skipped.
    if (std::system("command -v index_dump >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "index_dump (libdbd-xbase-perl) absent";
    MemoryTable t = MemoryTable::withFields({{"NAME", 'C', 12}});
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "lumbra_cdx_idxdump";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "NAMES.CDX").string();
    auto file = CdxFile::create(std::make_unique<FileDevice>(path, FileDevice::Mode::Replace),
                                t.layout(), {{"NAME", "NAME", "", false, false}}, t,
                                Collation::Machine);
    for (int i = 0; i < 2000; ++i) {  // several levels
        auto rec = t.blank();
        // 7919 times i modulo 2000 covers 0 to 1999 once each, so keys arrive shuffled and 2000
        // inserts build several levels.
        t.set(rec, "NAME", "N" + std::to_string((i * 7919) % 2000));
        t.append(rec, file.get());
    }
    file->flush();
    // The order is read back with a cursor after flush(), so it reflects what was written to the
    // file.
    const std::vector<std::uint32_t> ours = orderOf(*file->tag("NAME"));
    const std::string cmd = "index_dump --type=char '" + path + "' NAME 2>&1";
    FILE *pipe = popen(cmd.c_str(), "r");
    ASSERT_NE(nullptr, pipe);
    std::vector<std::uint32_t> theirs;
    char line[256];
    // Each output line is taken to end with a record number as its last space-separated token;
    // lines without a space are ignored.
    while (std::fgets(line, sizeof line, pipe)) {
        std::string s(line);
        const auto sp = s.find_last_of(' ');
        if (sp != std::string::npos)
            theirs.push_back(static_cast<std::uint32_t>(std::stoul(s.substr(sp + 1))));
    }
    pclose(pipe);
    // Both lists must hold the same record numbers in the same order.
    EXPECT_EQ(ours, theirs);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace lumbra::dbf::test
