#pragma once

#include <cstddef>
#include <cstdint>

namespace lumbra::dbf {

/// Separates the table bytes from the index-file bytes in a fuzz input.
inline constexpr char kFuzzIndexSeparator[] = "\x1A--CDX--";

/// Runs the check of "dbf-check" over data as a table (and, after kFuzzIndexSeparator,
/// its compound index) held in memory. A refused table is an answer; a crash, an
/// overrun or an exception escaping the check is a defect. Returns the check's result.
/// Shared by the fuzz target and the corpus test.
int fuzzCheckTableOnce(const std::uint8_t *data, std::size_t size);

}  // namespace lumbra::dbf
