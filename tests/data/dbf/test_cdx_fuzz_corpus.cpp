// The fuzz corpora of the engine's targets (and the crashes they found) run through the
// fuzz entries in the normal build, so a regression shows up without libFuzzer.

#include "cdx_fuzz_entry.h"
#include "check_fuzz_entry.h"
#include "corpus_files.h"
#include "expr_fuzz_entry.h"

#include <gtest/gtest.h>

namespace lumbra::dbf {
namespace {

using fuzz::corpusInputs;

TEST(CdxFuzzCorpus, EveryInputEndsWithoutCrash)
{
    const auto inputs = corpusInputs(LUMBRA_SOURCE_DIR, "cdx");
    ASSERT_FALSE(inputs.empty());
    for (const auto &in : inputs) {
        SCOPED_TRACE(in.name);
        fuzzCdxOnce(in.bytes.data(), in.bytes.size());
    }
}

TEST(ExprFuzzCorpus, EveryInputCompilesOrIsRefusedAndAgreesWithItsType)
{
    const auto inputs = corpusInputs(LUMBRA_SOURCE_DIR, "expr");
    ASSERT_FALSE(inputs.empty());
    for (const auto &in : inputs) {
        SCOPED_TRACE(in.name);
        EXPECT_TRUE(fuzzExpressionOnce(in.bytes.data(), in.bytes.size()));
    }
}

TEST(CheckFuzzCorpus, EveryInputIsCheckedAndTheSeedsAreSound)
{
    const auto inputs = corpusInputs(LUMBRA_SOURCE_DIR, "check");
    ASSERT_FALSE(inputs.empty());
    for (const auto &in : inputs) {
        SCOPED_TRACE(in.name);
        const int result = fuzzCheckTableOnce(in.bytes.data(), in.bytes.size());
        // The hand-made seeds are tables written by the engine itself: nothing to report.
        if (in.name.rfind("seed_", 0) == 0) {
            EXPECT_EQ(0, result);
        }
    }
}

}  // namespace
}  // namespace lumbra::dbf
