/*
 * Reads and writes the 512-byte pages of a compound index's B-trees, and keeps a leaf's packed
 * size current as its entries change. Interior pages hold fixed-width entries: the key, then a
 * big-endian record number and a big-endian child offset. Leaf pages hold bit-packed entries
 * growing forward from the header. The key bytes those entries don't share with the previous key
 * grow backwards from the page end, with trailing pad dropped. While sizeKnown holds, the entry
 * functions adjust keyBytes and maxRecno so leafBytesNeeded can answer without re-encoding.
 * Otherwise the next leafBytesNeeded recomputes both and caches them again. encodeNode refuses any
 * node nodeFits rejects.
 */
#include "data/dbf/cdx_node.h"

#include "data/dbf/byte_order.h"
#include "data/dbf/cdx_error.h"

#include <algorithm>
#include <cstring>

namespace lumbra::dbf {

namespace {

using namespace bytes;

// Bits needed to hold v: 0 gives 0, 5 gives 3, 255 gives 8.
unsigned bitLength(std::uint32_t v)
{
    unsigned n = 0;
    while (v) {
        ++n;
        v >>= 1;
    }
    return n;
}

// Counts pad bytes at the key's end; an all-pad key gives n.
std::size_t trailOf(const std::uint8_t *k, std::size_t n, std::uint8_t pad)
{
    std::size_t t = 0;
    while (t < n && k[n - 1 - t] == pad)
        ++t;
    return t;
}

// Shared leading bytes with the previous key, never reaching into either key's
// trailing pad, so that readers which do not restore the pad decode it the same.
std::size_t dupOf(const std::uint8_t *prev, std::size_t prevTrail, const std::uint8_t *cur,
                  std::size_t curTrail, std::size_t n)
{
    // Example: n = 10, prevTrail 4, curTrail 2 gives limit 6, so the shared prefix stops before
    // byte 6 even if more bytes match.
    const std::size_t limit = n - std::max(prevTrail, curTrail);
    std::size_t d = 0;
    while (d < limit && prev[d] == cur[d])
        ++d;
    return d;
}

// Key bytes entry i of a leaf stores once compressed against entry i - 1.
std::size_t storedBytes(const CdxNode &n, std::size_t i)
{
    // The same count encodeNode spends on entry i's key bytes, without the entry's kb bytes;
    // keyBytes is the sum of these over the leaf.
    const std::uint8_t *k = n.key(i);
    const std::size_t trail = trailOf(k, n.keyLen, n.pad);
    if (i == 0)
        return n.keyLen - trail;
    const std::uint8_t *prev = n.key(i - 1);
    const std::size_t dup = dupOf(prev, trailOf(prev, n.keyLen, n.pad), k, trail, n.keyLen);
    return n.keyLen - dup - trail;
}

// Names the file and the page offset; the message text is French, like the others here.
[[noreturn]] void bad(const std::string &file, std::uint32_t offset, const std::string &what)
{
    throw CdxError(file, "page " + std::to_string(offset) + " endommagée : " + what);
}

}  // namespace

void CdxNode::insertEntry(std::size_t at, const std::uint8_t *k, std::uint32_t recno,
                          std::uint32_t child)
{
    // The leaf's size changes only around the new entry: itself and the one after it.
    const bool track = leaf && sizeKnown;
    // The entry now at `at` moves to at + 1 and will be compressed against the new key, so its old
    // share is removed here and re-added below.
    if (track && at < count())
        keyBytes -= storedBytes(*this, at);
    keys.insert(keys.begin() + static_cast<std::ptrdiff_t>(at * keyLen), k, k + keyLen);
    recnos.insert(recnos.begin() + static_cast<std::ptrdiff_t>(at), recno);
    if (!leaf)
        children.insert(children.begin() + static_cast<std::ptrdiff_t>(at), child);
    dirty = true;
    if (track) {
        keyBytes += storedBytes(*this, at);
        if (at + 1 < count())
            keyBytes += storedBytes(*this, at + 1);
        // Record numbers only raise maxRecno on insert; leafWidths derives the entry width kb from
        // it.
        maxRecno = std::max(maxRecno, recno);
    }
}

void CdxNode::eraseEntry(std::size_t at)
{
    // Erasing the entry holding maxRecno could lower the maximum, which only a scan can find, so
    // tracking stops and the next leafBytesNeeded recounts.
    const bool track = leaf && sizeKnown && recnos[at] != maxRecno;
    sizeKnown = track;
    if (track) {
        // Both the erased entry and its successor lose their shares; the successor, now at `at`,
        // is re-added below against its new predecessor.
        keyBytes -= storedBytes(*this, at);
        if (at + 1 < count())
            keyBytes -= storedBytes(*this, at + 1);
    }
    const auto k = keys.begin() + static_cast<std::ptrdiff_t>(at * keyLen);
    keys.erase(k, k + keyLen);
    recnos.erase(recnos.begin() + static_cast<std::ptrdiff_t>(at));
    if (!leaf)
        children.erase(children.begin() + static_cast<std::ptrdiff_t>(at));
    dirty = true;
    if (track && at < count())
        keyBytes += storedBytes(*this, at);
}

void CdxNode::setEntry(std::size_t at, const std::uint8_t *k, std::uint32_t recno)
{
    // An identical entry leaves the page clean, so no write is caused.
    if (recnos[at] == recno && std::memcmp(key(at), k, keyLen) == 0)
        return;
    std::memcpy(key(at), k, keyLen);
    recnos[at] = recno;
    dirty = true;
    // A new key changes its own and its successor's compression, so the size is recounted later
    // rather than adjusted.
    sizeKnown = false;
}

// Appends entries from `from` on to the end of other, in order, and cuts them from this node; both
// sizes must then be recounted.
void CdxNode::moveTail(std::size_t from, CdxNode &other)
{
    other.keys.insert(other.keys.end(), keys.begin() + static_cast<std::ptrdiff_t>(from * keyLen),
                      keys.end());
    other.recnos.insert(other.recnos.end(), recnos.begin() + static_cast<std::ptrdiff_t>(from),
                        recnos.end());
    if (!leaf)
        other.children.insert(other.children.end(),
                              children.begin() + static_cast<std::ptrdiff_t>(from),
                              children.end());
    keys.resize(from * keyLen);
    recnos.resize(from);
    if (!leaf)
        children.resize(from);
    dirty = true;
    other.dirty = true;
    sizeKnown = false;
    other.sizeKnown = false;
}

// dc and tc are the bit length of keyLen, so they hold any count from 0 to keyLen. kb is the
// fewest bytes, up to 8, leaving enough bits for maxRecno. Example: keyLen 10 gives dc = tc = 4;
// maxRecno 1000 needs 10 bits; kb 2 leaves 8, kb 3 leaves 16, so kb = 3 and rn = 16.
LeafWidths leafWidths(std::uint16_t keyLen, std::uint32_t maxRecno)
{
    LeafWidths w;
    w.dc = w.tc = bitLength(keyLen);
    // At least one record-number bit, even for maxRecno 0.
    const unsigned need = std::max(1u, bitLength(maxRecno));
    for (w.kb = 1; w.kb < 8; ++w.kb) {
        if (8 * w.kb > 2 * w.dc && 8 * w.kb - 2 * w.dc >= need)
            break;
    }
    w.rn = 8 * w.kb - 2 * w.dc;
    return w;
}

std::size_t interiorCapacity(std::uint16_t keyLen)
{
    // Each interior entry is the key plus a 4-byte record number and a 4-byte child offset.
    return kCdxInteriorSpace / (keyLen + 8u);
}

std::size_t leafBytesNeeded(const CdxNode &node, std::uint8_t pad)
{
    // The cached values count only for the pad they were computed with.
    if (node.leaf && node.sizeKnown && node.pad == pad)
        return node.count() * leafWidths(node.keyLen, node.maxRecno).kb + node.keyBytes;
    std::uint32_t maxRec = 0;
    for (std::uint32_t r : node.recnos)
        maxRec = std::max(maxRec, r);
    const LeafWidths w = leafWidths(node.keyLen, maxRec);
    std::size_t total = 0;
    std::size_t prevTrail = 0;
    for (std::size_t i = 0; i < node.count(); ++i) {
        const std::uint8_t *k = node.key(i);
        const std::size_t trail = trailOf(k, node.keyLen, pad);
        const std::size_t dup = i == 0 ? 0 : dupOf(node.key(i - 1), prevTrail, k, trail, node.keyLen);
        total += w.kb + node.keyLen - dup - trail;
        prevTrail = trail;
    }
    // An interior node, or a count made with another pad, returns the total without caching it.
    if (node.leaf && node.pad == pad) {
        // Remembered from now on, kept in step by the entry functions.
        node.keyBytes = total - node.count() * w.kb;
        node.maxRecno = maxRec;
        node.sizeKnown = true;
    }
    return total;
}

bool nodeFits(const CdxNode &node, std::uint8_t pad)
{
    if (!node.leaf)
        return node.count() <= interiorCapacity(node.keyLen);
    return leafBytesNeeded(node, pad) <= kCdxLeafSpace;
}

CdxNode decodeNode(const std::uint8_t *page, std::uint32_t offset, std::uint16_t keyLen,
                   std::uint8_t pad, const std::string &fileName)
{
    CdxNode n;
    n.offset = offset;
    n.keyLen = keyLen;
    n.pad = pad;
    const std::uint16_t attr = le16(page);
    n.leaf = (attr & kCdxAttrLeaf) != 0;
    n.root = (attr & kCdxAttrRoot) != 0;
    const std::size_t count = le16(page + 2);
    n.left = le32(page + 4);
    n.right = le32(page + 8);
    // Bits above the low byte are unknown attributes; keyLen is accepted from 1 to 240.
    if (attr > 0xFF)
        bad(fileName, offset, "attributs inconnus " + std::to_string(attr));
    if (keyLen == 0 || keyLen > 240)
        bad(fileName, offset, "longueur de clé " + std::to_string(keyLen));
    if (!n.leaf) {
        if (count > interiorCapacity(keyLen))
            bad(fileName, offset, "trop d'entrées (" + std::to_string(count) + ")");
        n.keys.resize(count * keyLen);
        n.recnos.resize(count);
        n.children.resize(count);
        const std::uint8_t *p = page + kCdxNodeHeader;
        for (std::size_t i = 0; i < count; ++i, p += keyLen + 8) {
            std::memcpy(n.key(i), p, keyLen);
            n.recnos[i] = be32(p + keyLen);
            n.children[i] = be32(p + keyLen + 4);
        }
        return n;
    }
    // Only the widths at bytes 20 to 23 are read; the masks encodeNode writes at 14 to 19 are
    // rebuilt from them.
    const unsigned rn = page[20], dc = page[21], tc = page[22], kb = page[23];
    if (kb == 0 || kb > 8 || rn + dc + tc != 8 * kb || rn > 32 || dc > 16 || tc > 16)
        bad(fileName, offset, "largeurs d'entrée incohérentes");
    if (count * kb > kCdxLeafSpace)
        bad(fileName, offset, "trop d'entrées (" + std::to_string(count) + ")");
    const std::uint64_t recMask = rn >= 32 ? 0xFFFFFFFFull : (1ull << rn) - 1;
    const std::uint64_t dupMask = (1ull << dc) - 1;
    const std::uint64_t trailMask = (1ull << tc) - 1;
    n.keys.resize(count * keyLen);
    n.recnos.resize(count);
    std::size_t keyEnd = kCdxPageSize;  // key bytes are taken backwards from here
    const std::size_t entriesEnd = kCdxLeafHeader + count * kb;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint64_t e = 0;
        for (unsigned b = 0; b < kb; ++b)
            e |= static_cast<std::uint64_t>(page[kCdxLeafHeader + i * kb + b]) << (8 * b);
        const std::size_t dup = (e >> rn) & dupMask;
        const std::size_t trail = (e >> (rn + dc)) & trailMask;
        n.recnos[i] = static_cast<std::uint32_t>(e & recMask);
        // The first entry has no predecessor to share with, and dup + trail beyond keyLen would
        // leave a negative fresh count.
        if (dup + trail > keyLen || (i == 0 && dup != 0))
            bad(fileName, offset, "entrée " + std::to_string(i) + " hors de la clé");
        const std::size_t fresh = keyLen - dup - trail;
        // Key bytes growing back from the page end must not reach into the entry area.
        if (keyEnd < entriesEnd + fresh)
            bad(fileName, offset, "clés empiétant sur les entrées");
        keyEnd -= fresh;
        std::uint8_t *k = n.key(i);
        // Rebuilds the full key: the shared prefix from the previous decoded key, the stored
        // bytes, then the pad put back.
        if (dup)
            std::memcpy(k, n.key(i - 1), dup);
        std::memcpy(k + dup, page + keyEnd, fresh);
        std::memset(k + dup + fresh, pad, trail);
    }
    return n;
}

void encodeNode(const CdxNode &node, std::uint8_t pad, std::uint8_t *page)
{
    // Zeroing first leaves every byte between the entries and the key bytes at zero.
    std::memset(page, 0, kCdxPageSize);
    const std::uint16_t attr = static_cast<std::uint16_t>((node.leaf ? kCdxAttrLeaf : 0)
                                                          | (node.root ? kCdxAttrRoot : 0));
    putLe16(page, attr);
    putLe16(page + 2, static_cast<std::uint32_t>(node.count()));
    putLe32(page + 4, node.left);
    putLe32(page + 8, node.right);
    const std::uint16_t kl = node.keyLen;
    // A node that does not fit would be written over the page's end: refuse it (a
    // fault of the tree code, never of the file) rather than corrupt memory.
    if (!nodeFits(node, pad))
        throw CdxError({}, "page " + std::to_string(node.offset)
                               + " trop pleine pour être écrite");
    if (!node.leaf) {
        std::uint8_t *p = page + kCdxNodeHeader;
        for (std::size_t i = 0; i < node.count(); ++i, p += kl + 8) {
            std::memcpy(p, node.key(i), kl);
            putBe32(p + kl, node.recnos[i]);
            putBe32(p + kl + 4, node.children[i]);
        }
        return;
    }
    // Widths come from the node's own largest record number, not from the cached maxRecno.
    std::uint32_t maxRec = 0;
    for (std::uint32_t r : node.recnos)
        maxRec = std::max(maxRec, r);
    const LeafWidths w = leafWidths(kl, maxRec);
    std::size_t keyEnd = kCdxPageSize;
    std::size_t used = 0;
    std::size_t prevTrail = 0;
    for (std::size_t i = 0; i < node.count(); ++i) {
        const std::uint8_t *k = node.key(i);
        const std::size_t trail = trailOf(k, kl, pad);
        const std::size_t dup = i == 0 ? 0 : dupOf(node.key(i - 1), prevTrail, k, trail, kl);
        const std::size_t fresh = kl - dup - trail;
        keyEnd -= fresh;
        std::memcpy(page + keyEnd, k + dup, fresh);
        // Entry bits, low to high: record number, dup count, trail count; stored little-endian in
        // kb bytes.
        const std::uint64_t e = node.recnos[i] | static_cast<std::uint64_t>(dup) << w.rn
                                | static_cast<std::uint64_t>(trail) << (w.rn + w.dc);
        for (unsigned b = 0; b < w.kb; ++b)
            page[kCdxLeafHeader + i * w.kb + b] = static_cast<std::uint8_t>(e >> (8 * b));
        used += w.kb + fresh;
        prevTrail = trail;
    }
    // Free space at offset 12: the leaf space less the bytes the entries and key bytes used.
    putLe16(page + 12, static_cast<std::uint32_t>(kCdxLeafSpace - used));
    // Masks for the three fields at 14 to 19, then the widths at 20 to 23 that decodeNode reads
    // back.
    putLe32(page + 14, w.rn >= 32 ? 0xFFFFFFFFu : (1u << w.rn) - 1);
    page[18] = static_cast<std::uint8_t>((1u << w.dc) - 1);
    page[19] = static_cast<std::uint8_t>((1u << w.tc) - 1);
    page[20] = static_cast<std::uint8_t>(w.rn);
    page[21] = static_cast<std::uint8_t>(w.dc);
    page[22] = static_cast<std::uint8_t>(w.tc);
    page[23] = static_cast<std::uint8_t>(w.kb);
}

}  // namespace lumbra::dbf
