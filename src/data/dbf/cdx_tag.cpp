/*
 * Reads one tag's 1024-byte header, compiles its key and FOR expressions, turns records and search
 * values into fixed-length keys, and keeps the tag's B-tree of (key, record number) entries. Every
 * page is reached through file_.node(), and PathStep pointers taken on the way down are what
 * afterGrow, updateSeparators and remove climb back through. Each interior entry holds the largest
 * (key, recno) of its child, and leaves are chained by left/right links that all walks follow.
 * compileExpressions must run before keyOf, and each insert or remove bumps changes_.
 */
#include "data/dbf/cdx_tag.h"

#include "data/dbf/byte_order.h"
#include "data/dbf/cdx_error.h"
#include "data/dbf/cdx_file.h"

#include <algorithm>
#include <cstring>

namespace lumbra::dbf {

namespace {

using namespace bytes;

// start and len come from the header and index the 0x200-byte pool that begins at header + 0x200.
// A len of 0 or 1 holds at most the NUL, so the text is empty. Trailing blanks are trimmed. For
// example, start 0 and len 5 over "NAME\0" gives "NAME".
std::string poolText(const std::uint8_t *header, std::size_t start, std::size_t len)
{
    // Lengths count the terminating NUL; stop at the first NUL and at the pool's end.
    if (start >= 0x200 || len <= 1)
        return {};
    const std::uint8_t *pool = header + 0x200;
    std::string s;
    for (std::size_t i = start; i < 0x200 && i < start + len && pool[i] != 0; ++i)
        s.push_back(static_cast<char>(pool[i]));
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// Caps every root-to-leaf descent so that a damaged tree whose pages point back up ends in an
// error rather than an endless loop.
constexpr int kMaxDepth = 32;

}  // namespace

// Negative doubles have every bit inverted, so a larger magnitude gives a smaller key;
// non-negative ones get the sign bit set, so they sort above all negatives. The bytes are written
// big-endian, so a bytewise compare follows numeric order. For example, 1.0 (0x3FF0…) becomes
// 0xBFF0…, and -1.0 (0xBFF0…) becomes 0x400F…, which sorts lower.
std::string encodeDoubleKey(double v)
{
    // -0 compares equal to 0, and this assignment stores +0. Without it, -0 would encode as
    // 0x7FFF…, just below +0's 0x8000…, and two equal values would get different keys.
    if (v == 0)
        v = 0;  // -0 keys as +0
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    bits = (bits & 0x8000000000000000ull) ? ~bits : bits | 0x8000000000000000ull;
    std::string k(8, '\0');
    for (int i = 0; i < 8; ++i)
        k[static_cast<std::size_t>(i)] = static_cast<char>(bits >> (56 - 8 * i));
    return k;
}

std::string encodeIntegerKey(std::int32_t v)
{
    // Flipping the sign bit makes the unsigned big-endian bytes follow signed order: -1 becomes
    // 0x7FFFFFFF and 0 becomes 0x80000000.
    const std::uint32_t u = static_cast<std::uint32_t>(v) ^ 0x80000000u;
    std::string k(4, '\0');
    for (int i = 0; i < 4; ++i)
        k[static_cast<std::size_t>(i)] = static_cast<char>(u >> (24 - 8 * i));
    return k;
}

CdxTag::CdxTag(CdxFile &file, std::string name, std::uint32_t headerOffset,
               const std::uint8_t *header)
    : file_(file), name_(std::move(name)), headerOffset_(headerOffset)
{
    // The raw header is kept so that setRoot can patch the root field and the header can be
    // written back with its other bytes as found.
    std::memcpy(header_.data(), header, kCdxHeaderSize);
    root_ = le32(header);
    keyLen_ = le16(header + 0x0C);
    options_ = header[0x0E];
    descending_ = le16(header + 0x1F6) != 0;
    // The collation name is at most 8 bytes and ends at the first NUL. An all-zero field leaves it
    // empty.
    for (int i = 0; i < 8 && header[0x1EE + i] != 0; ++i)
        storedCollation_.push_back(static_cast<char>(header[0x1EE + i]));
    while (!storedCollation_.empty() && storedCollation_.back() == ' ')
        storedCollation_.pop_back();
    keyText_ = poolText(header, le16(header + 0x1FC), le16(header + 0x1FE));
    forText_ = poolText(header, le16(header + 0x1F8), le16(header + 0x1FA));
    // Key lengths outside 1..240 are rejected. The root must be page-aligned, past the first page
    // and inside the file.
    if (keyLen_ == 0 || keyLen_ > 240)
        throw CdxError(file.fileName(), "étiquette " + name_ + " : longueur de clé "
                                            + std::to_string(keyLen_) + " impossible");
    if (root_ % kCdxPageSize != 0 || root_ < kCdxPageSize || root_ >= file.fileSize())
        throw CdxError(file.fileName(), "étiquette " + name_ + " : racine "
                                            + std::to_string(root_) + " hors du fichier");
}

void CdxTag::compileExpressions()
{
    const RecordLayout &layout = file_.layout();
    // base is the key's width without the leading null-marker byte that nullable tags carry.
    const std::size_t base = keyLen_ - (isNullable() ? 1u : 0u);
    try {
        keyExpr_ = Expression::compile(keyText_, layout);
        if (!forText_.empty())
            forExpr_ = Expression::compile(forText_, layout);
    } catch (const ExprError &e) {
        // On a compile error only the reason is stored; kind_ and pad_ keep their defaults
        // (Character and a blank).
        unsupported_ = e.what();
        return;
    }
    switch (keyExpr_->type()) {
    case ValueType::Character:
        kind_ = KeyKind::Character;
        if (keyExpr_->width() != base)
            unsupported_ = "clé de " + std::to_string(keyExpr_->width())
                            + " caractères, l'index en déclare " + std::to_string(base);
        break;
    case ValueType::Numeric: {
        const FieldInfo *f = keyExpr_->bareField();
        // Integer encoding is chosen only for a bare 'I' field in a 4-byte key. Any other numeric
        // expression is a Double and must take 8 bytes.
        kind_ = (base == 4 && f && f->type == 'I') ? KeyKind::Integer : KeyKind::Double;
        if (base != (kind_ == KeyKind::Integer ? 4u : 8u))
            unsupported_ = "clé numérique de " + std::to_string(base) + " octets";
        break;
    }
    case ValueType::Date: case ValueType::DateTime:
        kind_ = KeyKind::Double;
        if (base != 8)
            unsupported_ = "clé date de " + std::to_string(base) + " octets";
        break;
    case ValueType::Logical:
        kind_ = KeyKind::Logical;
        if (base != 1)
            unsupported_ = "clé logique de " + std::to_string(base) + " octets";
        break;
    }
    // Character keys are padded with blanks, and all other kinds with zero bytes. encodeNode and
    // nodeFits use this pad when trimming trailing bytes.
    pad_ = kind_ == KeyKind::Character ? ' ' : 0;
    // Only MACHINE order, or no stored name, is supported for character keys. Other kinds ignore
    // the stored collation.
    if (!storedCollation_.empty() && storedCollation_ != "MACHINE"
        && kind_ == KeyKind::Character)
        unsupported_ = "ordre de tri " + storedCollation_ + " non pris en charge";
    if (!unsupported_.empty())
        unsupported_ = "expression « " + keyText_ + " » : " + unsupported_;
}

std::optional<Collation> CdxTag::fixedCollation() const
{
    if (storedCollation_ == "MACHINE" || kind_ != KeyKind::Character
        || (keyExpr_ && keyExpr_->readsOnlyBinaryText()))
        return Collation::Machine;
    return std::nullopt;
}

// A null value yields keyLen_ zero bytes with no marker byte. That key is below any key starting
// with kCdxNotNullPrefix, so nulls come first in a nullable tag.
std::string CdxTag::keyOf(const std::uint8_t *record) const
{
    if (!unsupported_.empty() || !keyExpr_)
        throw CdxError(file_.fileName(), "étiquette " + name_ + " : "
                                              + (unsupported_.empty() ? "pas d'expression"
                                                                       : unsupported_));
    const Value v = keyExpr_->evaluate(record);
    std::string key;
    // A null keys as zeros, which sort first; nullable tags mark the others.
    if (v.isNull)
        return std::string(keyLen_, '\0');
    if (isNullable())
        key.push_back(static_cast<char>(kCdxNotNullPrefix));
    switch (kind_) {
    case KeyKind::Character:
        key += v.text;
        // resize pads with blanks and also truncates longer text. In a nullable tag the marker
        // byte counts toward keyLen_, leaving keyLen_ - 1 bytes for the text.
        key.resize(keyLen_, ' ');
        break;
    case KeyKind::Double:
        // A blank date keys as Julian day 0, which the double encoding orders first.
        key += encodeDoubleKey(v.number);
        break;
    case KeyKind::Integer:
        key += encodeIntegerKey(static_cast<std::int32_t>(v.number));
        break;
    case KeyKind::Logical:
        key.push_back(v.logical ? 'T' : 'F');
        break;
    }
    return key;
}

bool CdxTag::includes(const std::uint8_t *record) const
{
    return !forExpr_ || forExpr_->test(record);
}

// The result is not padded, so lowerBound and upperBound treat it as a prefix. It is truncated to
// keyLen_ with the marker byte included.
std::string CdxTag::searchKey(const std::string &text) const
{
    std::string k = isNullable() ? std::string(1, static_cast<char>(kCdxNotNullPrefix)) : "";
    k += text;
    if (k.size() > keyLen_)
        k.resize(keyLen_);
    return k;
}

std::string CdxTag::searchKey(double value) const
{
    std::string k = isNullable() ? std::string(1, static_cast<char>(kCdxNotNullPrefix)) : "";
    if (kind_ == KeyKind::Integer)
        k += encodeIntegerKey(static_cast<std::int32_t>(value));
    else
        k += encodeDoubleKey(value);
    return k;
}

int CdxTag::compareKeys(const std::uint8_t *a, const std::uint8_t *b) const
{
    return lumbra::dbf::compareKeys(collation_, a, b, keyLen_);
}

// Entries are ordered by collated key first, then by record number. That makes every (key, recno)
// pair distinct and gives duplicates a stable order.
int CdxTag::compareEntry(const std::uint8_t *key, std::uint32_t recno, const CdxNode &n,
                         std::size_t i) const
{
    const int c = compareKeys(key, n.key(i));
    if (c != 0)
        return c;
    return recno < n.recnos[i] ? -1 : recno > n.recnos[i] ? 1 : 0;
}

// Binary search with the usual lower-bound invariant: entries before lo are below (key, recno),
// and entries from hi on are not.
std::size_t CdxTag::firstNotBelow(const std::uint8_t *key, std::uint32_t recno,
                                  const CdxNode &n, std::size_t end) const
{
    std::size_t lo = 0, hi = end;
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (compareEntry(key, recno, n, mid) > 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// At each interior page only the first count() - 1 entries are searched. A key above every
// separator therefore still lands in the last child, and i never goes past it. Each step records
// the parent and child index so callers can climb back.
CdxNode &CdxTag::leafFor(const std::uint8_t *key, std::uint32_t recno,
                         std::vector<PathStep> &path)
{
    path.clear();
    CdxNode *n = &file_.node(root_, *this);
    for (int level = 0; !n->leaf; ++level) {
        if (level > kMaxDepth || n->count() == 0)
            throw CdxError(file_.fileName(), "étiquette " + name_ + " : page intérieure "
                                                  + std::to_string(n->offset) + " vide ou arbre en boucle");
        const std::size_t i = firstNotBelow(key, recno, *n, n->count() - 1);
        path.push_back({n, i});
        n = &file_.node(n->children[i], *this);
    }
    return *n;
}

bool CdxTag::insert(const std::string &key, std::uint32_t recno)
{
    if (key.size() != keyLen_)
        throw CdxError(file_.fileName(), "étiquette " + name_ + " : clé de mauvaise longueur");
    // Uniqueness is checked on the key alone, across all record numbers, before the tree is
    // touched.
    if (isUnique() && containsKey(key))
        return false;
    std::vector<PathStep> path;
    const auto *k = reinterpret_cast<const std::uint8_t *>(key.data());
    CdxNode &leaf = leafFor(k, recno, path);
    const std::size_t i = firstNotBelow(k, recno, leaf, leaf.count());
    if (i < leaf.count() && compareEntry(k, recno, leaf, i) == 0)
        return false;  // already there
    // An insert past the last entry of the rightmost leaf counts as an append, and it tells
    // afterGrow to fill pages rather than halve them.
    const bool atEnd = i == leaf.count() && leaf.right == kCdxNoPage;
    leaf.insertEntry(i, k, recno);
    ++changes_;
    afterGrow(&leaf, path, atEnd);
    return true;
}

// Splits the node while it does not fit, climbing one level per split. The new right sibling takes
// the tail of the entries. Entries then move from the node's end to the right page's front until
// the node fits, and from the right page's front back to the node's end until the right page fits.
// For example, a 40-entry page not being appended to splits at 20, so entries 20..39 move right.
void CdxTag::afterGrow(CdxNode *node, std::vector<PathStep> &path, bool appendAtEnd)
{
    const std::uint8_t pad = pad_;
    while (!nodeFits(*node, pad)) {
        CdxNode &right = file_.newNode(*this, node->leaf);
        // Keys arriving in order fill pages; others split them in two.
        std::size_t split = appendAtEnd ? node->count() - 1 : node->count() / 2;
        node->moveTail(split, right);
        while (!nodeFits(*node, pad) && node->count() > 1) {
            const std::size_t last = node->count() - 1;
            right.insertEntry(0, node->key(last), node->recnos[last],
                              node->leaf ? 0 : node->children[last]);
            node->eraseEntry(last);
        }
        while (!nodeFits(right, pad) && right.count() > 1) {
            node->insertEntry(node->count(), right.key(0), right.recnos[0],
                              right.leaf ? 0 : right.children[0]);
            right.eraseEntry(0);
        }
        right.left = node->offset;
        right.right = node->right;
        if (node->right != kCdxNoPage) {
            CdxNode &after = file_.node(node->right, *this);
            after.left = right.offset;
            after.dirty = true;
        }
        node->right = right.offset;
        node->dirty = true;
        // When the root splits, a new interior root is made. Its two entries carry the last (key,
        // recno) of each half, in keeping with the rule that an entry holds its child's largest
        // key.
        if (path.empty()) {
            CdxNode &top = file_.newNode(*this, false);
            node->root = false;
            top.root = true;
            top.insertEntry(0, node->key(node->count() - 1), node->recnos.back(), node->offset);
            top.insertEntry(1, right.key(right.count() - 1), right.recnos.back(), right.offset);
            setRoot(top.offset);
            return;
        }
        PathStep step = path.back();
        path.pop_back();
        CdxNode *parent = step.node;
        // The parent's entry for the node now takes the node's new last key, and a new entry for
        // the right page follows it. The parent may then overflow, and the loop handles it next.
        parent->setEntry(step.index, node->key(node->count() - 1), node->recnos.back());
        parent->insertEntry(step.index + 1, right.key(right.count() - 1), right.recnos.back(),
                            right.offset);
        // Filling rather than halving carries upward only while the new page is the parent's last
        // child.
        appendAtEnd = appendAtEnd && step.index + 1 == parent->count() - 1;
        node = parent;
    }
    updateSeparators(node, path);
}

// Makes each ancestor's entry equal the last (key, recno) of its child. It clears dirty, calls
// setEntry, and reads dirty back to learn whether the entry changed, then restores any earlier
// dirty state. It stops at the first unchanged level, since the separators above depend only on
// that one.
void CdxTag::updateSeparators(CdxNode *node, std::vector<PathStep> &path)
{
    while (!path.empty() && node->count() > 0) {
        PathStep step = path.back();
        path.pop_back();
        CdxNode *parent = step.node;
        const bool wasDirty = parent->dirty;
        parent->dirty = false;
        parent->setEntry(step.index, node->key(node->count() - 1), node->recnos.back());
        const bool changed = parent->dirty;
        parent->dirty = wasDirty || changed;
        if (!changed)
            return;
        node = parent;
    }
}

void CdxTag::setRoot(std::uint32_t page)
{
    root_ = page;
    // The root is written little-endian into header bytes 0..3, the same field the constructor
    // reads with le32. headerDirty_ marks the header for writing.
    for (int i = 0; i < 4; ++i)
        header_[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(page >> (8 * i));
    headerDirty_ = true;
}

bool CdxTag::remove(const std::string &key, std::uint32_t recno)
{
    // A key of the wrong length returns false here, whereas insert throws.
    if (key.size() != keyLen_)
        return false;
    std::vector<PathStep> path;
    const auto *k = reinterpret_cast<const std::uint8_t *>(key.data());
    CdxNode *node = &leafFor(k, recno, path);
    const std::size_t i = firstNotBelow(k, recno, *node, node->count());
    // The entry must match both the record number and the exact bytes of the key, not just collate
    // equal to it.
    if (i == node->count() || node->recnos[i] != recno
        || std::memcmp(node->key(i), k, keyLen_) != 0)
        return false;
    node->eraseEntry(i);
    ++changes_;
    // Each emptied non-root page is unlinked from its siblings, dropped from its parent and freed.
    // The parent may then be empty in turn, and the loop climbs. An emptied root stays in place
    // and becomes an empty leaf.
    while (node->count() == 0) {
        if (path.empty()) {
            if (!node->leaf) {  // the whole tree emptied: the root becomes an empty leaf
                node->leaf = true;
                node->children.clear();
                node->sizeKnown = false;
                node->dirty = true;
            }
            return true;
        }
        // Unlink the emptied page from its level and give it back.
        if (node->left != kCdxNoPage) {
            CdxNode &l = file_.node(node->left, *this);
            l.right = node->right;
            l.dirty = true;
        }
        if (node->right != kCdxNoPage) {
            CdxNode &r = file_.node(node->right, *this);
            r.left = node->left;
            r.dirty = true;
        }
        PathStep step = path.back();
        path.pop_back();
        step.node->eraseEntry(step.index);
        file_.freeNode(*node);
        node = step.node;
    }
    updateSeparators(node, path);
    return true;
}

bool CdxTag::containsKey(const std::string &key)
{
    const CdxPosition p = lowerBound(key);
    return p.valid() && comparePrefixAt(p, key) == 0;
}

CdxPosition CdxTag::normalize(CdxPosition p)
{
    // Step over empty pages and past the end of a page to the next one.
    for (int guard = 0; p.valid(); ++guard) {
        CdxNode &n = file_.node(p.page, *this);
        if (p.index < n.count())
            return p;
        if (guard > 1000000)
            throw CdxError(file_.fileName(), "étiquette " + name_ + " : chaîne de pages en boucle");
        p = {n.right, 0};
    }
    return p;
}

CdxPosition CdxTag::firstPosition()
{
    CdxNode *n = &file_.node(root_, *this);
    for (int level = 0; !n->leaf; ++level) {
        if (level > kMaxDepth || n->count() == 0)
            throw CdxError(file_.fileName(), "étiquette " + name_ + " : arbre endommagé");
        n = &file_.node(n->children.front(), *this);
    }
    return normalize({n->offset, 0});
}

CdxPosition CdxTag::lastPosition()
{
    CdxNode *n = &file_.node(root_, *this);
    for (int level = 0; !n->leaf; ++level) {
        if (level > kMaxDepth || n->count() == 0)
            throw CdxError(file_.fileName(), "étiquette " + name_ + " : arbre endommagé");
        n = &file_.node(n->children.back(), *this);
    }
    // Starts at the rightmost leaf and walks left past empty leaves. It returns an invalid
    // position when every leaf is empty.
    CdxPosition p{n->offset, 0};
    std::uint64_t pages = 0;
    while (p.valid()) {
        CdxNode &leaf = file_.node(p.page, *this);
        if (leaf.count() > 0)
            return {p.page, static_cast<std::uint32_t>(leaf.count() - 1)};
        p = {leaf.left, 0};
        countStep(p, pages);
    }
    return p;
}

CdxPosition CdxTag::nextPosition(CdxPosition p)
{
    if (!p.valid())
        return p;
    ++p.index;
    return normalize(p);
}

CdxPosition CdxTag::prevPosition(CdxPosition p)
{
    for (int guard = 0; p.valid(); ++guard) {
        if (p.index > 0) {
            --p.index;
            CdxNode &n = file_.node(p.page, *this);
            if (p.index < n.count())
                return p;
            // If the page has shrunk below the index, the index is set to the page's count. The
            // next pass then steps to the last entry.
            p.index = static_cast<std::uint32_t>(n.count());
            continue;
        }
        CdxNode &n = file_.node(p.page, *this);
        if (n.left == kCdxNoPage || guard > 1000000)
            return {};
        CdxNode &l = file_.node(n.left, *this);
        // The left page is entered at index count(). The next pass moves to its last entry, or
        // further left if that page is empty.
        p = {l.offset, static_cast<std::uint32_t>(l.count())};
    }
    return p;
}

int CdxTag::comparePrefixAt(CdxPosition p, const std::string &prefix)
{
    CdxNode &n = file_.node(p.page, *this);
    // Only the first min(prefix size, keyLen_) bytes are compared, under the tag's collation.
    const std::size_t len = std::min<std::size_t>(prefix.size(), keyLen_);
    return lumbra::dbf::compareKeys(collation_, n.key(p.index),
                                    reinterpret_cast<const std::uint8_t *>(prefix.data()), len);
}

CdxPosition CdxTag::lowerBound(const std::string &prefix)
{
    // Descend on the first level of the collation, which prefixes keep in order,
    // then step over keys equal there but smaller bytewise.
    const std::size_t len = std::min<std::size_t>(prefix.size(), keyLen_);
    const auto *t = reinterpret_cast<const std::uint8_t *>(prefix.data());
    CdxNode *n = &file_.node(root_, *this);
    for (int level = 0; !n->leaf; ++level) {
        if (level > kMaxDepth || n->count() == 0)
            throw CdxError(file_.fileName(), "étiquette " + name_ + " : arbre endommagé");
        std::size_t i = 0;
        // The descent compares only the primary collation level. The i + 1 < count() bound keeps
        // the last child as the fallback.
        while (i + 1 < n->count() && comparePrimary(collation_, n->key(i), t, len) < 0)
            ++i;
        n = &file_.node(n->children[i], *this);
    }
    std::size_t i = 0;
    while (i < n->count() && comparePrimary(collation_, n->key(i), t, len) < 0)
        ++i;
    CdxPosition p = normalize({n->offset, static_cast<std::uint32_t>(i)});
    std::uint64_t pages = 0;
    // After the primary-level search, this steps forward past keys equal at the primary level but
    // smaller under the full comparison.
    while (p.valid() && comparePrefixAt(p, prefix) < 0) {
        p = nextPosition(p);
        countStep(p, pages);
    }
    return p;
}

void CdxTag::countStep(CdxPosition p, std::uint64_t &pages)
{
    if (!p.valid() || p.index != 0)
        return;
    // The limit is the number of pages the device holds, plus one. Entering more pages than exist
    // means the sibling chain is circular.
    if (++pages > file_.device().size() / kCdxPageSize + 1)
        throw CdxError(file_.fileName(), "étiquette " + name_ + " : chaîne de pages en boucle");
}

CdxPosition CdxTag::upperBound(const std::string &prefix)
{
    CdxPosition p = lowerBound(prefix);
    std::uint64_t pages = 0;
    while (p.valid() && comparePrefixAt(p, prefix) == 0) {
        p = nextPosition(p);
        countStep(p, pages);
    }
    // Keys equal at the first level but larger bytewise may sit before smaller ones
    // only in files ordered by another engine; they are not looked for here.
    return p;
}

CdxPosition CdxTag::find(const std::string &key, std::uint32_t recno)
{
    if (key.size() != keyLen_)
        return {};
    std::vector<PathStep> path;
    const auto *k = reinterpret_cast<const std::uint8_t *>(key.data());
    CdxNode &leaf = leafFor(k, recno, path);
    const std::size_t i = firstNotBelow(k, recno, leaf, leaf.count());
    // The entry must both collate equal and be equal byte for byte, as remove also requires.
    if (i < leaf.count() && compareEntry(k, recno, leaf, i) == 0
        && std::memcmp(leaf.key(i), k, keyLen_) == 0)
        return {leaf.offset, static_cast<std::uint32_t>(i)};
    return {};
}

std::string CdxTag::keyAt(CdxPosition p)
{
    CdxNode &n = file_.node(p.page, *this);
    return std::string(reinterpret_cast<const char *>(n.key(p.index)), keyLen_);
}

std::uint32_t CdxTag::recnoAt(CdxPosition p)
{
    // at() throws std::out_of_range for an index past the page's entries.
    return file_.node(p.page, *this).recnos.at(p.index);
}

int CdxTag::depth()
{
    // Counts levels by following first children. The walk stops at an empty interior page or after
    // kMaxDepth levels, so a damaged tree still yields a finite count.
    int d = 1;
    CdxNode *n = &file_.node(root_, *this);
    while (!n->leaf && n->count() > 0 && d <= kMaxDepth) {
        n = &file_.node(n->children.front(), *this);
        ++d;
    }
    return d;
}

}  // namespace lumbra::dbf
