#pragma once

// Contract shared by the table layer (dbf_table) and the index layer (cdx_*):
// how a record is laid out and how a table tells its indexes about writes.
// Plain C++, no Qt.

#include <cstdint>
#include <string>
#include <vector>

namespace lumbra::dbf {

/// One field descriptor as the table read it from the header.
struct FieldInfo {
    std::string name;        ///< upper case, as stored (at most 10 characters)
    char type = 'C';         ///< C N F L D I B Y T M G V Q …
    std::uint32_t offset = 0;  ///< byte offset in the record, the delete flag being byte 0
    std::uint16_t length = 0;
    std::uint8_t decimals = 0;
    std::uint8_t flags = 0;  ///< 0x01 system, 0x02 nullable, 0x04 binary, 0x0C autoincrement
    int nullBit = -1;        ///< bit of the _NullFlags field for a nullable field, or -1
};

/// What an index needs to compute keys from raw records.
struct RecordLayout {
    std::vector<FieldInfo> fields;
    std::uint16_t recordLength = 0;   ///< delete flag included
    std::uint8_t codePageByte = 0;    ///< header byte 29
    int nullFlagsField = -1;          ///< index in fields of _NullFlags, or -1

    /// Field by name, without regard to case; nullptr when absent.
    const FieldInfo *find(const std::string &name) const;
};

/// Told by a table of every change to its records, so that its open index files
/// keep every tag in step. Record numbers are 1-based, as in FoxPro.
class RecordObserver {
public:
    virtual ~RecordObserver() = default;
    /// A record was appended (its bytes are final).
    virtual void recordAppended(std::uint32_t recno, const std::uint8_t *record) = 0;
    /// A record changed from oldRecord to newRecord (delete flag included).
    virtual void recordChanged(std::uint32_t recno, const std::uint8_t *oldRecord,
                               const std::uint8_t *newRecord) = 0;
    /// Write out what the observer holds dirty (called when the table flushes).
    virtual void flush() = 0;
};

}  // namespace lumbra::dbf
