// libFuzzer target: arbitrary bytes opened as a DBF table (and its FPT memo file) on
// memory devices. Build with -DLUMBRA_BUILD_FUZZERS=ON and clang; run e.g.
//   build-fuzz/fuzz/fuzz_dbf -max_total_time=120 fuzz/corpus/dbf

#include "fuzz_entry.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    lumbra::dbf::fuzzOpenTable(data, size);
    return 0;
}
