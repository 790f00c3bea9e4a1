/*
 * Builds MemoryTable, an in-memory RecordSource for the index tests, from a list of field specs or
 * by loading the records of a DBF image. It also finds fixture files, reads raw bytes and lists a
 * tag's record order. Records are kept as whole byte images and numbered from 1. blank(), set()
 * and setNumber() fill an image field by field. append() and change() then store it and, when
 * given an index file, report the write so index and table stay in step.
 */
#include "cdx_test_support.h"

#include "data/dbf/cdx_cursor.h"
#include "data/dbf/verify_table.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace lumbra::dbf::test {

// Absent files give nullopt so callers can skip rather than fail; the path is built under the
// compile-time fixtures directory's xbase folder.
std::optional<std::string> xbaseFixture(const std::string &relative)
{
    const std::filesystem::path p = std::filesystem::path(LUMBRA_FIXTURES_DIR) / "xbase" / relative;
    if (!std::filesystem::exists(p))
        return std::nullopt;
    return p.string();
}

std::vector<std::uint8_t> readBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened yields an empty vector, because the stream iterator then starts
    // at end.
    return {std::istreambuf_iterator<char>(in), {}};
}

MemoryTable MemoryTable::withFields(const std::vector<FieldSpec> &fields)
{
    RecordLayout l;
    l.codePageByte = 0x03;
    // Offsets start at 1 because byte 0 of a DBF record is its deletion flag; with CODE C6 and
    // RSOLDE N10,2 the offsets are 1 and 7 and the record length 17.
    std::uint32_t off = 1;
    for (const FieldSpec &f : fields) {
        FieldInfo fi;
        fi.name = f.name;
        fi.type = f.type;
        fi.length = f.length;
        fi.decimals = f.decimals;
        fi.offset = off;
        off += f.length;
        l.fields.push_back(fi);
    }
    l.recordLength = static_cast<std::uint16_t>(off);
    return MemoryTable(l);
}

MemoryTable MemoryTable::fromDbf(const std::string &path)
{
    DbfImage img = DbfImage::load(path);
    MemoryTable t(img.info().layout);
    std::vector<std::uint8_t> rec;
    // Stops at the first record that fails to read, so stored records are numbered 1 to n without
    // gaps.
    for (std::uint32_t r = 1; r <= img.recordCount() && img.readRecord(r, rec); ++r)
        t.m_records.push_back(rec);
    return t;
}

bool MemoryTable::readRecord(std::uint32_t recno, std::vector<std::uint8_t> &out) const
{
    // Record numbers are 1-based; 0 or a number past the end returns false and leaves out
    // untouched.
    if (recno == 0 || recno > m_records.size())
        return false;
    out = m_records[recno - 1];
    return true;
}

std::vector<std::uint8_t> MemoryTable::blank() const
{
    // Every byte starts as a space; only fields of types I, B, Y, T and 0 are then zero-filled.
    std::vector<std::uint8_t> rec(m_layout.recordLength, ' ');
    for (const FieldInfo &f : m_layout.fields)
        if (f.type == 'I' || f.type == 'B' || f.type == 'Y' || f.type == 'T' || f.type == '0')
            std::memset(rec.data() + f.offset, 0, f.length);
    return rec;
}

void MemoryTable::set(std::vector<std::uint8_t> &rec, const std::string &field,
                      const std::string &value) const
{
    const FieldInfo *f = m_layout.find(field);
    if (!f)
        throw std::runtime_error("no field " + field);
    if (f->type == 'I') {
        // std::stoi throws on text that is not a number; the four bytes are copied in host byte
        // order.
        const std::int32_t v = std::stoi(value);
        std::memcpy(rec.data() + f->offset, &v, 4);
        return;
    }
    std::string s = value;
    // Numbers are right-aligned, so "12.5" in a 10-wide N field gets six leading spaces; other
    // types are left-aligned and blank-padded, and resize cuts anything longer than the field.
    if (f->type == 'N' || f->type == 'F')
        s.insert(0, f->length > s.size() ? f->length - s.size() : 0, ' ');
    s.resize(f->length, ' ');
    std::memcpy(rec.data() + f->offset, s.data(), f->length);
}

void MemoryTable::setNumber(std::vector<std::uint8_t> &rec, const std::string &field,
                            double v) const
{
    const FieldInfo *f = m_layout.find(field);
    char buf[64];
    // The field's own width and decimals shape the text, e.g. 12.5 in N10,2 gives "     12.50",
    // before set() stores it.
    std::snprintf(buf, sizeof buf, "%*.*f", f->length, f->decimals, v);
    set(rec, field, buf);
}

std::uint32_t MemoryTable::append(const std::vector<std::uint8_t> &rec, CdxFile *index)
{
    m_records.push_back(rec);
    // The new record's number is the table size after the push, so the first append returns 1.
    const auto recno = static_cast<std::uint32_t>(m_records.size());
    if (index)
        index->recordAppended(recno, rec.data());
    return recno;
}

void MemoryTable::change(std::uint32_t recno, const std::vector<std::uint8_t> &rec,
                         CdxFile *index)
{
    // The old image is copied before it is overwritten because the index is given both images;
    // at() throws for a number past the end, and for 0, which wraps around.
    const std::vector<std::uint8_t> old = m_records.at(recno - 1);
    m_records[recno - 1] = rec;
    if (index)
        index->recordChanged(recno, old.data(), rec.data());
}

std::vector<std::uint32_t> orderOf(CdxTag &tag, const RecordSource *records)
{
    std::vector<std::uint32_t> out;
    CdxCursor c(tag, records);
    // Collects record numbers from first() through next() until the cursor reports no further
    // entry.
    for (bool ok = c.first(); ok; ok = c.next())
        out.push_back(c.recno());
    return out;
}

}  // namespace lumbra::dbf::test
