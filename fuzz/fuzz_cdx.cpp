// libFuzzer target: arbitrary bytes opened as a compound index file.

#include "cdx_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    lumbra::dbf::fuzzCdxOnce(data, size);
    return 0;
}
