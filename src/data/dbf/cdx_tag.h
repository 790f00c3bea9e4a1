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

    CdxFile &file() const { return file_; }
    const std::string &name() const { return name_; }
    std::uint32_t headerOffset() const { return headerOffset_; }
    std::uint32_t rootPage() const { return root_; }
    std::uint16_t keyLength() const { return keyLen_; }
    std::uint8_t options() const { return options_; }
    bool isUnique() const { return (options_ & kCdxOptUnique) != 0; }
    bool isNullable() const { return (options_ & kCdxOptNullable) != 0; }
    bool hasFor() const { return !forText_.empty(); }
    bool isDescending() const { return descending_; }
    const std::string &keyExpression() const { return keyText_; }
    const std::string &forExpression() const { return forText_; }
    /// Collation name stored in the header ("" when none).
    const std::string &storedCollation() const { return storedCollation_; }
    Collation collation() const { return collation_; }
    /// The order the tag must have whatever the file's keys look like: MACHINE when
    /// the header names it, for keys that are not text, and for keys made only of
    /// binary fields (never collated); nullopt when the table's usual order applies.
    std::optional<Collation> fixedCollation() const;
    KeyKind keyKind() const { return kind_; }
    std::uint8_t padByte() const { return pad_; }
    /// Why keys of this tag cannot be computed (unknown function, unknown
    /// collation, key length not matching), or "" when they can.
    const std::string &unsupportedReason() const { return unsupported_; }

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
    std::uint64_t changeCount() const { return changes_; }

    /// Full order of two keys of keyLength() bytes (collation, not record numbers).
    int compareKeys(const std::uint8_t *a, const std::uint8_t *b) const;

private:
    friend class CdxFile;
    struct PathStep {
        CdxNode *node;
        std::size_t index;
    };

    void compileExpressions();
    void setCollation(Collation c) { collation_ = c; }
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
    /// Counts a step of a walk along the leaves that landed on p (index 0: a page
    /// entered); a walk entering more pages than the file holds runs in a circle (a
    /// damaged sibling chain) and throws.
    void countStep(CdxPosition p, std::uint64_t &pages);

    CdxFile &file_;
    std::string name_;
    std::uint32_t headerOffset_ = 0;
    std::array<std::uint8_t, kCdxHeaderSize> header_{};
    bool headerDirty_ = false;
    std::uint32_t root_ = kCdxNoPage;
    std::uint16_t keyLen_ = 0;
    std::uint8_t options_ = 0;
    bool descending_ = false;
    std::string keyText_;
    std::string forText_;
    std::string storedCollation_;
    Collation collation_ = Collation::Machine;
    KeyKind kind_ = KeyKind::Character;
    std::uint8_t pad_ = ' ';
    std::string unsupported_;
    std::optional<Expression> keyExpr_;
    std::optional<Expression> forExpr_;
    std::uint64_t changes_ = 0;
    bool isDirectory_ = false;
};

/// The 8-byte key of a double, ordered as the doubles.
std::string encodeDoubleKey(double v);
/// The 4-byte key of a VFP integer.
std::string encodeIntegerKey(std::int32_t v);

}  // namespace lumbra::dbf
