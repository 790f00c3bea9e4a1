#include "data/dbf/cdx_tag.h"

#include "data/dbf/byte_order.h"
#include "data/dbf/cdx_error.h"
#include "data/dbf/cdx_file.h"

#include <algorithm>
#include <cstring>

namespace lumbra::dbf {

namespace {

using namespace bytes;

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

constexpr int kMaxDepth = 32;

}  // namespace

std::string encodeDoubleKey(double v)
{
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
    const std::uint32_t u = static_cast<std::uint32_t>(v) ^ 0x80000000u;
    std::string k(4, '\0');
    for (int i = 0; i < 4; ++i)
        k[static_cast<std::size_t>(i)] = static_cast<char>(u >> (24 - 8 * i));
    return k;
}

CdxTag::CdxTag(CdxFile &file, std::string name, std::uint32_t headerOffset,
               const std::uint8_t *header)
    : m_file(file), m_name(std::move(name)), m_headerOffset(headerOffset)
{
    std::memcpy(m_header.data(), header, kCdxHeaderSize);
    m_root = le32(header);
    m_keyLen = le16(header + 0x0C);
    m_options = header[0x0E];
    m_descending = le16(header + 0x1F6) != 0;
    for (int i = 0; i < 8 && header[0x1EE + i] != 0; ++i)
        m_storedCollation.push_back(static_cast<char>(header[0x1EE + i]));
    while (!m_storedCollation.empty() && m_storedCollation.back() == ' ')
        m_storedCollation.pop_back();
    m_keyText = poolText(header, le16(header + 0x1FC), le16(header + 0x1FE));
    m_forText = poolText(header, le16(header + 0x1F8), le16(header + 0x1FA));
    if (m_keyLen == 0 || m_keyLen > 240)
        throw CdxError(file.fileName(), "étiquette " + m_name + " : longueur de clé "
                                            + std::to_string(m_keyLen) + " impossible");
    if (m_root % kCdxPageSize != 0 || m_root < kCdxPageSize || m_root >= file.fileSize())
        throw CdxError(file.fileName(), "étiquette " + m_name + " : racine "
                                            + std::to_string(m_root) + " hors du fichier");
}

void CdxTag::compileExpressions()
{
    const RecordLayout &layout = m_file.layout();
    const std::size_t base = m_keyLen - (isNullable() ? 1u : 0u);
    try {
        m_keyExpr = Expression::compile(m_keyText, layout);
        if (!m_forText.empty())
            m_forExpr = Expression::compile(m_forText, layout);
    } catch (const ExprError &e) {
        m_unsupported = e.what();
        return;
    }
    switch (m_keyExpr->type()) {
    case ValueType::Character:
        m_kind = KeyKind::Character;
        if (m_keyExpr->width() != base)
            m_unsupported = "clé de " + std::to_string(m_keyExpr->width())
                            + " caractères, l'index en déclare " + std::to_string(base);
        break;
    case ValueType::Numeric: {
        const FieldInfo *f = m_keyExpr->bareField();
        m_kind = (base == 4 && f && f->type == 'I') ? KeyKind::Integer : KeyKind::Double;
        if (base != (m_kind == KeyKind::Integer ? 4u : 8u))
            m_unsupported = "clé numérique de " + std::to_string(base) + " octets";
        break;
    }
    case ValueType::Date: case ValueType::DateTime:
        m_kind = KeyKind::Double;
        if (base != 8)
            m_unsupported = "clé date de " + std::to_string(base) + " octets";
        break;
    case ValueType::Logical:
        m_kind = KeyKind::Logical;
        if (base != 1)
            m_unsupported = "clé logique de " + std::to_string(base) + " octets";
        break;
    }
    m_pad = m_kind == KeyKind::Character ? ' ' : 0;
    if (!m_storedCollation.empty() && m_storedCollation != "MACHINE"
        && m_kind == KeyKind::Character)
        m_unsupported = "ordre de tri " + m_storedCollation + " non pris en charge";
    if (!m_unsupported.empty())
        m_unsupported = "expression « " + m_keyText + " » : " + m_unsupported;
}

std::optional<Collation> CdxTag::fixedCollation() const
{
    if (m_storedCollation == "MACHINE" || m_kind != KeyKind::Character
        || (m_keyExpr && m_keyExpr->readsOnlyBinaryText()))
        return Collation::Machine;
    return std::nullopt;
}

std::string CdxTag::keyOf(const std::uint8_t *record) const
{
    if (!m_unsupported.empty() || !m_keyExpr)
        throw CdxError(m_file.fileName(), "étiquette " + m_name + " : "
                                              + (m_unsupported.empty() ? "pas d'expression"
                                                                       : m_unsupported));
    const Value v = m_keyExpr->evaluate(record);
    std::string key;
    // A null keys as zeros, which sort first; nullable tags mark the others.
    if (v.isNull)
        return std::string(m_keyLen, '\0');
    if (isNullable())
        key.push_back(static_cast<char>(kCdxNotNullPrefix));
    switch (m_kind) {
    case KeyKind::Character:
        key += v.text;
        key.resize(m_keyLen, ' ');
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
    return !m_forExpr || m_forExpr->test(record);
}

std::string CdxTag::searchKey(const std::string &text) const
{
    std::string k = isNullable() ? std::string(1, static_cast<char>(kCdxNotNullPrefix)) : "";
    k += text;
    if (k.size() > m_keyLen)
        k.resize(m_keyLen);
    return k;
}

std::string CdxTag::searchKey(double value) const
{
    std::string k = isNullable() ? std::string(1, static_cast<char>(kCdxNotNullPrefix)) : "";
    if (m_kind == KeyKind::Integer)
        k += encodeIntegerKey(static_cast<std::int32_t>(value));
    else
        k += encodeDoubleKey(value);
    return k;
}

int CdxTag::compareKeys(const std::uint8_t *a, const std::uint8_t *b) const
{
    return lumbra::dbf::compareKeys(m_collation, a, b, m_keyLen);
}

int CdxTag::compareEntry(const std::uint8_t *key, std::uint32_t recno, const CdxNode &n,
                         std::size_t i) const
{
    const int c = compareKeys(key, n.key(i));
    if (c != 0)
        return c;
    return recno < n.recnos[i] ? -1 : recno > n.recnos[i] ? 1 : 0;
}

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

CdxNode &CdxTag::leafFor(const std::uint8_t *key, std::uint32_t recno,
                         std::vector<PathStep> &path)
{
    path.clear();
    CdxNode *n = &m_file.node(m_root, *this);
    for (int level = 0; !n->leaf; ++level) {
        if (level > kMaxDepth || n->count() == 0)
            throw CdxError(m_file.fileName(), "étiquette " + m_name + " : page intérieure "
                                                  + std::to_string(n->offset) + " vide ou arbre en boucle");
        const std::size_t i = firstNotBelow(key, recno, *n, n->count() - 1);
        path.push_back({n, i});
        n = &m_file.node(n->children[i], *this);
    }
    return *n;
}

bool CdxTag::insert(const std::string &key, std::uint32_t recno)
{
    if (key.size() != m_keyLen)
        throw CdxError(m_file.fileName(), "étiquette " + m_name + " : clé de mauvaise longueur");
    if (isUnique() && containsKey(key))
        return false;
    std::vector<PathStep> path;
    const auto *k = reinterpret_cast<const std::uint8_t *>(key.data());
    CdxNode &leaf = leafFor(k, recno, path);
    const std::size_t i = firstNotBelow(k, recno, leaf, leaf.count());
    if (i < leaf.count() && compareEntry(k, recno, leaf, i) == 0)
        return false;  // already there
    const bool atEnd = i == leaf.count() && leaf.right == kCdxNoPage;
    leaf.insertEntry(i, k, recno);
    ++m_changes;
    afterGrow(&leaf, path, atEnd);
    return true;
}

void CdxTag::afterGrow(CdxNode *node, std::vector<PathStep> &path, bool appendAtEnd)
{
    const std::uint8_t pad = m_pad;
    while (!nodeFits(*node, pad)) {
        CdxNode &right = m_file.newNode(*this, node->leaf);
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
            CdxNode &after = m_file.node(node->right, *this);
            after.left = right.offset;
            after.dirty = true;
        }
        node->right = right.offset;
        node->dirty = true;
        if (path.empty()) {
            CdxNode &top = m_file.newNode(*this, false);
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
        parent->setEntry(step.index, node->key(node->count() - 1), node->recnos.back());
        parent->insertEntry(step.index + 1, right.key(right.count() - 1), right.recnos.back(),
                            right.offset);
        appendAtEnd = appendAtEnd && step.index + 1 == parent->count() - 1;
        node = parent;
    }
    updateSeparators(node, path);
}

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
    m_root = page;
    for (int i = 0; i < 4; ++i)
        m_header[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(page >> (8 * i));
    m_headerDirty = true;
}

bool CdxTag::remove(const std::string &key, std::uint32_t recno)
{
    if (key.size() != m_keyLen)
        return false;
    std::vector<PathStep> path;
    const auto *k = reinterpret_cast<const std::uint8_t *>(key.data());
    CdxNode *node = &leafFor(k, recno, path);
    const std::size_t i = firstNotBelow(k, recno, *node, node->count());
    if (i == node->count() || node->recnos[i] != recno
        || std::memcmp(node->key(i), k, m_keyLen) != 0)
        return false;
    node->eraseEntry(i);
    ++m_changes;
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
            CdxNode &l = m_file.node(node->left, *this);
            l.right = node->right;
            l.dirty = true;
        }
        if (node->right != kCdxNoPage) {
            CdxNode &r = m_file.node(node->right, *this);
            r.left = node->left;
            r.dirty = true;
        }
        PathStep step = path.back();
        path.pop_back();
        step.node->eraseEntry(step.index);
        m_file.freeNode(*node);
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
        CdxNode &n = m_file.node(p.page, *this);
        if (p.index < n.count())
            return p;
        if (guard > 1000000)
            throw CdxError(m_file.fileName(), "étiquette " + m_name + " : chaîne de pages en boucle");
        p = {n.right, 0};
    }
    return p;
}

CdxPosition CdxTag::firstPosition()
{
    CdxNode *n = &m_file.node(m_root, *this);
    for (int level = 0; !n->leaf; ++level) {
        if (level > kMaxDepth || n->count() == 0)
            throw CdxError(m_file.fileName(), "étiquette " + m_name + " : arbre endommagé");
        n = &m_file.node(n->children.front(), *this);
    }
    return normalize({n->offset, 0});
}

CdxPosition CdxTag::lastPosition()
{
    CdxNode *n = &m_file.node(m_root, *this);
    for (int level = 0; !n->leaf; ++level) {
        if (level > kMaxDepth || n->count() == 0)
            throw CdxError(m_file.fileName(), "étiquette " + m_name + " : arbre endommagé");
        n = &m_file.node(n->children.back(), *this);
    }
    CdxPosition p{n->offset, 0};
    while (p.valid()) {
        CdxNode &leaf = m_file.node(p.page, *this);
        if (leaf.count() > 0)
            return {p.page, static_cast<std::uint32_t>(leaf.count() - 1)};
        p = {leaf.left, 0};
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
            CdxNode &n = m_file.node(p.page, *this);
            if (p.index < n.count())
                return p;
            p.index = static_cast<std::uint32_t>(n.count());
            continue;
        }
        CdxNode &n = m_file.node(p.page, *this);
        if (n.left == kCdxNoPage || guard > 1000000)
            return {};
        CdxNode &l = m_file.node(n.left, *this);
        p = {l.offset, static_cast<std::uint32_t>(l.count())};
    }
    return p;
}

int CdxTag::comparePrefixAt(CdxPosition p, const std::string &prefix)
{
    CdxNode &n = m_file.node(p.page, *this);
    const std::size_t len = std::min<std::size_t>(prefix.size(), m_keyLen);
    return lumbra::dbf::compareKeys(m_collation, n.key(p.index),
                                    reinterpret_cast<const std::uint8_t *>(prefix.data()), len);
}

CdxPosition CdxTag::lowerBound(const std::string &prefix)
{
    // Descend on the first level of the collation, which prefixes keep in order,
    // then step over keys equal there but smaller bytewise.
    const std::size_t len = std::min<std::size_t>(prefix.size(), m_keyLen);
    const auto *t = reinterpret_cast<const std::uint8_t *>(prefix.data());
    CdxNode *n = &m_file.node(m_root, *this);
    for (int level = 0; !n->leaf; ++level) {
        if (level > kMaxDepth || n->count() == 0)
            throw CdxError(m_file.fileName(), "étiquette " + m_name + " : arbre endommagé");
        std::size_t i = 0;
        while (i + 1 < n->count() && comparePrimary(m_collation, n->key(i), t, len) < 0)
            ++i;
        n = &m_file.node(n->children[i], *this);
    }
    std::size_t i = 0;
    while (i < n->count() && comparePrimary(m_collation, n->key(i), t, len) < 0)
        ++i;
    CdxPosition p = normalize({n->offset, static_cast<std::uint32_t>(i)});
    while (p.valid() && comparePrefixAt(p, prefix) < 0)
        p = nextPosition(p);
    return p;
}

CdxPosition CdxTag::upperBound(const std::string &prefix)
{
    CdxPosition p = lowerBound(prefix);
    while (p.valid() && comparePrefixAt(p, prefix) == 0)
        p = nextPosition(p);
    // Keys equal at the first level but larger bytewise may sit before smaller ones
    // only in files ordered by another engine; they are not looked for here.
    return p;
}

CdxPosition CdxTag::find(const std::string &key, std::uint32_t recno)
{
    if (key.size() != m_keyLen)
        return {};
    std::vector<PathStep> path;
    const auto *k = reinterpret_cast<const std::uint8_t *>(key.data());
    CdxNode &leaf = leafFor(k, recno, path);
    const std::size_t i = firstNotBelow(k, recno, leaf, leaf.count());
    if (i < leaf.count() && compareEntry(k, recno, leaf, i) == 0
        && std::memcmp(leaf.key(i), k, m_keyLen) == 0)
        return {leaf.offset, static_cast<std::uint32_t>(i)};
    return {};
}

std::string CdxTag::keyAt(CdxPosition p)
{
    CdxNode &n = m_file.node(p.page, *this);
    return std::string(reinterpret_cast<const char *>(n.key(p.index)), m_keyLen);
}

std::uint32_t CdxTag::recnoAt(CdxPosition p)
{
    return m_file.node(p.page, *this).recnos.at(p.index);
}

int CdxTag::depth()
{
    int d = 1;
    CdxNode *n = &m_file.node(m_root, *this);
    while (!n->leaf && n->count() > 0 && d <= kMaxDepth) {
        n = &m_file.node(n->children.front(), *this);
        ++d;
    }
    return d;
}

}  // namespace lumbra::dbf
