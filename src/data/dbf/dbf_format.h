#pragma once

// On-disk layout of DBF tables and FPT/DBT memo files as FoxPro and Visual FoxPro write
// them. All integers little-endian unless marked BE.
//
// Table header (32 bytes)
//   OFFSET SIZE DESCRIPTION
//   0      1    table type (kType…)
//   1      3    last update YY MM DD; VFP writes the year mod 100, others year - 1900
//   4      4    record count
//   8      2    header length = offset of record 1 (read, never computed)
//   10     2    record length, delete flag included (read, never computed)
//   12     16   reserved (zeros)
//   28     1    table flags (kFlag…)
//   29     1    code-page byte (see code_page.h; 0x00 = unmarked)
//   30     2    reserved (zeros)
//
// Field descriptor (32 bytes each, from offset 32, until kHeaderTerminator)
//   OFFSET SIZE DESCRIPTION
//   0      11   name, upper case, NUL-padded (at most 10 characters)
//   11     1    type letter (C N F L D I B Y T M G V Q W 0)
//   12     4    offset of the field in the record (0 when the writer left it out)
//   16     1    length
//   17     1    decimals
//   18     1    field flags (kFieldFlag…)
//   19     4    next autoincrement value
//   23     1    autoincrement step
//   24     8    reserved
//
// After the descriptors: kHeaderTerminator, then in VFP tables the 263-byte backlink
// (path of the owning database container, or zeros). Records follow at the header
// length; each starts with kRecordLive or kRecordDeleted. kEndOfFile follows the last
// record (some writers leave it out: never rely on it, always write it).
//
// Memo file (.FPT)
//   OFFSET SIZE DESCRIPTION
//   0      4    next free block (BE)
//   4      2    unused
//   6      2    block size in bytes (BE)
//   8      504  unused (zeros); blocks start at block number 512 / block size
// Memo block, at block number × block size
//   0      4    block type (BE): 0 picture, 1 text
//   4      4    data length (BE)
//   8      n    data
//
// dBase III memo file (.DBT): blocks of 512 bytes, the header block holds the next
// free block (LE) at offset 0; a memo's text runs from its block to a kEndOfFile byte.

#include <cstdint>

namespace lumbra::dbf::format {

constexpr std::uint8_t kTypeFoxBase = 0x03;        ///< FoxBASE+/FoxPro 2.x, no memo
constexpr std::uint8_t kTypeVfp = 0x30;            ///< Visual FoxPro
constexpr std::uint8_t kTypeVfpAutoinc = 0x31;     ///< VFP with an autoincrement field
constexpr std::uint8_t kTypeVfpVarchar = 0x32;     ///< VFP with Varchar/Varbinary/Blob
constexpr std::uint8_t kTypeDbase3Memo = 0x83;     ///< dBase III with a .DBT memo file
constexpr std::uint8_t kTypeFoxProMemo = 0xF5;     ///< FoxPro 2.x with a .FPT memo file

constexpr std::uint8_t kFlagStructuralCdx = 0x01;  ///< table has a structural .CDX
constexpr std::uint8_t kFlagMemo = 0x02;           ///< VFP table has a memo file
constexpr std::uint8_t kFlagDatabase = 0x04;       ///< table belongs to a database container

constexpr std::uint8_t kFieldFlagSystem = 0x01;    ///< hidden (_NullFlags)
constexpr std::uint8_t kFieldFlagNullable = 0x02;
constexpr std::uint8_t kFieldFlagBinary = 0x04;    ///< no code-page translation
constexpr std::uint8_t kFieldFlagAutoinc = 0x0C;

constexpr std::uint8_t kHeaderTerminator = 0x0D;   ///< ends the field descriptors
constexpr std::uint8_t kEndOfFile = 0x1A;          ///< after the last record
constexpr std::uint8_t kRecordLive = 0x20;         ///< delete flag of a live record (' ')
constexpr std::uint8_t kRecordDeleted = 0x2A;      ///< delete flag of a deleted record ('*')

constexpr int kHeaderSize = 32;
constexpr int kDescriptorSize = 32;
constexpr int kBacklinkSize = 263;                 ///< VFP tables only
constexpr int kMaxNameLength = 10;

constexpr char kNullFlagsType = '0';               ///< type letter of _NullFlags
constexpr const char *kNullFlagsName = "_NullFlags";

constexpr int kFptHeaderSize = 512;
constexpr int kFptBlockHeaderSize = 8;
constexpr std::uint32_t kFptTypeText = 1;
constexpr int kDbtBlockSize = 512;
constexpr std::uint16_t kVfpDefaultBlockSize = 64;

/// True for the header types that have the VFP layout (backlink, binary field types).
constexpr bool isVfpType(std::uint8_t type)
{
    return type == kTypeVfp || type == kTypeVfpAutoinc || type == kTypeVfpVarchar;
}

}  // namespace lumbra::dbf::format
