// Damaged and truncated files give a DbfError naming the file and the fault, never a
// crash or a read past the end.

#include "data/dbf/dbf_error.h"
#include "data/dbf/dbf_table.h"
#include "test_dbf_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace lumbra::dbf {
namespace {

using test::fromHex;

// Opening the damaged bytes must throw DbfError, so reaching ADD_FAILURE means the open succeeded.
// The error must carry the device's name "abime.dbf" and a problem text containing the expected
// substring. Any other exception type escapes and fails the test.
void expectOpenError(const std::vector<std::uint8_t> &bytes, const std::string &message)
{
    try {
        DbfTable::open(std::make_unique<MemoryDevice>(bytes, "abime.dbf"));
        ADD_FAILURE() << "opened";
    } catch (const DbfError &e) {
        EXPECT_EQ("abime.dbf", e.file());
        EXPECT_THAT(e.problem(), testing::HasSubstr(message));
    }
}

TEST(DbfDamaged, HeaderFaults)
{
    const std::vector<std::uint8_t> good = fromHex(test::kTwoRecordTableHex);
    struct Case {
        const char *name;
        // Each damage lambda edits the header in place, using the standard dBASE layout: bytes
        // 4..7 hold the record count, 8..9 the header length and 10..11 the record length. The
        // 32-byte field descriptors start at offset 32, with the type at +11, the offset at +12
        // and the length at +16.
        std::function<void(std::vector<std::uint8_t> &)> damage;
        const char *message;
    } cases[] = {
        {"empty file", [](auto &b) { b.clear(); }, "en-tête tronqué"},
        {"truncated header", [](auto &b) { b.resize(20); }, "en-tête tronqué"},
        {"header cut in the descriptors", [](auto &b) { b.resize(100); }, "en-tête tronqué"},
        {"not a table", [](auto &b) { b[0] = 0x4D; }, "type 0x4D"},
        {"header length too small", [](auto &b) { b[8] = 20; b[9] = 0; }, "longueur d'en-tête"},
        // Header length 80: the second descriptor (64..95) runs past it.
        {"descriptor past the header", [](auto &b) { b[8] = 80; b[9] = 0; }, "au-delà"},
        // Header length 160 ends right before the terminator.
        {"no terminator", [](auto &b) { b[8] = 160; b[9] = 0; }, "0x0D"},
        {"record length smaller than the fields", [](auto &b) { b[10] = 15; },
         "dépasse la longueur de fiche"},
        {"record length zero", [](auto &b) { b[10] = 0; }, "longueur de fiche"},
        {"field offset past the record", [](auto &b) { b[32 + 3 * 32 + 12] = 200; },
         "dépasse la longueur de fiche"},
        {"field length zero", [](auto &b) { b[32 + 16] = 0; }, "longueur nulle"},
        {"unknown field type", [](auto &b) { b[32 + 11] = 'Z'; }, "type inconnu"},
        {"date field of 4 bytes", [](auto &b) { b[32 + 3 * 32 + 16] = 4; }, "longueur 4"},
        {"count beyond the records", [](auto &b) { b[4] = 3; }, "annonce 3 fiches"},
        {"huge count", [](auto &b) { b[7] = 0xFF; }, "fichier tronqué"},
        {"records cut", [](auto &b) { b.resize(b.size() - 10); }, "n'en contient que 1"},
        {"unnamed field", [](auto &b) { b[32] = 0; }, "sans nom"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case damages a fresh copy, so one case's edits never carry into the next.
        std::vector<std::uint8_t> bytes = good;
        c.damage(bytes);
        expectOpenError(bytes, c.message);
    }
}

TEST(DbfDamaged, UnknownCodePageRefusesTextButReadsNumbers)
{
    std::vector<std::uint8_t> bytes = fromHex(test::kTwoRecordTableHex);
    // beginEdit comes before setString, so the refusal below comes from the code page and not from
    // the edit state.
    bytes[29] = 0x7A;  // 936, double-byte: not converted rather than converted wrongly
    auto t = DbfTable::open(std::make_unique<MemoryDevice>(bytes, "chinois.dbf"));
    EXPECT_THROW((void)t->getString("NAME"), DbfError);
    EXPECT_EQ(12.5, t->getDouble("AMT"));
    t->beginEdit();
    EXPECT_THROW(t->setString("NAME", "abc"), DbfError);
}

TEST(DbfDamaged, BadFieldContentIsAnErrorOnRead)
{
    std::vector<std::uint8_t> bytes = fromHex(test::kTwoRecordTableHex);
    bytes[161 + 6] = '*';   // AMT "*12.50"
    bytes[161 + 13] = 'x';  // WHEN "x0240131"
    auto t = DbfTable::open(std::make_unique<MemoryDevice>(bytes, "abime.dbf"));
    EXPECT_THROW((void)t->getDouble("AMT"), DbfError);
    // The field's raw text can still be read even though getDouble refuses it. A damaged date, by
    // contrast, fails even as text.
    EXPECT_EQ("*12.50", t->getString("AMT"));
    EXPECT_THROW((void)t->getString("WHEN"), DbfError);
}

// A VFP table with one memo written by the engine; memo pointer then damaged.
struct MemoTable {
    std::vector<std::uint8_t> dbf;
    std::vector<std::uint8_t> fpt;
    // The first record's deletion flag sits at byte headerLength. The only field, NOTE, therefore
    // has its memo pointer starting one byte later.
    std::size_t pointerAt = 0;
};

// Creates a one-memo table through the engine's own writer and appends one record holding
// "bonjour". Raw device pointers are kept before the unique_ptrs move into the table, so both byte
// images can be copied while t is still alive.
MemoTable makeMemoTable()
{
    auto dbfDev = std::make_unique<MemoryDevice>();
    auto fptDev = std::make_unique<MemoryDevice>();
    MemoryDevice *dbf = dbfDev.get();
    MemoryDevice *fpt = fptDev.get();
    auto t = DbfTable::create(std::move(dbfDev), std::move(fptDev), {{"NOTE", 'M'}});
    t->beginAppend();
    t->setString("NOTE", "bonjour");
    t->post();
    MemoTable m {dbf->bytes(), fpt->bytes(), t->headerLength() + 1u};
    return m;
}

TEST(DbfDamaged, MemoFaults)
{
    struct Case {
        const char *name;
        std::function<void(MemoTable &)> damage;
        const char *message;
    } cases[] = {
        {"block pointer past the end", [](MemoTable &m) { m.dbf[m.pointerAt] = 200; },
         "hors du fichier"},
        {"block pointer into the header", [](MemoTable &m) { m.dbf[m.pointerAt] = 1; },
         "hors du fichier"},
        {"length past the end", [](MemoTable &m) { m.fpt[512 + 4] = 0x7F; },
         "dépasse la fin"},
        {"memo file cut", [](MemoTable &m) { m.fpt.resize(512 + 10); }, "dépasse la fin"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new table per case, because each damage changes either the table or the memo bytes.
        // The error must name the memo device "t.fpt", not the table.
        MemoTable m = makeMemoTable();
        c.damage(m);
        auto t = DbfTable::open(std::make_unique<MemoryDevice>(m.dbf, "t.dbf"),
                                std::make_unique<MemoryDevice>(m.fpt, "t.fpt"));
        try {
            (void)t->getString("NOTE");
            ADD_FAILURE() << "read";
        } catch (const DbfError &e) {
            EXPECT_EQ("t.fpt", e.file());
            EXPECT_THAT(e.problem(), testing::HasSubstr(c.message));
        }
    }
    // A memo header without a block size, and a missing memo file.
    MemoTable m = makeMemoTable();
    // Zeroing bytes 6 and 7 clears the memo header's block size. The open itself must refuse this,
    // before any memo is read.
    m.fpt[6] = m.fpt[7] = 0;
    EXPECT_THROW(DbfTable::open(std::make_unique<MemoryDevice>(m.dbf),
                                std::make_unique<MemoryDevice>(m.fpt)),
                 DbfError);
    // Without a memo device the table still opens; only reading the memo field throws.
    auto t = DbfTable::open(std::make_unique<MemoryDevice>(m.dbf, "t.dbf"));
    EXPECT_THROW((void)t->getString("NOTE"), DbfError);
}

// Found by the fuzzer: a next-free block far past the end made a memo write grow the
// file to gigabytes.
TEST(DbfDamaged, MemoWriteRefusesAFreeBlockPastTheEnd)
{
    MemoTable m = makeMemoTable();
    m.fpt[0] = 0x7F;  // next free block 0x7F00000A
    auto t = DbfTable::open(std::make_unique<MemoryDevice>(m.dbf, "t.dbf"),
                            std::make_unique<MemoryDevice>(m.fpt, "t.fpt"));
    t->beginAppend();
    // The write must fail rather than grow the memo file out to that block. beginAppend comes
    // first, so the memo write happens inside setString.
    EXPECT_THROW(t->setString("NOTE", "suite"), DbfError);
}

}  // namespace
}  // namespace lumbra::dbf
