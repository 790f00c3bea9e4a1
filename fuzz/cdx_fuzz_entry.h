#pragma once

#include <cstddef>
#include <cstdint>

namespace lumbra::dbf {

/// Opens arbitrary bytes as an index over a fixed small layout, walks, seeks,
/// verifies and writes through every tag. Must never crash; errors are CdxError.
/// Shared by the fuzz target and the corpus test.
void fuzzCdxOnce(const std::uint8_t *data, std::size_t size);

}  // namespace lumbra::dbf
