// libFuzzer target: the check of "dbf-check" over a table and its index held in memory.

#include "check_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    lumbra::dbf::fuzzCheckTableOnce(data, size);
    return 0;
}
