// Writes through the index layer: bulk creation, appends splitting pages at
// several levels, key edits, delete flags under FOR tags, descending and unique
// tags, the free-page list; the verifier must find every state consistent.

#include "cdx_test_support.h"

#include "data/dbf/cdx_cursor.h"
#include "data/dbf/cdx_error.h"
#include "data/dbf/verify.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace lumbra::dbf::test {
namespace {

MemoryTable makeTable()
{
    return MemoryTable::withFields({{"NAME", 'C', 20},
                                    {"LONGTEXT", 'C', 100},
                                    {"CODE", 'C', 6},
                                    {"AMOUNT", 'N', 12, 2},
                                    {"WHEN", 'D', 8},
                                    {"ID", 'I', 4}});
}

const std::vector<CdxTagSpec> kTags = {
    {"NAME", "UPPER(NAME)", "", false, false},
    {"LONGTEXT", "LONGTEXT", "", false, false},  // 4 entries per interior page: deep trees
    {"CODE", "CODE", "", true, true},
    {"AMOUNT", "AMOUNT", "", false, false},
    {"WHEN", "DTOS(WHEN)+STR(ID,8)", "", false, false},
    {"ID", "ID", ".NOT.DELETED()", false, false},
};

std::vector<std::uint8_t> randomRecord(const MemoryTable &t, std::mt19937 &rng, int id)
{
    static const char *names[] = {"Éric", "eric", "Émile", "Zoé", "Gagnon", "Côté", "Tremblay",
                                  "Lévesque", "Bouchard", "Ouellet", "Jean-Guy", "Jean", "Roy"};
    auto rec = t.blank();
    const std::string name = std::string(names[rng() % 13]) + " " + std::to_string(rng() % 50);
    t.set(rec, "NAME", name);
    t.set(rec, "LONGTEXT", "L" + std::to_string(rng() % 1000));
    t.set(rec, "CODE", std::to_string(rng() % 400));
    t.setNumber(rec, "AMOUNT", static_cast<double>(static_cast<int>(rng() % 20001) - 10000) / 100);
    char date[16];
    std::snprintf(date, sizeof date, "%04d%02d%02d", 1990 + static_cast<int>(rng() % 40),
                  1 + static_cast<int>(rng() % 12), 1 + static_cast<int>(rng() % 28));
    t.set(rec, "WHEN", rng() % 10 == 0 ? "" : date);
    t.set(rec, "ID", std::to_string(id - 500));
    return rec;
}

void expectConsistent(CdxFile &file, const MemoryTable &table, const char *when)
{
    const VerifyReport r = verifyIndex(file, &table);
    for (const std::string &p : r.problems)
        ADD_FAILURE() << when << ": " << p;
}

class CdxWrite : public ::testing::Test {
protected:
    void create(std::uint32_t initial, Collation c = Collation::Ansi,
                const CdxOpenOptions &options = {})
    {
        for (std::uint32_t i = 1; i <= initial; ++i)
            table.append(randomRecord(table, rng, static_cast<int>(i)));
        auto dev = std::make_unique<MemoryDevice>(std::vector<std::uint8_t>{}, "TEST.CDX");
        file = CdxFile::create(std::move(dev), table.layout(), kTags, table, c, options);
        file->setRecordSource(&table);
    }

    // Flushes and opens the bytes again, as another program would.
    void reopen()
    {
        file->flush();
        auto &dev = static_cast<MemoryDevice &>(file->device());
        CdxOpenOptions o;
        o.collation = Collation::Ansi;
        file = CdxFile::open(std::make_unique<MemoryDevice>(dev.bytes(), "TEST.CDX"),
                             table.layout(), o);
        file->setRecordSource(&table);
    }

    std::mt19937 rng{12345};
    MemoryTable table = makeTable();
    std::unique_ptr<CdxFile> file;
};

TEST_F(CdxWrite, BulkLoadThenAppendsSplitPagesAtSeveralLevels)
{
    create(300);
    expectConsistent(*file, table, "after creation");
    const int depthBefore = file->tag("LONGTEXT")->depth();
    for (int i = 301; i <= 4000; ++i)
        table.append(randomRecord(table, rng, i), file.get());
    expectConsistent(*file, table, "after appends");
    EXPECT_GT(file->tag("LONGTEXT")->depth(), depthBefore);
    EXPECT_GE(file->tag("LONGTEXT")->depth(), 4);
    reopen();
    expectConsistent(*file, table, "after reopening");
}

TEST_F(CdxWrite, PagesEvictedFromASmallCacheReachTheFileIntact)
{
    // The smallest cache: inserts evict dirty pages (written in file order, in runs)
    // long before the flush, and evicted pages are read back for later inserts.
    CdxOpenOptions small;
    small.cachePages = 64;
    create(300, Collation::Ansi, small);
    for (int i = 301; i <= 3000; ++i)
        table.append(randomRecord(table, rng, i), file.get());
    for (int i = 0; i < 1000; ++i) {
        const std::uint32_t r = 1 + rng() % table.recordCount();
        table.change(r, randomRecord(table, rng, static_cast<int>(r)), file.get());
    }
    EXPECT_GT(file->stats().diskWrites, 0u) << "nothing was evicted before the flush";
    expectConsistent(*file, table, "after appends and edits");
    reopen();
    expectConsistent(*file, table, "after reopening");
}

TEST(CdxNode, LeafSizeKeptByEntryChangesMatchesAFreshCount)
{
    // Keys sharing prefixes and trailing blanks, at record numbers whose width changes
    // the entry size; the largest record number leaves too.
    std::mt19937 rng(99);
    CdxNode n;
    n.keyLen = 12;
    n.pad = ' ';
    auto freshCount = [](const CdxNode &node) {
        CdxNode copy = node;
        copy.sizeKnown = false;
        return leafBytesNeeded(copy, ' ');
    };
    leafBytesNeeded(n, ' ');  // starts the running count on the empty leaf
    for (int step = 0; step < 2000; ++step) {
        if (n.count() > 0 && rng() % 3 == 0) {
            const std::size_t at = rng() % n.count();
            const bool dropMax = rng() % 2 == 0;
            std::size_t i = at;
            if (dropMax)
                i = static_cast<std::size_t>(std::max_element(n.recnos.begin(), n.recnos.end())
                                             - n.recnos.begin());
            n.eraseEntry(i);
        } else {
            std::string key = "AB" + std::string(rng() % 4, 'C') + std::to_string(rng() % 100);
            key.resize(n.keyLen, ' ');
            const std::uint32_t recno = rng() % 2 ? rng() % 300 : rng() % 5000000;
            n.insertEntry(n.count() == 0 ? 0 : rng() % (n.count() + 1),
                          reinterpret_cast<const std::uint8_t *>(key.data()), recno);
        }
        ASSERT_EQ(freshCount(n), leafBytesNeeded(n, ' ')) << "after step " << step;
    }
}

// Bug 2026-12-12: a leaf over 488 bytes of entries was encoded past the end of the
// page buffer (heap corruption) instead of being refused.
TEST(CdxNode, OverfullNodeIsRefusedNotWrittenPastThePage)
{
    CdxNode leaf;
    leaf.keyLen = 20;
    leaf.pad = ' ';
    for (std::uint32_t i = 0; i < 40; ++i) {  // 40 distinct 20-byte keys: far over 488 bytes
        std::string key = std::to_string(1000000 + i * 7919) + "XYZXYZXYZXYZX";
        leaf.insertEntry(i, reinterpret_cast<const std::uint8_t *>(key.data()), i + 1);
    }
    CdxNode interior;
    interior.leaf = false;
    interior.keyLen = 20;
    const std::string key(20, 'K');
    for (std::uint32_t i = 0; i <= interiorCapacity(20); ++i)
        interior.insertEntry(i, reinterpret_cast<const std::uint8_t *>(key.data()), i, 512);
    std::uint8_t page[kCdxPageSize];
    EXPECT_THROW(encodeNode(leaf, ' ', page), CdxError);
    EXPECT_THROW(encodeNode(interior, ' ', page), CdxError);
}

TEST_F(CdxWrite, EditsAndDeleteFlagsKeepEveryTagInStep)
{
    create(1500);
    for (int i = 0; i < 3000; ++i) {
        const std::uint32_t r = 1 + rng() % table.recordCount();
        auto rec = rng() % 3 == 0 ? table.record(r) : randomRecord(table, rng, static_cast<int>(r));
        if (rng() % 4 == 0)
            rec[0] = rec[0] == '*' ? ' ' : '*';  // delete or recall
        table.change(r, rec, file.get());
    }
    expectConsistent(*file, table, "after edits");
    reopen();
    expectConsistent(*file, table, "after reopening");
}

TEST_F(CdxWrite, EmptiedPagesGoToTheFreeListAndAreReused)
{
    create(2000);
    // Delete most records: the FOR .NOT.DELETED() tag loses their keys and pages.
    for (std::uint32_t r = 1; r <= 1900; ++r) {
        auto rec = table.record(r);
        rec[0] = '*';
        table.change(r, rec, file.get());
    }
    file->flush();
    expectConsistent(*file, table, "after deletions");
    ASSERT_NE(kCdxNoPage, file->freeListHead());
    for (std::uint32_t r = 1; r <= 1900; ++r) {
        auto rec = table.record(r);
        rec[0] = ' ';
        table.change(r, rec, file.get());
    }
    file->flush();
    expectConsistent(*file, table, "after recalls");
    // Keys coming back one by one fill pages less than the bulk load did, so the
    // file may grow, but only once every freed page is in use again.
    EXPECT_EQ(kCdxNoPage, file->freeListHead()) << "freed pages were not reused";
}

TEST_F(CdxWrite, DescendingTagWalksBackwards)
{
    create(500);
    CdxTag &code = *file->tag("CODE");
    ASSERT_TRUE(code.isDescending());
    std::vector<std::string> keys;
    CdxCursor c(code);
    for (bool ok = c.first(); ok; ok = c.next())
        keys.push_back(c.key());
    ASSERT_FALSE(keys.empty());
    EXPECT_TRUE(std::is_sorted(keys.rbegin(), keys.rend()));
    // Backwards from the end gives the same records reversed.
    std::vector<std::string> back;
    for (bool ok = c.last(); ok; ok = c.prev())
        back.push_back(c.key());
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(keys, back);
}

TEST_F(CdxWrite, UniqueTagKeepsTheFirstRecordAndHandsTheKeyOnWhenItLeaves)
{
    table = MemoryTable::withFields({{"CODE", 'C', 4}});
    for (const char *v : {"AAA", "BBB", "AAA"}) {
        auto rec = table.blank();
        table.set(rec, "CODE", v);
        table.append(rec);
    }
    file = CdxFile::create(std::make_unique<MemoryDevice>(), table.layout(),
                           {{"CODE", "CODE", "", false, true}}, table);
    file->setRecordSource(&table);
    CdxTag &t = *file->tag("CODE");
    EXPECT_EQ((std::vector<std::uint32_t>{1, 2}), orderOf(t));
    auto rec = table.blank();
    table.set(rec, "CODE", "BBB");
    table.append(rec, file.get());  // record 4: BBB already held by record 2
    EXPECT_EQ((std::vector<std::uint32_t>{1, 2}), orderOf(t));
    table.set(rec, "CODE", "CCC");
    table.change(1, rec, file.get());  // record 1 leaves AAA: record 3 takes it
    EXPECT_EQ((std::vector<std::uint32_t>{3, 2, 1}), orderOf(t));
    expectConsistent(*file, table, "unique");
}

// Regression: an edit of a record the index held under another key left the old
// key in place and added the new one ("présent deux fois"), and later writes went
// on into the damaged file.
TEST_F(CdxWrite, EditOfARecordMissingUnderItsOldKeyIsRefusedAndNothingMoreIsWritten)
{
    create(50);
    file->flush();
    // The table changes behind the index's back: record 7's keys are now stale.
    table.change(7, randomRecord(table, rng, 7));
    const auto before = static_cast<MemoryDevice &>(file->device()).bytes();
    try {
        table.change(7, randomRecord(table, rng, 7), file.get());
        FAIL() << "the edit went through";
    } catch (const CdxError &e) {
        const std::string what = e.what();
        EXPECT_NE(std::string::npos, what.find("enregistrement 7")) << what;
        EXPECT_NE(std::string::npos, what.find("lumbra-admin dbf-check --repair")) << what;
    }
    EXPECT_THROW(table.append(randomRecord(table, rng, 51), file.get()), CdxError);
    file->flush();
    EXPECT_EQ(before, static_cast<MemoryDevice &>(file->device()).bytes());
}

// Regression: a page damaged under a tag's root, met while opening, gave the repair
// advice twice ("».. Reconstruisez…").
TEST_F(CdxWrite, DamageMetOnOpeningGivesTheRepairAdviceOnce)
{
    create(50);
    file->flush();
    std::vector<std::uint8_t> bytes = static_cast<MemoryDevice &>(file->device()).bytes();
    ASSERT_GT(bytes.size(), 1028u);
    std::fill(bytes.begin() + 1024, bytes.begin() + 1028, 0xFF);
    CdxOpenOptions o;
    o.collation = Collation::Ansi;
    o.tablePath = "/donnees/TEST.DBF";
    try {
        file = CdxFile::open(std::make_unique<MemoryDevice>(bytes, "TEST.CDX"), table.layout(), o);
        FAIL() << "the damaged file opened";
    } catch (const CdxError &e) {
        const std::string what = e.what();
        const std::string advice = "lumbra-admin dbf-check --repair /donnees/TEST.DBF";
        const std::size_t at = what.find(advice);
        ASSERT_NE(std::string::npos, at) << what;
        EXPECT_EQ(std::string::npos, what.find(advice, at + 1)) << what;
        EXPECT_EQ(std::string::npos, what.find("..")) << what;
    }
}

// Regression: the order of each tag was guessed from its keys at every open, so a
// tag with too few keys to tell fell back to the accent-blind order, binary field
// or not, and one file ended with the same binary field in two orders.
TEST(CdxCollation, DecidedOncePerFileAndBinaryFieldsAlwaysInByteOrder)
{
    RecordLayout layout = MemoryTable::withFields({{"BIN", 'C', 4}, {"NAME", 'C', 4}}).layout();
    layout.fields[0].flags |= 0x04;  // binary (NOCPTRANS)
    MemoryTable table(layout);
    for (const char *v : {"a1", "B2", "\xC9" "3", "z4"}) {
        auto rec = table.blank();
        table.set(rec, "BIN", v);
        table.set(rec, "NAME", v);
        table.append(rec);
    }
    const std::vector<CdxTagSpec> tags = {{"BIN", "BIN", "", false, false},
                                          {"BINFEW", "BIN", "LEFT(BIN,1)='z'", false, false},
                                          {"NAME", "NAME", "", false, false},
                                          {"NAMEFEW", "NAME", "LEFT(NAME,1)='z'", false, false}};
    auto created = CdxFile::create(std::make_unique<MemoryDevice>(), table.layout(), tags,
                                   table, Collation::Ansi);
    created->flush();
    const auto bytes = static_cast<MemoryDevice &>(created->device()).bytes();
    // One tag's lone key fits every order: the file's other text tag decides.
    CdxOpenOptions guess;
    guess.ambiguousCollation = Collation::Machine;
    CdxOpenOptions declared;
    declared.collation = Collation::Ansi;
    for (const CdxOpenOptions &options : {guess, declared}) {
        auto file = CdxFile::open(std::make_unique<MemoryDevice>(bytes), table.layout(),
                                  options);
        file->setRecordSource(&table);
        for (const auto &[tag, want] : std::vector<std::pair<std::string, Collation>>{
                 {"BIN", Collation::Machine}, {"BINFEW", Collation::Machine},
                 {"NAME", Collation::Ansi}, {"NAMEFEW", Collation::Ansi}})
            EXPECT_EQ(collationName(want), std::string(collationName(file->tag(tag)->collation())))
                << tag;
        EXPECT_EQ((std::vector<std::uint32_t>{2, 1, 4, 3}), orderOf(*file->tag("BIN")));
        EXPECT_EQ((std::vector<std::uint32_t>{1, 2, 3, 4}), orderOf(*file->tag("NAME")));
        EXPECT_TRUE(verifyIndex(*file, &table).ok());
    }
}

// Regression: bulk-built leaves were packed full, so nearly every first insert among
// existing keys split its leaf (10,000 random inserts into a 1M-key tag wrote
// 150,217 pages and grew the index by half). Counted in pages, never timed.
TEST(CdxBulkRoom, RandomInsertsIntoABulkBuiltTagRarelySplit)
{
    MemoryTable table = MemoryTable::withFields({{"CODE", 'C', 8}});
    std::mt19937 rng(99);
    const auto randomCode = [&] {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%08u", static_cast<unsigned>(rng() % 100000000));
        auto rec = table.blank();
        table.set(rec, "CODE", buf);
        return rec;
    };
    for (int i = 0; i < 20000; ++i)
        table.append(randomCode());
    auto file = CdxFile::create(std::make_unique<MemoryDevice>(), table.layout(),
                                {{"CODE", "CODE", "", false, false}}, table);
    file->setRecordSource(&table);
    const std::uint64_t pagesBefore = file->fileSize() / kCdxPageSize;
    for (int i = 0; i < 1000; ++i)
        table.append(randomCode(), file.get());
    const std::uint64_t added = file->fileSize() / kCdxPageSize - pagesBefore;
    // About 300 leaves, most of them receiving an insert: packed full, each split.
    EXPECT_LT(added, pagesBefore / 20) << pagesBefore << " pages before";
    EXPECT_TRUE(verifyIndex(*file, &table).ok());
}

// Regression: each hand-over of a unique key read the table from its start to find
// the next holder (113 ms per edit at 1M records). Counted in records read.
TEST(CdxUniqueHandOver, CostsTheKeysHoldersNotTheTable)
{
    struct CountingTable : MemoryTable {
        using MemoryTable::MemoryTable;
        mutable std::size_t reads = 0;
        bool readRecord(std::uint32_t recno, std::vector<std::uint8_t> &out) const override
        {
            ++reads;
            return MemoryTable::readRecord(recno, out);
        }
    };
    CountingTable table(MemoryTable::withFields({{"CODE", 'C', 6}}).layout());
    const auto withCode = [&](const std::string &code) {
        auto rec = table.blank();
        table.set(rec, "CODE", code);
        return rec;
    };
    for (int i = 0; i < 2000; ++i)  // 200 keys, 10 holders each
        table.append(withCode("K" + std::to_string(i % 200)));
    auto file = CdxFile::create(std::make_unique<MemoryDevice>(), table.layout(),
                                {{"CODE", "CODE", "", false, true}}, table);
    file->setRecordSource(&table);
    table.reads = 0;
    // Each first holder leaves its key, twice over: the next holders take it.
    for (std::uint32_t r = 1; r <= 400; ++r)
        table.change(r, withCode("N" + std::to_string(r)), file.get());
    table.append(withCode("K5"), file.get());  // a later holder of a key in waiting
    EXPECT_LE(table.reads, table.recordCount()) << "the table was read more than once";
    const VerifyReport report = verifyIndex(*file, &table);
    EXPECT_TRUE(report.ok()) << (report.problems.empty() ? "" : report.problems.front());
    // K0 was held by records 1, 201, 401…: the first two left it.
    EXPECT_TRUE(file->tag("CODE")->find("K0    ", 401).valid());
}

TEST_F(CdxWrite, CreatedFileHasTheVisualFoxProLayout)
{
    create(10, Collation::Machine);
    file->flush();
    const auto &bytes = static_cast<MemoryDevice &>(file->device()).bytes();
    ASSERT_GE(bytes.size(), 0x600u + 1024);
    EXPECT_EQ(0u, bytes.size() % 512);
    EXPECT_EQ(0x00, bytes[0]);  // root of the directory: 0x400
    EXPECT_EQ(0x04, bytes[1]);
    EXPECT_EQ(10, bytes[0x0C]);   // directory key length
    EXPECT_EQ(0xE0, bytes[0x0E]); // compact, compound, structural
    EXPECT_EQ(0x03, bytes[0x400]); // directory: root leaf
    EXPECT_EQ(6, bytes[0x402]);   // six tags
    EXPECT_EQ(0x60, bytes[0x600 + 0x0E] & 0xF0);
}

}  // namespace
}  // namespace lumbra::dbf::test
