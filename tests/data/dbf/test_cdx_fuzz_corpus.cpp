// The fuzz corpus (and the crashes it found) run through the fuzz entry in the
// normal build, so a regression shows up without libFuzzer.

#include "cdx_fuzz_entry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

TEST(CdxFuzzCorpus, EveryInputEndsWithoutCrash)
{
    const std::filesystem::path dir = std::filesystem::path(LUMBRA_SOURCE_DIR) / "fuzz/corpus/cdx";
    if (!std::filesystem::exists(dir))
        GTEST_SKIP() << "no corpus at " << dir;
    int n = 0;
    for (const auto &e : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(e.path(), std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        SCOPED_TRACE(e.path().filename().string());
        lumbra::dbf::fuzzCdxOnce(bytes.data(), bytes.size());
        ++n;
    }
    EXPECT_GT(n, 0);
}
