#pragma once

// One 512-byte page of a compound index tree, decoded.
//
// Interior page
//   OFFSET  SIZE  DESCRIPTION
//   0       2     attributes: 0x01 root, 0x02 leaf (others seen, ignored)
//   2       2     number of entries n
//   4       4     left sibling page, 0xFFFFFFFF none
//   8       4     right sibling page
//   12      n*(K+8) entries: key (K bytes), record number (4, big-endian),
//                 child page (4, big-endian); each entry holds the largest key
//                 and record number of its child's subtree
//
// Leaf ("exterior") page
//   OFFSET  SIZE  DESCRIPTION
//   0..11         as above
//   12      2     free bytes = 488 - sum(kb + K - dup - trail)
//   14      4     record-number mask
//   18      1     duplicate-count mask
//   19      1     trailing-count mask
//   20      1     RN, bits of the record number
//   21      1     DC, bits of the duplicate count
//   22      1     TC, bits of the trailing count
//   23      1     kb, bytes per entry (RN + DC + TC = 8 kb)
//   24      n*kb  entries: record | dup << RN | trail << (RN + DC), little-endian
//   ..511         key bytes, packed backwards from the end of the page: each key
//                 keeps only what is not shared with the previous key (dup) and
//                 not trailing pad (trail)

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lumbra::dbf {

constexpr std::size_t kCdxPageSize = 512;
constexpr std::uint32_t kCdxNoPage = 0xFFFFFFFFu;
constexpr std::uint16_t kCdxAttrRoot = 0x01;
constexpr std::uint16_t kCdxAttrLeaf = 0x02;
constexpr std::size_t kCdxNodeHeader = 12;
constexpr std::size_t kCdxLeafHeader = 24;
constexpr std::size_t kCdxLeafSpace = kCdxPageSize - kCdxLeafHeader;      // 488
constexpr std::size_t kCdxInteriorSpace = kCdxPageSize - kCdxNodeHeader;  // 500

/// A decoded page: keys are kept whole (K bytes each, trailing pad restored).
struct CdxNode {
    std::uint32_t offset = 0;
    bool leaf = true;
    bool root = false;
    std::uint32_t left = kCdxNoPage;
    std::uint32_t right = kCdxNoPage;
    std::uint16_t keyLen = 0;
    std::uint8_t pad = ' ';              ///< byte of trailing padding
    std::vector<std::uint8_t> keys;        ///< count() * keyLen bytes
    std::vector<std::uint32_t> recnos;
    std::vector<std::uint32_t> children;   ///< interior pages only
    bool dirty = false;
    std::uint64_t lastUse = 0;

    // Compressed size of a leaf, kept up to date by the entry functions so that an
    // insert need not re-measure the whole page; valid only with sizeKnown.
    mutable std::size_t keyBytes = 0;    ///< sum of keyLen - dup - trail over the entries
    mutable std::uint32_t maxRecno = 0;  ///< largest record number (decides the entry width)
    mutable bool sizeKnown = false;

    std::size_t count() const { return recnos.size(); }
    const std::uint8_t *key(std::size_t i) const { return keys.data() + i * keyLen; }
    std::uint8_t *key(std::size_t i) { return keys.data() + i * keyLen; }

    void insertEntry(std::size_t at, const std::uint8_t *key, std::uint32_t recno,
                     std::uint32_t child = 0);
    void eraseEntry(std::size_t at);
    void setEntry(std::size_t at, const std::uint8_t *key, std::uint32_t recno);
    /// Moves entries [from, count()) to the end of other.
    void moveTail(std::size_t from, CdxNode &other);
};

/// Decodes a page; throws CdxError (naming fileName) when the page is not sound.
CdxNode decodeNode(const std::uint8_t *page, std::uint32_t offset, std::uint16_t keyLen,
                   std::uint8_t pad, const std::string &fileName);

/// Bytes the entries of a leaf take once compressed (must be <= 488 to fit).
std::size_t leafBytesNeeded(const CdxNode &node, std::uint8_t pad);

/// Largest number of entries of an interior page with keys of keyLen bytes.
std::size_t interiorCapacity(std::uint16_t keyLen);

/// True when the node fits in one page.
bool nodeFits(const CdxNode &node, std::uint8_t pad);

/// Encodes a node into a 512-byte page; the node must fit.
void encodeNode(const CdxNode &node, std::uint8_t pad, std::uint8_t *page);

/// Bit widths a leaf uses for keys of keyLen bytes and record numbers up to maxRecno.
struct LeafWidths {
    unsigned rn = 0, dc = 0, tc = 0, kb = 0;
};
LeafWidths leafWidths(std::uint16_t keyLen, std::uint32_t maxRecno);

}  // namespace lumbra::dbf
