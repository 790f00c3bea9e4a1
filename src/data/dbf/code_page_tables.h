#pragma once

// Internal: the single-byte code pages a DBF header can name, as tables of the
// Unicode code points of bytes 0x80..0xFF (bytes below 0x80 are ASCII in all of them).

#include <cstdint>

namespace lumbra::dbf::detail {

struct CodePageTable {
    std::uint8_t byte;        ///< code-page byte of the DBF header (offset 29)
    int windowsCodePage;      ///< 1252, 850, 863 …
    std::uint16_t high[128];  ///< code points of bytes 0x80..0xFF
};

extern const CodePageTable kCodePageTables[];
extern const int kCodePageTableCount;

}  // namespace lumbra::dbf::detail
