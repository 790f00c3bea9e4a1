#pragma once

// Entry of the DBF fuzzer, shared with the test that replays its corpus.

#include <cstddef>
#include <cstdint>

namespace lumbra::dbf {

/// Separates the table bytes from the memo-file bytes in a fuzz input.
inline constexpr char kFuzzMemoSeparator[] = "\x1A--FPT--";

/// Opens data as a table (and, after kFuzzMemoSeparator, its memo file) on memory
/// devices, reads every field of every record, appends and edits a record. DbfError is
/// the only outcome allowed besides success; anything else (another exception, a crash,
/// an overrun) is a defect. Returns the number of records read.
int fuzzOpenTable(const std::uint8_t *data, std::size_t size);

}  // namespace lumbra::dbf
