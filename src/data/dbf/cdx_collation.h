#pragma once

// How character keys are ordered inside a tag.
//
// MACHINE orders the key bytes as unsigned values. ANSI is the order of the
// accounting package's own engine, found on its files: letters compare without
// regard to case or accents ("ÅRHUS" sits with the A, "Lemons" before "LeMont"),
// the hyphen sorts before the space ("Jean-Piere" before "Jean"), and the keys
// themselves stay raw bytes in the table's code page. Keys equal at that first
// level are then ordered by their bytes, so the order stays total.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace lumbra::dbf {

enum class Collation {
    Machine,  ///< bytewise
    Ansi,     ///< case- and accent-blind first level, then bytes (Windows-1252 letters)
};

/// Name shown to people ("MACHINE", "ANSI").
const char *collationName(Collation c);

/// First-level weight of one byte under a collation.
std::uint16_t primaryWeight(Collation c, std::uint8_t byte);

/// Compares the first n bytes of a and b at the first level only.
int comparePrimary(Collation c, const std::uint8_t *a, const std::uint8_t *b, std::size_t n);

/// Total order of two keys of n bytes: first level, then bytes.
int compareKeys(Collation c, const std::uint8_t *a, const std::uint8_t *b, std::size_t n);

}  // namespace lumbra::dbf
