#pragma once

#include <cstddef>
#include <cstdint>

namespace lumbra::dbf {

/// Compiles the first line of data as an expression over a small layout holding every
/// field type, then evaluates it over a record filled from the bytes after that line
/// (blank-padded). ExprError is the only failure allowed. Returns false when the value
/// disagrees with the compiled type or is wider than the compiled width.
/// Shared by the fuzz target and the corpus test.
bool fuzzExpressionOnce(const std::uint8_t *data, std::size_t size);

}  // namespace lumbra::dbf
