// Replays the fuzzer's seed corpus through the fuzzer's own entry, so that the normal
// build exercises it without clang.

#include "fuzz_entry.h"
#include "test_dbf_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace lumbra::dbf {
namespace {

TEST(DbfFuzzCorpus, EveryCorpusFileRunsThroughTheFuzzEntry)
{
    const std::filesystem::path dir(LUMBRA_DBF_CORPUS_DIR);
    if (!std::filesystem::is_directory(dir))
        GTEST_SKIP() << "no corpus in " << dir;
    int files = 0;
    for (const auto &entry : std::filesystem::directory_iterator(dir)) {
        SCOPED_TRACE(entry.path().string());
        const auto bytes = test::readFile(entry.path().string());
        EXPECT_NO_THROW(fuzzOpenTable(bytes.data(), bytes.size()));
        ++files;
    }
    EXPECT_GT(files, 0);
}

TEST(DbfFuzzCorpus, SeedTablesOpen)
{
    const auto bytes = test::fromHex(test::kTwoRecordTableHex);
    EXPECT_EQ(2, fuzzOpenTable(bytes.data(), bytes.size()));
}

}  // namespace
}  // namespace lumbra::dbf
