// The template fuzz target's corpus (and what it found) through its entry, in the
// normal build.

#include "corpus_files.h"
#include "template_fuzz_entry.h"

#include <gtest/gtest.h>

namespace lumbra::reports {
namespace {

TEST(TemplateFuzzCorpus, EveryInputParsesOrIsRefusedAndTheSeedsParse)
{
    const auto inputs = fuzz::corpusInputs(LUMBRA_SOURCE_DIR, "template");
    ASSERT_FALSE(inputs.empty());
    for (const auto &in : inputs) {
        SCOPED_TRACE(in.name);
        const bool accepted = fuzzTemplateOnce(in.bytes.data(), in.bytes.size());
        // The seeds are real templates of the program.
        if (in.name.rfind("seed_", 0) == 0) {
            EXPECT_TRUE(accepted);
        }
    }
}

}  // namespace
}  // namespace lumbra::reports
