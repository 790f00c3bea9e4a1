#pragma once

// Test-only stand-in for a table: a layout and raw records in memory, filled from
// a fixture DBF or built by hand, notifying an index file of its writes.

#include "data/dbf/cdx_file.h"
#include "data/dbf/record_layout.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumbra::dbf::test {

/// Path of a fixture under the shared xBase fixtures, or nullopt when absent.
std::optional<std::string> xbaseFixture(const std::string &relative);

/// Raw bytes of a file.
std::vector<std::uint8_t> readBytes(const std::string &path);

/// One field of a hand-made layout.
struct FieldSpec {
    std::string name;
    char type;
    std::uint16_t length;
    std::uint8_t decimals = 0;
};

/// A table in memory.
class MemoryTable : public RecordSource {
public:
    explicit MemoryTable(RecordLayout layout) : m_layout(std::move(layout)) {}
    /// Hand-made layout (code page 1252).
    static MemoryTable withFields(const std::vector<FieldSpec> &fields);
    /// Layout and records of a DBF file.
    static MemoryTable fromDbf(const std::string &path);

    const RecordLayout &layout() const { return m_layout; }
    std::uint32_t recordCount() const override
    {
        return static_cast<std::uint32_t>(m_records.size());
    }
    bool readRecord(std::uint32_t recno, std::vector<std::uint8_t> &out) const override;
    const std::vector<std::uint8_t> &record(std::uint32_t recno) const
    {
        return m_records.at(recno - 1);
    }

    /// A blank record.
    std::vector<std::uint8_t> blank() const;
    /// Writes a field as FoxPro stores it (C text, N/F number, D "YYYYMMDD", I, L).
    void set(std::vector<std::uint8_t> &rec, const std::string &field,
             const std::string &value) const;
    void setNumber(std::vector<std::uint8_t> &rec, const std::string &field, double v) const;

    /// Appends and tells the index (when given).
    std::uint32_t append(const std::vector<std::uint8_t> &rec, CdxFile *index = nullptr);
    /// Replaces a record and tells the index (when given).
    void change(std::uint32_t recno, const std::vector<std::uint8_t> &rec,
                CdxFile *index = nullptr);

private:
    RecordLayout m_layout;
    std::vector<std::vector<std::uint8_t>> m_records;
};

/// Record numbers of a tag in its logical order, walked with a cursor.
std::vector<std::uint32_t> orderOf(CdxTag &tag, const RecordSource *records = nullptr);

}  // namespace lumbra::dbf::test
