#pragma once

// One tag of a compound index file: its header, its key and FOR expressions,
// and the B-tree of its keys.
//
// Tag header (1024 bytes; the file header has the same layout)
//   OFFSET  SIZE  DESCRIPTION
//   0x000   4     root page
//   0x004   4     head of the free-page list (file header only; 0 or -1 = empty)
//   0x008   4     change counter, big-endian (file header)
//   0x00C   2     key length (10 for the tag directory, at most 240)
//   0x00E   1     options: 0x01 unique, 0x02 nullable key, 0x04 candidate,
//                 0x08 FOR clause, 0x20 compact, 0x40 compound, 0x80 structural
//   0x00F   1     signature (1 when written by us, as Visual FoxPro)
//   0x010   0x1DE kept as found (other engines leave statistics there)
//   0x1EE   8     collation name, zeros for MACHINE
//   0x1F6   2     0 ascending, 1 descending
//   0x1F8   2     start of the FOR expression in the pool
//   0x1FA   2     length of the FOR expression, NUL included (1 = none)
//   0x1FC   2     start of the key expression in the pool
//   0x1FE   2     length of the key expression, NUL included
//   0x200   0x200 expression pool

#include "data/dbf/cdx_collation.h"
#include "data/dbf/cdx_node.h"
#include "data/dbf/key_expr.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lumbra::dbf {

class CdxFile;

constexpr std::size_t kCdxHeaderSize = 1024;
constexpr std::uint8_t kCdxOptUnique = 0x01;
constexpr std::uint8_t kCdxOptNullable = 0x02;
constexpr std::uint8_t kCdxOptCandidate = 0x04;
constexpr std::uint8_t kCdxOptFor = 0x08;
constexpr std::uint8_t kCdxOptCompact = 0x20;
constexpr std::uint8_t kCdxOptCompound = 0x40;
constexpr std::uint8_t kCdxOptStructural = 0x80;
constexpr std::uint8_t kCdxNotNullPrefix = 0x80;  ///< first byte of a non-null nullable key

/// How a tag's keys are encoded.
enum class KeyKind {
    Character,  ///< bytes of the table's code page, blank-padded
    Double,     ///< 8-byte order-preserving IEEE double (N, F, B, Y, D, T)
    Integer,    ///< 4-byte big-endian, sign bit flipped (VFP I fields)
    Logical,    ///< 'T' or 'F'
};

/// Where a key sits in a tag: a leaf page and an entry index.
struct CdxPosition {
    std::uint32_t page = kCdxNoPage;
    std::uint32_t index = 0;
    bool valid() const { return page != kCdxNoPage; }
    bool operator==(const CdxPosition &) const = default;
};

/// One tag of a CdxFile. Owned by the file; used through it or through a CdxCursor.
class CdxTag {
public:
    CdxTag(CdxFile &file, std::string name, std::uint32_t headerOffset,
           const std::uint8_t *header);

    CdxFile &file() const { return m_file; }
    const std::string &name() const { return m_name; }
    std::uint32_t headerOffset() const { return m_headerOffset; }
    std::uint32_t rootPage() const { return m_root; }
    std::uint16_t keyLength() const { return m_keyLen; }
    std::uint8_t options() const { return m_options; }
    bool isUnique() const { return (m_options & kCdxOptUnique) != 0; }
    bool isNullable() const { return (m_options & kCdxOptNullable) != 0; }
    bool hasFor() const { return !m_forText.empty(); }
    bool isDescending() const { return m_descending; }
    const std::string &keyExpression() const { return m_keyText; }
    const std::string &forExpression() const { return m_forText; }
    /// Collation name stored in the header ("" when none).
    const std::string &storedCollation() const { return m_storedCollation; }
    Collation collation() const { return m_collation; }
    /// The order the tag must have whatever the file's keys look like: MACHINE when
    /// the header names it, for keys that are not text, and for keys made only of
    /// binary fields (never collated); nullopt when the table's usual order applies.
    std::optional<Collation> fixedCollation() const;
    KeyKind keyKind() const { return m_kind; }
    std::uint8_t padByte() const { return m_pad; }
    /// Why keys of this tag cannot be computed (unknown function, unknown
    /// collation, key length not matching), or "" when they can.
    const std::string &unsupportedReason() const { return m_unsupported; }

    /// The key of a record (keyLength() bytes); throws CdxError when unsupported.
    std::string keyOf(const std::uint8_t *record) const;
    /// Whether the record belongs in the tag (FOR condition; true without FOR).
    bool includes(const std::uint8_t *record) const;

    /// Search key for a character tag: the text's bytes (code page of the table), not padded.
    std::string searchKey(const std::string &text) const;
    /// Search key for a numeric, date (Julian day) or integer tag.
    std::string searchKey(double value) const;

    // --- B-tree, physical (ascending) order ---

    /// Inserts a key (keyLength() bytes). On a unique tag an existing equal key wins
    /// and false is returned.
    bool insert(const std::string &key, std::uint32_t recno);
    /// Removes the entry (key, recno); false when absent.
    bool remove(const std::string &key, std::uint32_t recno);
    /// True when some entry has exactly this key (any record).
    bool containsKey(const std::string &key);

    CdxPosition firstPosition();
    CdxPosition lastPosition();
    CdxPosition nextPosition(CdxPosition p);
    CdxPosition prevPosition(CdxPosition p);
    /// First entry whose first prefix.size() bytes are >= prefix (physical order).
    CdxPosition lowerBound(const std::string &prefix);
    /// First entry whose first prefix.size() bytes are > prefix.
    CdxPosition upperBound(const std::string &prefix);
    /// Position of (key, recno), or an invalid position.
    CdxPosition find(const std::string &key, std::uint32_t recno);
    /// Key and record number at a valid position.
    std::string keyAt(CdxPosition p);
    std::uint32_t recnoAt(CdxPosition p);
    /// Compares the first prefix.size() bytes of the key at p with prefix.
    int comparePrefixAt(CdxPosition p, const std::string &prefix);

    /// Number of levels from the root to the leaves.
    int depth();
    /// Bumped by each insert or remove, so cursors know to find their place again.
    std::uint64_t changeCount() const { return m_changes; }

    /// Full order of two keys of keyLength() bytes (collation, not record numbers).
    int compareKeys(const std::uint8_t *a, const std::uint8_t *b) const;

private:
    friend class CdxFile;
    struct PathStep {
        CdxNode *node;
        std::size_t index;
    };

    void compileExpressions();
    void setCollation(Collation c) { m_collation = c; }
    int compareEntry(const std::uint8_t *key, std::uint32_t recno, const CdxNode &n,
                     std::size_t i) const;
    /// First entry of n among [0, end) not below (key, recno), or end (binary search).
    std::size_t firstNotBelow(const std::uint8_t *key, std::uint32_t recno, const CdxNode &n,
                              std::size_t end) const;
    CdxNode &leafFor(const std::uint8_t *key, std::uint32_t recno, std::vector<PathStep> &path);
    void afterGrow(CdxNode *node, std::vector<PathStep> &path, bool appendAtEnd);
    void updateSeparators(CdxNode *node, std::vector<PathStep> &path);
    void setRoot(std::uint32_t page);
    CdxPosition normalize(CdxPosition p);

    CdxFile &m_file;
    std::string m_name;
    std::uint32_t m_headerOffset = 0;
    std::array<std::uint8_t, kCdxHeaderSize> m_header{};
    bool m_headerDirty = false;
    std::uint32_t m_root = kCdxNoPage;
    std::uint16_t m_keyLen = 0;
    std::uint8_t m_options = 0;
    bool m_descending = false;
    std::string m_keyText;
    std::string m_forText;
    std::string m_storedCollation;
    Collation m_collation = Collation::Machine;
    KeyKind m_kind = KeyKind::Character;
    std::uint8_t m_pad = ' ';
    std::string m_unsupported;
    std::optional<Expression> m_keyExpr;
    std::optional<Expression> m_forExpr;
    std::uint64_t m_changes = 0;
    bool m_isDirectory = false;
};

/// The 8-byte key of a double, ordered as the doubles.
std::string encodeDoubleKey(double v);
/// The 4-byte key of a VFP integer.
std::string encodeIntegerKey(std::int32_t v);

}  // namespace lumbra::dbf
