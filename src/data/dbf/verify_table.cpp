/*
 * Parses a DBF table header into a DbfHeaderInfo and wraps a whole table held in memory as a
 * RecordSource for the index checks. parseDbfHeader reads the fixed prefix, then the 32-byte field
 * descriptors up to the end marker, giving each field its position in the record and its null-flag
 * bit. DbfImage::load reads the file and hands the bytes to fromBytes, which parses the header
 * once; readRecord then copies each record straight out of the held bytes.
 */
#include "data/dbf/verify_table.h"

#include "data/dbf/byte_order.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace lumbra::dbf {

namespace {

using bytes::le16;
using bytes::le32;

constexpr std::size_t kDbfPrefix = 32;
constexpr std::size_t kFieldSize = 32;

}  // namespace

// bytes must hold the whole header. It throws std::runtime_error for a header shorter than 33
// bytes, a header length outside 33 to bytes.size(), a zero record length, or fields longer than
// the record.
DbfHeaderInfo parseDbfHeader(const std::vector<std::uint8_t> &bytes, std::uint64_t fileSize)
{
    if (bytes.size() < kDbfPrefix + 1)
        throw std::runtime_error("en-tête de table tronqué");
    DbfHeaderInfo info;
    info.fileSize = fileSize;
    info.type = bytes[0];
    info.recordCount = le32(&bytes[4]);
    info.headerLength = le16(&bytes[8]);
    info.layout.recordLength = le16(&bytes[10]);
    info.layout.codePageByte = bytes[29];
    if (info.headerLength < kDbfPrefix + 1 || info.headerLength > bytes.size())
        throw std::runtime_error("longueur d'en-tête " + std::to_string(info.headerLength)
                                 + " impossible");
    if (info.layout.recordLength < 1)
        throw std::runtime_error("longueur d'enregistrement nulle");
    // Starts at 1 because byte 0 of every record is the delete flag.
    std::uint32_t offset = 1;
    // Stops at the end marker, or when a whole descriptor no longer fits before headerLength;
    // without a marker, every complete descriptor is taken.
    for (std::size_t pos = kDbfPrefix; pos + kFieldSize <= info.headerLength
                                       && bytes[pos] != kDbfHeaderEnd; pos += kFieldSize) {
        const std::uint8_t *d = &bytes[pos];
        FieldInfo f;
        // A name has up to 11 bytes and ends early at the first zero byte.
        for (int i = 0; i < 11 && d[i] != 0; ++i)
            f.name.push_back(static_cast<char>(d[i]));
        f.type = static_cast<char>(d[11]);
        f.length = d[16];
        f.decimals = d[17];
        f.flags = d[18];
        // The stored offset is not always filled (Harbour): fields follow each other.
        f.offset = offset;
        // For C fields in tables other than types 0x30, 0x31 and 0x32, a nonzero decimals byte
        // makes bytes 16-17 one 16-bit length; for example, length byte 0x2C with decimals 0x01
        // gives 300.
        if (f.type == 'C' && d[17] != 0 && info.type != 0x30 && info.type != 0x31
            && info.type != 0x32)
            f.length = le16(d + 16);  // long C fields
        offset += f.length;
        // The '0' field holds the null flags; its index is recorded here, and it takes no bit in
        // the numbering below.
        if (f.type == '0')
            info.layout.nullFlagsField = static_cast<int>(info.layout.fields.size());
        info.layout.fields.push_back(f);
    }
    if (offset > info.layout.recordLength)
        throw std::runtime_error("champs plus longs que l'enregistrement");
    // Bits are numbered in field order: a field with flag 0x02 takes the next bit, and a V or Q
    // field uses one more bit after it whether or not it is nullable. For example, with a nullable
    // C field, a non-nullable V field and a nullable N field, C gets bit 0, V uses bit 1 and N
    // gets bit 2.
    int bit = 0;
    for (FieldInfo &f : info.layout.fields) {
        if (f.type == '0')
            continue;
        if (f.flags & 0x02)
            f.nullBit = bit++;
        if ((f.type == 'V' || f.type == 'Q'))
            ++bit;  // varlength bit follows
    }
    return info;
}

// Reads the whole file into memory, and rethrows any header error with the path in front of the
// message.
DbfImage DbfImage::load(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error(path + " : ouverture impossible");
    try {
        return fromBytes({std::istreambuf_iterator<char>(in), {}});
    } catch (const std::runtime_error &e) {
        throw std::runtime_error(path + " : " + e.what());
    }
}

DbfImage DbfImage::fromBytes(std::vector<std::uint8_t> bytes)
{
    DbfImage img;
    img.bytes_ = std::move(bytes);
    img.info_ = parseDbfHeader(img.bytes_, img.bytes_.size());
    return img;
}

std::uint32_t DbfImage::recordCount() const { return info_.recordCount; }

// Record n starts at headerLength + (n-1) * recordLength, so with a 264-byte header and 50-byte
// records, record 3 starts at 364. It returns false, leaving out untouched, for record 0 or for a
// record that runs past the held bytes; recordCount itself is not consulted.
bool DbfImage::readRecord(std::uint32_t recno, std::vector<std::uint8_t> &out) const
{
    const std::uint64_t len = info_.layout.recordLength;
    const std::uint64_t at = info_.headerLength + (static_cast<std::uint64_t>(recno) - 1) * len;
    if (recno == 0 || at + len > bytes_.size())
        return false;
    out.assign(bytes_.begin() + static_cast<std::ptrdiff_t>(at),
               bytes_.begin() + static_cast<std::ptrdiff_t>(at + len));
    return true;
}

}  // namespace lumbra::dbf
