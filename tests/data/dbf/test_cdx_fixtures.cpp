// The index layer against files written by other engines: tag directories,
// key expressions, collation, seeks, and the verifier.

#include "cdx_test_support.h"

#include "data/dbf/admin_check.h"
#include "data/dbf/cdx_cursor.h"
#include "data/dbf/cdx_error.h"
#include "data/dbf/verify.h"

#include <gtest/gtest.h>

#include <sstream>

namespace lumbra::dbf::test {
namespace {

// One fixture pair, a DBF and its compound index, given by paths relative to the xbase fixtures
// folder.
struct FixtureCase {
    // Used as the test-name suffix, so it must stay a valid test name.
    const char *name;
    const char *dbf;
    const char *cdx;
    // Expected number of tags; 0 skips the count check and only requires at least one tag.
    std::size_t tagCount;
    // False where the index was saved from another state of the table (tags
    // empty or keyed on older values): the verifier must then report it.
    bool matchesTable = true;
};

// Each case becomes its own test instance; a false fifth value marks the fixtures whose content
// check must fail.
const FixtureCase kFixtures[] = {
    {"vfp_contacts", "vfp/contacts.dbf", "vfp/contacts.cdx", 0},
    {"vfp_calls", "vfp/calls.dbf", "vfp/calls.cdx", 0},
    {"vfp_setup", "vfp/setup.dbf", "vfp/setup.cdx", 0},
    {"vfp_types", "vfp/types.dbf", "vfp/types.cdx", 0},
    {"vfp_issue115", "vfp/issue115.dbf", "vfp/issue115.cdx", 0, false},
    {"nw_customers", "vfp-northwind/customers.dbf", "vfp-northwind/Customers.CDX", 5, false},
    {"nw_categories", "vfp-northwind/categories.dbf", "vfp-northwind/Categories.CDX", 0, false},
    {"nw_orders", "vfp-northwind/orders.dbf", "vfp-northwind/orders.cdx", 0},
    {"nw_orderdetails", "vfp-northwind/orderdetails.dbf", "vfp-northwind/orderdetails.cdx", 0},
    {"nw_employees", "vfp-northwind/employees.dbf", "vfp-northwind/employees.cdx", 0},
    {"nw_products", "vfp-northwind/products.dbf", "vfp-northwind/products.cdx", 0},
    {"nw_suppliers", "vfp-northwind/suppliers.dbf", "vfp-northwind/suppliers.cdx", 0},
    {"nw_territories", "vfp-northwind/territories.dbf", "vfp-northwind/territories.cdx", 0},
    {"nw_region", "vfp-northwind/region.dbf", "vfp-northwind/region.cdx", 0},
    {"nw_shippers", "vfp-northwind/shippers.dbf", "vfp-northwind/shippers.cdx", 0},
    {"nw_empterr", "vfp-northwind/employeeterritories.dbf",
     "vfp-northwind/employeeterritories.cdx", 0},
    {"nw_custdemo", "vfp-northwind/customercustomerdemo.dbf",
     "vfp-northwind/customercustomerdemo.cdx", 0},
    {"nw_custdemographics", "vfp-northwind/customerdemographics.dbf",
     "vfp-northwind/customerdemographics.cdx", 0},
    {"nw_test10k", "vfp-northwind/TEST10K.DBF", "vfp-northwind/TEST10K.CDX", 7},
    {"cb_table1", "codebase/table1.dbf", "codebase/table1.CDX", 0},
    {"cb_table2", "codebase/table2.dbf", "codebase/table2.CDX", 0},
    {"cb_example", "codebase/EXAMPLE.DBF", "codebase/EXAMPLE.CDX", 0, false},
    {"cb_person2", "codebase/PERSON2.DBF", "codebase/PERSON2.CDX", 0},
    {"cb_student", "codebase/STUDENT.DBF", "codebase/STUDENT.CDX", 0},
    {"cb_enroll", "codebase/ENROLL.DBF", "codebase/ENROLL.CDX", 0},
    {"harbour_users", "harbour/users.dbf", "harbour/users.cdx", 0},
};

class CdxFixture : public ::testing::TestWithParam<FixtureCase> {};

// For every tag, each record the tag includes must be found both by its exact key-and-record pair
// and by a cursor seek; the verifier then checks structure alone and, against the table, content.
TEST_P(CdxFixture, TagsWalkInOrderAndEveryRecordIsFoundByItsKey)
{
    const FixtureCase &fc = GetParam();
    const auto dbf = xbaseFixture(fc.dbf);
    const auto cdx = xbaseFixture(fc.cdx);
    if (!dbf || !cdx)
        GTEST_SKIP() << "fixture absent: " << fc.cdx;
    MemoryTable table = MemoryTable::fromDbf(*dbf);
    auto file = CdxFile::open(std::make_unique<MemoryDevice>(readBytes(*cdx), *cdx),
                              table.layout());
    ASSERT_FALSE(file->tags().empty());
    if (fc.tagCount) {
        EXPECT_EQ(fc.tagCount, file->tags().size());
    }
    for (const auto &tag : file->tags()) {
        SCOPED_TRACE("tag " + tag->name() + " = " + tag->keyExpression());
        EXPECT_EQ("", tag->unsupportedReason());
        // Key checks are skipped for unsupported tags, which already failed above, and for
        // fixtures whose index was saved from another state, where keys would not be found.
        if (!tag->unsupportedReason().empty() || !fc.matchesTable)
            continue;
        std::vector<std::uint8_t> rec;
        std::size_t keyed = 0;
        for (std::uint32_t r = 1; r <= table.recordCount(); ++r) {
            table.readRecord(r, rec);
            if (!tag->includes(rec.data()))
                continue;
            ++keyed;
            const std::string key = tag->keyOf(rec.data());
            // find() is given the record number too, so it must hit this very entry, not just an
            // equal key.
            EXPECT_TRUE(tag->find(key, r).valid()) << "record " << r;
            CdxCursor c(*tag);
            // A seek lands on the first entry with an equal key, which may belong to another
            // record, so only the key is compared.
            EXPECT_TRUE(c.seek(key)) << "record " << r;
            EXPECT_EQ(key, c.key()) << "record " << r;
        }
        // A unique tag can hold fewer entries than there are keyed records, so the count is
        // compared only for other tags.
        if (!tag->isUnique()) {
            EXPECT_EQ(keyed, orderOf(*tag).size());
        }
    }
    // Structure and key order hold in every file; content where it matches the table.
    const VerifyReport structure = verifyIndex(*file, nullptr);
    for (const std::string &p : structure.problems)
        ADD_FAILURE() << p;
    // With the table given, the verifier also compares entries with the records.
    const VerifyReport content = verifyIndex(*file, &table);
    if (fc.matchesTable) {
        for (const std::string &p : content.problems)
            ADD_FAILURE() << p;
    } else {
        EXPECT_FALSE(content.ok()) << "an index saved from another state went unnoticed";
    }
}

// The lambda names each instance after its case, so a failure shows which fixture pair it came
// from.
INSTANTIATE_TEST_SUITE_P(Fixtures, CdxFixture, ::testing::ValuesIn(kFixtures),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lumbra::dbf::test
