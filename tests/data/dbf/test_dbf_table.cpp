// Reading, navigating and writing tables on memory devices and temporary files.

#include "data/dbf/dbf_error.h"
#include "data/dbf/dbf_format.h"
#include "data/dbf/dbf_scan.h"
#include "data/dbf/dbf_table.h"
#include "test_dbf_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>

namespace lumbra::dbf {
namespace {

using test::fromHex;

// The device pointer is owned by the table and is only valid while table lives; tests use it to
// inspect or alter the stored bytes.
struct OpenedTable {
    MemoryDevice *device;  // owned by table
    std::unique_ptr<DbfTable> table;
};

OpenedTable openBytes(std::vector<std::uint8_t> bytes)
{
    auto dev = std::make_unique<MemoryDevice>(std::move(bytes), "essai.dbf");
    MemoryDevice *raw = dev.get();
    // raw is taken before the move, which leaves dev empty.
    return {raw, DbfTable::open(std::move(dev))};
}

// Local date in the header's form: year modulo 100, month and day, as compared against bytes 1 to
// 3 after create and append.
std::vector<std::uint8_t> todayBytes()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm {};
    localtime_r(&now, &tm);
    return {std::uint8_t((tm.tm_year + 1900) % 100), std::uint8_t(tm.tm_mon + 1),
            std::uint8_t(tm.tm_mday)};
}

// Field names are looked up without regard to case ("amt", "Amt", "AMT").
TEST(DbfTableRead, HandWrittenFoxProTable)
{
    auto [dev, t] = openBytes(fromHex(test::kTwoRecordTableHex));
    EXPECT_EQ(0x03, t->tableType());
    EXPECT_EQ(2u, t->recordCount());
    // 161 = 32 header bytes + 4 descriptors × 32 + 1 terminator.
    EXPECT_EQ(161, t->headerLength());
    // 21 = 1 deletion flag + NAME 5 + AMT 6 + OK 1 + WHEN 8.
    EXPECT_EQ(21, t->layout().recordLength);
    EXPECT_EQ(1252, t->codec().number());
    EXPECT_EQ(2024, t->lastUpdate().year);
    ASSERT_EQ(4u, t->layout().fields.size());
    // AMT starts after the deletion flag (1) and NAME (5).
    EXPECT_EQ(6u, t->layout().find("amt")->offset);

    EXPECT_EQ(1u, t->recno());
    EXPECT_EQ("Élan", t->getString("name"));
    EXPECT_EQ("12.50", t->getString("Amt"));
    EXPECT_EQ(12.5, t->getDouble("AMT"));
    EXPECT_TRUE(t->getBool("ok"));
    EXPECT_EQ("2024-01-31", t->getString("when"));
    EXPECT_FALSE(t->deleted());
    EXPECT_THROW((void)t->getString("absent"), DbfError);
    // getInt refuses the fraction but accepts -3.00 further down.
    EXPECT_THROW((void)t->getInt("AMT"), DbfError);  // 12.50 is not whole
    EXPECT_THROW((void)t->getDouble("WHEN"), DbfError);

    // The deleted record is hidden…
    t->next();
    // With deleted records hidden, next skips record 2 and goes past the end; recno there is
    // recordCount + 1.
    EXPECT_TRUE(t->eof());
    EXPECT_EQ(3u, t->recno());
    // …but goTo reaches it, and showing deleted records lists it.
    t->goTo(2);
    EXPECT_TRUE(t->deleted());
    EXPECT_EQ("Zoé", t->getString("NAME"));
    EXPECT_EQ(-3.0, t->getDouble("AMT"));
    EXPECT_EQ(-3, t->getInt("AMT"));
    // A blank date reads as an empty string, and a blank logical as false.
    EXPECT_EQ("", t->getString("WHEN"));
    EXPECT_FALSE(t->getBool("OK"));
    t->setShowDeleted(true);
    t->first();
    t->next();
    EXPECT_EQ(2u, t->recno());
    EXPECT_FALSE(t->eof());
    // goTo only accepts 1 to recordCount.
    EXPECT_THROW(t->goTo(3), DbfError);
    EXPECT_THROW(t->goTo(0), DbfError);
}

TEST(DbfTableRead, BofEofAndSkipFollowFoxPro)
{
    auto [dev, t] = openBytes(fromHex(test::kTwoRecordTableHex));
    t->setShowDeleted(true);
    t->first();
    EXPECT_FALSE(t->bof());
    // prior from the first record sets bof without moving.
    t->prior();  // before the first: bof, still on record 1
    EXPECT_TRUE(t->bof());
    EXPECT_EQ(1u, t->recno());
    // skip past the end stops at eof, where recordBytes gives null.
    t->skip(5);
    EXPECT_TRUE(t->eof());
    EXPECT_EQ(nullptr, t->recordBytes());
    // skip(-1) from eof goes back to the last record, 2.
    t->skip(-1);
    EXPECT_EQ(2u, t->recno());
    t->last();
    EXPECT_EQ(2u, t->recno());
    t->setShowDeleted(false);
    // With deleted records hidden, last lands on record 1, since 2 is deleted.
    t->last();
    EXPECT_EQ(1u, t->recno());
}

// Builds a table of every writable type; returns the devices' owner.
std::unique_ptr<DbfTable> createAllTypes(MemoryDevice **dev, TableFormat format)
{
    // Both devices are handed to the created table; *dev keeps a raw view of the table device for
    // byte checks.
    auto table = std::make_unique<MemoryDevice>(std::vector<std::uint8_t> {}, "tout.dbf");
    auto memo = std::make_unique<MemoryDevice>(std::vector<std::uint8_t> {}, "tout.fpt");
    *dev = table.get();
    std::vector<FieldSpec> fields = {
        {"NOM", 'C', 20, 0}, {"MONTANT", 'N', 10, 2}, {"ACTIF", 'L', 1, 0},
        {"DATEPAIE", 'D', 8, 0}, {"NOTE", 'M', 0, 0},
    };
    if (format == TableFormat::VisualFoxPro) {
        fields.push_back({"NBR", 'I', 4, 0});
        fields.push_back({"TAUX", 'B', 8, 3});
        fields.push_back({"PRIX", 'Y', 8, 4});
        fields.push_back({"QUAND", 'T', 8, 0});
        // The fifth member makes OPTION nullable, which only the Visual FoxPro format accepts.
        fields.push_back({"OPTION", 'C', 5, 0, true});
    }
    CreateOptions options;
    options.format = format;
    // Sets the structural index flag checked in header byte 28 below.
    options.structuralCdx = true;
    return DbfTable::create(std::move(table), std::move(memo), fields, options);
}

// A DbfScan walks forward on its own and must agree with the table's getters on every field of
// each record it visits. The recnos seen show that the scan follows the table's showDeleted
// setting at the time it is made.
TEST(DbfScan, ReadsEveryFieldAsTheGettersDo)
{
    MemoryDevice *dev = nullptr;
    auto t = createAllTypes(&dev, TableFormat::VisualFoxPro);
    t->beginAppend();
    t->setString("NOM", "Scierie Saint-Éloi");
    t->setDouble("MONTANT", -0.125);
    t->setBool("ACTIF", true);
    t->setString("DATEPAIE", "2023-12-31");
    t->setString("NOTE", "Payé le 1er");
    t->setInt("NBR", -7);
    t->setDouble("TAUX", 0.1);
    t->setDouble("PRIX", 1.15);
    t->setString("QUAND", "2000-01-01 12:30:15");
    t->post();
    // Record 2 sets nothing but OPTION to null, so every other field is blank.
    t->beginAppend();  // blanks and a null
    t->setNull("OPTION");
    t->post();
    t->beginAppend();
    t->setString("NOM", "Effacé");
    t->post();
    // Marks record 3, the record just posted.
    t->setDeleted(true);

    auto readAll = [&](bool showDeleted) {
        t->setShowDeleted(showDeleted);
        std::vector<std::uint32_t> seen;
        DbfScan scan(*t);
        while (scan.next()) {
            seen.push_back(scan.recno());
            // The table is moved to the scan's record for comparison; the scan keeps its own
            // position.
            t->goTo(scan.recno());
            EXPECT_EQ(t->deleted(), scan.deleted());
            for (int f = 0; f < static_cast<int>(t->layout().fields.size()); ++f) {
                const char type = t->layout().fields[static_cast<std::size_t>(f)].type;
                // Type '0' is the _NullFlags system field, which has no getter value to compare.
                if (type == '0')
                    continue;  // _NullFlags
                SCOPED_TRACE(t->layout().fields[static_cast<std::size_t>(f)].name);
                EXPECT_EQ(t->getString(f), scan.getString(f));
                EXPECT_EQ(t->isNull(f), scan.isNull(f));
                EXPECT_EQ(t->rawField(f), scan.rawField(f));
                if (type == 'N' || type == 'I' || type == 'B' || type == 'Y') {
                    EXPECT_EQ(t->getDouble(f), scan.getDouble(f));
                }
                if (type == 'L') {
                    EXPECT_EQ(t->getBool(f), scan.getBool(f));
                }
            }
        }
        // Once next() has returned false there is no current record, so reads throw.
        EXPECT_THROW(scan.getString(0), DbfError);  // past the end: no record
        return seen;
    };
    EXPECT_EQ((std::vector<std::uint32_t> {1, 2}), readAll(false));
    EXPECT_EQ((std::vector<std::uint32_t> {1, 2, 3}), readAll(true));

    // A filter compares the stored bytes with the text put in the code page once.
    t->setShowDeleted(false);
    DbfScan scan(*t);
    EXPECT_THROW(scan.rawField(0), DbfError);  // before the first record
    ASSERT_TRUE(scan.next());
    // rawText gives the stored bytes, still in the code page and without trailing blanks: 18 bytes
    // here, É taking one.
    EXPECT_EQ(t->codec().fromUtf8("Scierie Saint-Éloi"), scan.rawText(t->fieldIndex("NOM")));
    // An out-of-range index throws, and so does reading a C field as a logical.
    EXPECT_THROW(scan.getDouble(99), DbfError);
    EXPECT_THROW(scan.getBool(t->fieldIndex("NOM")), DbfError);
}

// The scan's own conversions of text, dates and logicals against the table's, on the
// bytes where a word-at-a-time or table-driven path could slip: accents on either side
// of an 8-byte boundary, NULs (kept: only spaces are trimmed), 29 February, bad dates.
TEST(DbfScan, FastConversionsAgreeWithTheTableOnAwkwardBytes)
{
    struct Case {
        const char *what;
        std::string text;  // C20, in code page 1252
        std::string date;  // D
        char logical;
    };
    const std::vector<Case> cases = {
        {"blank", std::string(20, ' '), "        ", ' '},
        {"accent before a word boundary", "Scierie\xC9loi", "20240229", 'T'},
        {"accent after a word boundary", "Scierie S\xE9", "20000229", 'y'},
        {"every byte accented", std::string(20, '\xE9'), "19991231", 'n'},
        {"NULs are not blanks", std::string("ab\0\0", 4) + std::string(16, ' '), "00000000", '?'},
        {"text filling the field", "abcdefghijklmnopqrs\xFF", "20230229", 'F'},  // no 29 Feb 2023
        {"date with a blank", "x", "2024 101", 'f'},
        {"month 13", "x", "20241301", 't'},
    };
    auto dev = std::make_unique<MemoryDevice>(std::vector<std::uint8_t> {}, "bizarre.dbf");
    MemoryDevice *bytes = dev.get();
    CreateOptions options;
    options.format = TableFormat::FoxPro2;
    auto t = DbfTable::create(std::move(dev), nullptr,
                              {{"TEXTE", 'C', 20}, {"QUAND", 'D', 8}, {"OK", 'L', 1}}, options);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // One blank record per case, overwritten byte by byte below.
        t->beginAppend();
        t->post();
    }
    // The bytes as another program may have left them, written past the table's checks.
    const FieldInfo &texte = t->layout().fields[0], &quand = t->layout().fields[1],
                    &ok = t->layout().fields[2];
    // A copy is patched and reopened on a new device, so the table that wrote it is left
    // untouched.
    std::vector<std::uint8_t> image = bytes->bytes();
    // Header length = size - end marker - records. Here 129 + 8 × 30 + 1 = 370 bytes.
    const std::size_t header = image.size() - 1 - cases.size() * t->layout().recordLength;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        std::uint8_t *rec = image.data() + header + i * t->layout().recordLength;
        std::string text = cases[i].text;
        // Padded with blanks to the field's 20; the NUL case is already 20 long.
        text.resize(20, ' ');
        std::memcpy(rec + texte.offset, text.data(), 20);
        std::memcpy(rec + quand.offset, cases[i].date.data(), 8);
        rec[ok.offset] = static_cast<std::uint8_t>(cases[i].logical);
    }
    auto read = DbfTable::open(std::make_unique<MemoryDevice>(image, "bizarre.dbf"));
    DbfScan scan(*read);
    // The table and the scan move in step over records 1 to 8, none of them deleted.
    read->first();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(scan.next());
        for (int f = 0; f < 3; ++f) {
            std::string fromTable, fromScan;
            bool tableFailed = false, scanFailed = false;
            try {
                fromTable = read->getString(f);
            } catch (const DbfError &) {
                tableFailed = true;
            }
            try {
                fromScan = scan.getString(f);
            } catch (const DbfError &) {
                scanFailed = true;
            }
            // Both must fail together and, when neither does, give the same text.
            EXPECT_EQ(tableFailed, scanFailed) << "field " << f;
            EXPECT_EQ(fromTable, fromScan) << "field " << f;
        }
        EXPECT_EQ(read->getBool(2), scan.getBool(2));
        read->next();
    }
    // Spot checks of what both give.
    read->goTo(2);
    // Byte 0xC9 is É in code page 1252, kept with no blank added across the 8-byte boundary.
    EXPECT_EQ("ScierieÉloi", read->getString(0));
    EXPECT_EQ("2024-02-29", read->getString(1));
    read->goTo(5);
    // The NULs survive; only trailing spaces are trimmed.
    EXPECT_EQ(std::string("ab\0\0", 4), read->getString(0));
    EXPECT_EQ("", read->getString(1));
    // An unrecognised logical byte '?' reads as an empty string.
    EXPECT_EQ("", read->getString(2));
    read->goTo(6);
    // 29 February 2023 does not exist, so reading the date throws.
    EXPECT_THROW(read->getString(1), DbfError);
}

// Each record is 1 deletion flag + 10 + 20 bytes. The scan must return records 1 to 5000 in order
// across its read blocks, and an empty table must give no record at all.
TEST(DbfScan, CrossesReadBlocksInOrder)
{
    // 5000 records of 31 bytes: several read blocks, the last one partial.
    auto dev = std::make_unique<MemoryDevice>(std::vector<std::uint8_t> {}, "long.dbf");
    CreateOptions options;
    options.format = TableFormat::FoxPro2;
    auto t = DbfTable::create(std::move(dev), nullptr, {{"NUM", 'N', 10, 0}, {"TEXTE", 'C', 20}},
                              options);
    for (int i = 1; i <= 5000; ++i) {
        t->beginAppend();
        t->setInt("NUM", i);
        t->setString("TEXTE", i % 2 ? "impair" : "pair");
        t->post();
    }
    DbfScan scan(*t);
    std::uint32_t expected = 0;
    double sum = 0;
    while (scan.next()) {
        ASSERT_EQ(++expected, scan.recno());
        ASSERT_EQ(static_cast<double>(expected), scan.getDouble(0));
        // Comparing raw text with "pair" works without decoding because it is plain ASCII.
        if (scan.rawText(1) == "pair")
            sum += scan.getDouble(0);
    }
    EXPECT_EQ(5000u, expected);
    // The even numbers from 2 to 5000 are 2500 terms with an average of 2501.
    EXPECT_EQ(2501 * 2500.0, sum);  // 2 + 4 + … + 5000
    auto empty = DbfTable::create(
        std::make_unique<MemoryDevice>(std::vector<std::uint8_t> {}, "vide.dbf"), nullptr,
        {{"NUM", 'N', 10, 0}}, options);
    // A table with no records ends the scan on the first next().
    EXPECT_FALSE(DbfScan(*empty).next());
}

// A new FoxPro 2 table has five descriptors and no backlink: header 32 + 160 + 1 = 193 bytes, then
// the end marker, with no record between them.
TEST(DbfTableWrite, CreateGivesTheExactFoxProHeader)
{
    MemoryDevice *dev = nullptr;
    auto t = createAllTypes(&dev, TableFormat::FoxPro2);
    const std::vector<std::uint8_t> &b = dev->bytes();
    const std::size_t headerLength = 32 + 5 * 32 + 1;  // no backlink in FoxPro 2.x
    ASSERT_EQ(headerLength + 1, b.size());
    EXPECT_EQ(format::kTypeFoxProMemo, b[0]);  // 0xF5: FoxPro 2.x with memo
    EXPECT_EQ(todayBytes(), std::vector<std::uint8_t>(b.begin() + 1, b.begin() + 4));
    // Header length is stored little-endian in bytes 8 and 9, record length in 10 and 11. In this
    // format the memo field takes 10 bytes.
    EXPECT_EQ(headerLength, b[8] | (b[9] << 8));
    EXPECT_EQ(1 + 20 + 10 + 1 + 8 + 10, b[10] | (b[11] << 8));
    EXPECT_EQ(0x01, b[28]);  // structural CDX
    // Byte 29 is the code page; 0x03 is 1252, which the table gets when none is asked for.
    EXPECT_EQ(0x03, b[29]);
    EXPECT_EQ(format::kHeaderTerminator, b[headerLength - 1]);
    EXPECT_EQ(format::kEndOfFile, b[headerLength]);
    // Descriptor of MONTANT: name, type, offset 21, length 10, decimals 2.
    const std::vector<std::uint8_t> montant(b.begin() + 64, b.begin() + 96);
    EXPECT_EQ(fromHex("4d4f4e54414e5400000000 4e 15000000 0a 02 00 00000000 00 0000000000000000"),
              montant);
}

TEST(DbfTableWrite, CreateVisualFoxProAddsBacklinkAndNullFlags)
{
    MemoryDevice *dev = nullptr;
    auto t = createAllTypes(&dev, TableFormat::VisualFoxPro);
    const std::vector<std::uint8_t> &b = dev->bytes();
    const std::size_t fields = 11;  // ten and _NullFlags
    EXPECT_EQ(format::kTypeVfp, b[0]);
    // 32 + 11 × 32 + 1 + 263 = 648: header, descriptors, terminator and the 263-byte backlink.
    EXPECT_EQ(32 + 32 * fields + 1 + 263, t->headerLength());
    EXPECT_EQ(0x03, b[28]);  // structural CDX + memo
    ASSERT_EQ(fields, t->layout().fields.size());
    const FieldInfo *nullFlags = t->layout().find("_NULLFLAGS");
    ASSERT_NE(nullptr, nullFlags);
    EXPECT_EQ('0', nullFlags->type);
    EXPECT_EQ(0x05, nullFlags->flags);
    // OPTION is the only nullable field, so it takes bit 0 of _NullFlags.
    EXPECT_EQ(0, t->layout().find("OPTION")->nullBit);
    EXPECT_EQ(0x04, t->layout().find("NBR")->flags);  // binary, as VFP marks I/B/Y/T
    // Here the memo field is stored in 4 bytes, where FoxPro 2 used 10.
    EXPECT_EQ(4, t->layout().find("NOTE")->length);
    EXPECT_EQ(t->headerLength() + 1u, b.size());
}

TEST(DbfTableWrite, AppendFillsOnlyNamedFieldsAndKeepsHeaderAndEndMarker)
{
    MemoryDevice *dev = nullptr;
    auto t = createAllTypes(&dev, TableFormat::FoxPro2);
    t->beginAppend();
    t->setString("nom", "Bédard, Hélène");
    t->setDouble("montant", 1234.5);
    t->post();
    t->beginAppend();
    t->setBool("ACTIF", true);
    t->setString("DATEPAIE", "2024/03/15");
    t->post();

    const std::vector<std::uint8_t> &b = dev->bytes();
    const std::size_t hl = t->headerLength();
    const std::size_t rl = t->layout().recordLength;
    ASSERT_EQ(hl + 2 * rl + 1, b.size());
    // Byte 4 is the low byte of the record count.
    EXPECT_EQ(2, b[4]);
    EXPECT_EQ(todayBytes(), std::vector<std::uint8_t>(b.begin() + 1, b.begin() + 4));
    EXPECT_EQ(format::kEndOfFile, b.back());
    // Record 1: name in 1252, amount right-aligned, every other field blank.
    const std::string rec1(b.begin() + hl, b.begin() + hl + rl);
    // Deletion flag blank, NOM padded to 20, MONTANT right-aligned in 10, and ACTIF, DATEPAIE and
    // NOTE left blank.
    EXPECT_EQ(std::string(" B\xE9""dard, H\xE9l\xE8ne      ") + "   1234.50" + " " + "        "
                  + "          ",
              rec1);
    t->goTo(2);
    EXPECT_EQ("", t->getString("NOM"));
    // A blank N field reads as "" from getString but 0.0 from getDouble.
    EXPECT_EQ("", t->getString("MONTANT"));
    EXPECT_EQ(0.0, t->getDouble("MONTANT"));
    EXPECT_TRUE(t->getBool("ACTIF"));
    EXPECT_EQ("2024-03-15", t->getString("DATEPAIE"));
}

TEST(DbfTableWrite, EveryVisualFoxProTypeRoundTrips)
{
    MemoryDevice *dev = nullptr;
    auto t = createAllTypes(&dev, TableFormat::VisualFoxPro);
    t->beginAppend();
    t->setString("NOM", "Scierie Saint-Éloi");
    t->setDouble("MONTANT", -0.125);
    t->setBool("ACTIF", false);
    t->setString("DATEPAIE", "2023-12-31");
    t->setString("NOTE", "Payé le 1er — reçu n° 12");
    // The int32 minimum is written as an expression, since 2147483648 alone does not fit in an
    // int.
    t->setInt("NBR", -2147483647 - 1);
    t->setDouble("TAUX", 0.1);
    t->setDouble("PRIX", 1.15);
    t->setString("QUAND", "2000-01-01 12:30:15");
    t->post();
    t->beginAppend();
    t->setNull("OPTION");
    t->post();

    t->first();
    EXPECT_EQ("Scierie Saint-Éloi", t->getString("NOM"));
    // -0.125 at 2 decimals rounds away from zero to -0.13.
    EXPECT_EQ("-0.13", t->getString("MONTANT"));
    EXPECT_EQ("F", t->getString("ACTIF"));
    EXPECT_EQ("2023-12-31", t->getString("DATEPAIE"));
    EXPECT_EQ("Payé le 1er — reçu n° 12", t->getString("NOTE"));
    EXPECT_EQ(-2147483648LL, t->getInt("NBR"));
    EXPECT_EQ(0.1, t->getDouble("TAUX"));
    // Y is stored scaled by 10^4. 1.15 is slightly below 1.15 in binary, so the scaled value must
    // be rounded, not truncated.
    EXPECT_EQ("1.1500", t->getString("PRIX"));  // 11500, not 11499
    EXPECT_EQ(1.15, t->getDouble("PRIX"));
    EXPECT_EQ("2000-01-01 12:30:15", t->getString("QUAND"));
    const std::uint8_t *rec = t->recordBytes();
    const FieldInfo *quand = t->layout().find("QUAND");
    EXPECT_EQ(fromHex("59682500 d8dfae02"),  // Julian 2451545, 45015000 ms
              std::vector<std::uint8_t>(rec + quand->offset, rec + quand->offset + 8));
    EXPECT_FALSE(t->isNull("OPTION"));
    t->next();
    EXPECT_TRUE(t->isNull("OPTION"));
    // Both the null OPTION and the blank fields read as an empty string.
    EXPECT_EQ("", t->getString("OPTION"));
    EXPECT_EQ("", t->getString("QUAND"));
    EXPECT_EQ("", t->getString("NOTE"));
    // Setting a value on a null field clears its null flag on post.
    t->beginEdit();
    t->setString("OPTION", "oui");
    t->post();
    EXPECT_FALSE(t->isNull("OPTION"));
    EXPECT_EQ("oui", t->getString("OPTION"));
}

// Each refused setter must throw with the message part and the table's file name, and the values
// set before it must remain in the pending record.
TEST(DbfTableWrite, ValuesThatDoNotFitAreErrorsAndChangeNothing)
{
    MemoryDevice *dev = nullptr;
    auto t = createAllTypes(&dev, TableFormat::VisualFoxPro);
    t->beginAppend();
    t->setString("NOM", "avant");
    t->setDouble("MONTANT", 1);
    struct Case {
        const char *name;
        std::function<void()> write;
        const char *message;  // part of the message
    } cases[] = {
        {"amount too large", [&] { t->setDouble("MONTANT", 12345678.9); }, "trop grande"},
        {"integer too large", [&] { t->setInt("MONTANT", 100000000); }, "trop grande"},
        {"text too long", [&] { t->setString("NOM", std::string(21, 'x')); }, "trop long"},
        {"not in the code page", [&] { t->setString("NOM", "5 ₿"); }, "U+20BF"},
        {"bad date", [&] { t->setString("DATEPAIE", "2023-02-30"); }, "date invalide"},
        {"bad number text", [&] { t->setString("MONTANT", "12,50"); }, "nombre invalide"},
        {"int32 range", [&] { t->setInt("NBR", 1LL << 31); }, "limites"},
        {"fraction into I", [&] { t->setDouble("NBR", 1.5); }, "non entière"},
        {"not finite", [&] { t->setDouble("TAUX", NAN); }, "non finie"},
        {"not nullable", [&] { t->setNull("NOM"); }, "nul"},
        {"bool into C", [&] { t->setBool("NOM", true); }, "logique"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.write();
            ADD_FAILURE() << "no error";
        } catch (const DbfError &e) {
            EXPECT_THAT(e.what(), testing::HasSubstr(c.message));
            EXPECT_EQ("tout.dbf", e.file());
        }
    }
    EXPECT_EQ("avant", t->getString("NOM"));
    EXPECT_EQ("1.00", t->getString("MONTANT"));
    // A value written with trailing blanks beyond the width is not "too long".
    t->setString("NOM", std::string(20, 'x') + "   ");
    // Cancelling the append writes nothing, so the record count stays 0.
    t->cancel();
    EXPECT_EQ(0u, t->recordCount());
}

// Logs the first six bytes of each record: the deletion flag and the fixture's five-character
// NAME.
struct Recorder : RecordObserver {
    std::vector<std::string> events;
    void recordAppended(std::uint32_t recno, const std::uint8_t *record) override
    {
        events.push_back("append " + std::to_string(recno) + " "
                         + std::string(reinterpret_cast<const char *>(record), 6));
    }
    void recordChanged(std::uint32_t recno, const std::uint8_t *oldRecord,
                       const std::uint8_t *newRecord) override
    {
        events.push_back("change " + std::to_string(recno) + " "
                         + std::string(reinterpret_cast<const char *>(oldRecord), 6) + "→"
                         + std::string(reinterpret_cast<const char *>(newRecord), 6));
    }
    void flush() override { events.push_back("flush"); }
};

// Posting an edit reports the old and new record images, while an unchanged post reports nothing.
// setDeleted reports a change of the '*' flag either way, appending reports the new record, and
// flush is passed on to observers.
TEST(DbfTableWrite, EditDeleteRecallAndObservers)
{
    auto [dev, t] = openBytes(fromHex(test::kTwoRecordTableHex));
    Recorder rec;
    t->addObserver(&rec);
    t->beginEdit();
    t->setString("NAME", "Ève");
    EXPECT_EQ("Ève", t->getString("NAME"));  // reads see the pending value
    t->post();
    t->beginEdit();
    t->post();  // unchanged: nothing written, no event
    t->setDeleted(true);
    EXPECT_TRUE(t->deleted());
    t->goTo(2);
    t->setDeleted(false);
    t->beginAppend();
    t->setString("NAME", "Abc");
    t->post();
    t->flush();
    EXPECT_EQ((std::vector<std::string> {
                  "change 1  \xC9lan → \xC8ve  ",
                  "change 1  \xC8ve  →*\xC8ve  ",
                  "change 2 *Zo\xE9  → Zo\xE9  ",
                  "append 3  Abc  ",
                  "flush",
              }),
              rec.events);
    EXPECT_EQ(3u, t->recno());
    EXPECT_EQ(3u, t->recordCount());
    const std::vector<std::uint8_t> &b = dev->bytes();
    // 161 + 3 × 21 + 1 = 225 bytes.
    EXPECT_EQ(161u + 3 * 21 + 1, b.size());
    EXPECT_EQ(3, b[4]);
    EXPECT_EQ(format::kEndOfFile, b.back());
    // Record 1 is deleted now: first() lands on record 2.
    t->first();
    EXPECT_EQ(2u, t->recno());
    t->removeObserver(&rec);
    t->setDeleted(true);
    // After removeObserver, the delete raises no new event.
    EXPECT_EQ(5u, rec.events.size());
}

// Setters and post need an edit in progress, and moving during an edit throws. A device opened
// with the third argument true refuses appends and deletes.
TEST(DbfTableWrite, WritingNeedsAnEditAndAWritableTable)
{
    auto [dev, t] = openBytes(fromHex(test::kTwoRecordTableHex));
    EXPECT_THROW(t->setString("NAME", "x"), DbfError);
    EXPECT_THROW(t->post(), DbfError);
    t->beginEdit();
    EXPECT_THROW(t->next(), DbfError);  // post or cancel first
    t->cancel();

    auto ro = DbfTable::open(std::make_unique<MemoryDevice>(fromHex(test::kTwoRecordTableHex),
                                                            "lecture.dbf", true));
    EXPECT_THROW(ro->beginAppend(), DbfError);
    EXPECT_THROW(ro->setDeleted(true), DbfError);
}

TEST(DbfTableWrite, MissingEndMarkerIsRestoredAndAnotherWritersAppendIsSeen)
{
    // VFP sometimes leaves the 0x1A out.
    std::vector<std::uint8_t> bytes = fromHex(test::kTwoRecordTableHex);
    // Drops the final 0x1A; the first write must put it back.
    bytes.pop_back();
    auto [dev, t] = openBytes(bytes);
    t->beginEdit();
    t->setString("AMT", "7");
    t->post();
    EXPECT_EQ(161u + 2 * 21 + 1, dev->bytes().size());
    EXPECT_EQ(format::kEndOfFile, dev->bytes().back());

    // Another program appends a record behind our back (record then count).
    std::vector<std::uint8_t> other(dev->bytes().begin() + 161, dev->bytes().begin() + 182);
    other[1] = 'Z';
    // The record is written before the count, as the comment says; the count is little-endian in
    // bytes 4 to 7.
    dev->write(161 + 2 * 21, other.data(), other.size());
    const std::uint8_t three[4] = {3, 0, 0, 0};
    dev->write(4, three, 4);
    // The append reads the count from the header again, so it becomes record 4 instead of
    // overwriting record 3.
    t->beginAppend();
    t->setString("NAME", "Nous");
    t->post();
    EXPECT_EQ(4u, t->recno());
    EXPECT_EQ(4u, t->recordCount());
    t->goTo(3);
    EXPECT_EQ("Zlan", t->getString("NAME"));
    EXPECT_EQ(161u + 4 * 21 + 1, dev->bytes().size());
}

// Creating the table also writes a .fpt memo file beside it. After close, navigation throws.
TEST(DbfTableFile, CreateAppendReopenOnDisk)
{
    test::TempDir dir;
    const std::string path = dir.file("paie.dbf");
    {
        auto t = DbfTable::create(path, {{"EPNUM", 'C', 6}, {"NOTE", 'M'}});
        t->beginAppend();
        t->setString("EPNUM", "000123");
        t->setString("NOTE", std::string(200, 'n'));
        t->post();
        t->close();
        EXPECT_THROW(t->first(), DbfError);
    }
    EXPECT_TRUE(std::filesystem::exists(dir.file("paie.fpt")));
    // create refuses a path that already exists.
    EXPECT_THROW(DbfTable::create(path, {{"X", 'C', 1}}), DbfError);  // never overwrites
    auto t = DbfTable::open(path, OpenMode::ReadOnly);
    EXPECT_EQ("000123", t->getString("epnum"));
    EXPECT_EQ(std::string(200, 'n'), t->getString("NOTE"));
    // FPT: 512-byte header, 64-byte blocks, memo in blocks 8 to 11, next free 12.
    const auto fpt = test::readFile(dir.file("paie.fpt"));
    // 12 blocks × 64 = 768 bytes. The 512-byte header fills blocks 0 to 7, and the 200-character
    // memo takes four more.
    EXPECT_EQ(12u * 64, fpt.size());
    EXPECT_EQ(fromHex("0000000c 0000 0040"),
              std::vector<std::uint8_t>(fpt.begin(), fpt.begin() + 8));
    EXPECT_THROW(DbfTable::open(dir.file("absent.dbf")), DbfError);
}

// Every list here must be refused by create, each with its own problem: empty, bad or duplicate
// names (duplicates found regardless of case), too long, too many decimals, a type or null the
// format lacks, or an unknown type.
TEST(DbfTableWrite, CreateRejectsBadFieldLists)
{
    struct Case {
        const char *name;
        std::vector<FieldSpec> fields;
        TableFormat format;
    } cases[] = {
        {"no field", {}, TableFormat::VisualFoxPro},
        {"name too long", {{"ABCDEFGHIJK", 'C', 5}}, TableFormat::VisualFoxPro},
        {"name with a space", {{"A B", 'C', 5}}, TableFormat::VisualFoxPro},
        {"duplicate name", {{"A", 'C', 5}, {"a", 'N', 5}}, TableFormat::VisualFoxPro},
        {"C too long", {{"A", 'C', 255}}, TableFormat::VisualFoxPro},
        {"too many decimals", {{"A", 'N', 4, 3}}, TableFormat::VisualFoxPro},
        {"I in FoxPro 2", {{"A", 'I'}}, TableFormat::FoxPro2},
        {"null in FoxPro 2", {{"A", 'C', 5, 0, true}}, TableFormat::FoxPro2},
        {"unknown type", {{"A", 'X', 5}}, TableFormat::VisualFoxPro},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CreateOptions options;
        options.format = c.format;
        EXPECT_THROW(DbfTable::create(std::make_unique<MemoryDevice>(),
                                      std::make_unique<MemoryDevice>(), c.fields, options),
                     DbfError);
    }
}

}  // namespace
}  // namespace lumbra::dbf
