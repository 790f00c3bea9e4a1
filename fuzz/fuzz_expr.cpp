// libFuzzer target: an expression line compiled and evaluated over the record that follows.

#include "expr_fuzz_entry.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (!lumbra::dbf::fuzzExpressionOnce(data, size))
        std::abort();
    return 0;
}
