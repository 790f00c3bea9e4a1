// The configuration fuzz target's corpus (and what it found) through its entry, in the
// normal build.

#include "config_fuzz_entry.h"
#include "corpus_files.h"

#include <gtest/gtest.h>

namespace lumbra {
namespace {

TEST(ConfigFuzzCorpus, EveryInputReadsAndSurvivesAWriteAndReadBack)
{
    const auto inputs = fuzz::corpusInputs(LUMBRA_SOURCE_DIR, "config");
    ASSERT_FALSE(inputs.empty());
    for (const auto &in : inputs) {
        SCOPED_TRACE(in.name);
        EXPECT_TRUE(fuzzConfigOnce(in.bytes.data(), in.bytes.size()));
    }
}

}  // namespace
}  // namespace lumbra
