// libFuzzer target: arbitrary bytes parsed as a report template.

#include "template_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    lumbra::reports::fuzzTemplateOnce(data, size);
    return 0;
}
