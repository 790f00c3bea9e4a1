#pragma once

// Just enough of a DBF table to check it and its index files: the header, the
// field descriptors as a RecordLayout, and the records read from the file.
//
// Table header (32 bytes, little-endian)
//   OFFSET  SIZE  DESCRIPTION
//   0       1     type (0x03, 0x30, 0x31, 0x32, 0xF5, 0x83 …)
//   1       3     last update YY MM DD
//   4       4     record count
//   8       2     header length = offset of the first record
//   10      2     record length, delete flag included
//   28      1     table flags (0x01 structural .CDX, 0x02 memo, 0x04 database)
//   29      1     code-page byte
// then 32-byte field descriptors (name 0..10, type 11, offset 12..15, length 16,
// decimals 17, flags 18) ended by 0x0D.

#include "data/dbf/cdx_file.h"
#include "data/dbf/record_layout.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lumbra::dbf {

constexpr std::uint8_t kDbfHeaderEnd = 0x0D;
constexpr std::uint8_t kDbfLiveFlag = 0x20;
constexpr std::uint8_t kDbfDeletedFlag = 0x2A;
constexpr std::uint8_t kDbfEofMarker = 0x1A;

/// What the header of a table says.
struct DbfHeaderInfo {
    RecordLayout layout;
    std::uint8_t type = 0;
    std::uint32_t recordCount = 0;
    std::uint16_t headerLength = 0;
    std::uint64_t fileSize = 0;
};

/// Parses a table header; throws std::runtime_error (French text) when it is not sound.
DbfHeaderInfo parseDbfHeader(const std::vector<std::uint8_t> &bytes, std::uint64_t fileSize);

/// A whole table read into memory, usable as the index layer's RecordSource.
class DbfImage : public RecordSource {
public:
    /// Reads the file; throws std::runtime_error when it cannot be read.
    static DbfImage load(const std::string &path);
    /// The table held in bytes; throws std::runtime_error when its header is not sound.
    static DbfImage fromBytes(std::vector<std::uint8_t> bytes);

    const DbfHeaderInfo &info() const { return info_; }
    std::uint32_t recordCount() const override;
    bool readRecord(std::uint32_t recno, std::vector<std::uint8_t> &out) const override;

private:
    DbfHeaderInfo info_;
    std::vector<std::uint8_t> bytes_;
};

}  // namespace lumbra::dbf
