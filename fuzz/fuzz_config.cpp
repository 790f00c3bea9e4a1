// libFuzzer target: arbitrary bytes read as the configuration file and "vk.ini".

#include "config_fuzz_entry.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (!lumbra::fuzzConfigOnce(data, size))
        std::abort();
    return 0;
}
