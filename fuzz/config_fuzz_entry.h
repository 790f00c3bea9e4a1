#pragma once

#include <cstddef>
#include <cstdint>

namespace lumbra {

/// Reads data as a configuration file and as a "vk.ini", both from memory, then writes
/// the values read and reads them back. Returns false when the round trip changes a value.
/// Shared by the fuzz target and the corpus test.
bool fuzzConfigOnce(const std::uint8_t *data, std::size_t size);

}  // namespace lumbra
