#pragma once

// A compound index file (.CDX): a file header, a tag directory and one B-tree per
// tag, all in 512-byte pages. Opened from a Device and a table's
// RecordLayout; kept in step with the table through RecordObserver.
//
// File layout as Visual FoxPro writes it
//   OFFSET  SIZE  DESCRIPTION
//   0x000   1024  file header (see cdx_tag.h); its root is the tag directory
//   0x400   512   tag directory: a leaf whose keys are tag names (10 bytes) and
//                 whose record numbers are the offsets of the tag headers
//   0x600   1024  first tag header, then its pages, further tags, free pages

#include "data/dbf/device.h"
#include "data/dbf/cdx_error.h"
#include "data/dbf/cdx_tag.h"
#include "data/dbf/record_layout.h"

#include <array>
#include <map>
#include <set>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace lumbra::dbf {

/// Gives an index the records of its table (bulk builds, unique tags, filters).
class RecordSource {
public:
    virtual ~RecordSource() = default;
    virtual std::uint32_t recordCount() const = 0;
    /// Raw bytes of record recno (1-based, delete flag first); false when absent.
    virtual bool readRecord(std::uint32_t recno, std::vector<std::uint8_t> &out) const = 0;
};

/// How to open an index file.
struct CdxOpenOptions {
    /// Order of character keys when the header names none (a declared table's
    /// order). Unset: read once from the keys of all the file's text tags together,
    /// ambiguousCollation when they fit both orders. Binary keys are always MACHINE.
    std::optional<Collation> collation;
    Collation ambiguousCollation = Collation::Ansi;
    bool readOnly = false;
    std::size_t cachePages = 8192;  ///< decoded pages kept in memory
    /// Path of the table the file indexes, named in messages about damage.
    std::string tablePath;
};

/// A tag to create.
struct CdxTagSpec {
    std::string name;        ///< at most 10 characters
    std::string keyExpression;
    std::string forExpression;  ///< empty: none
    bool descending = false;
    bool unique = false;
};

/// Counters of page traffic, for tests and benchmarks.
struct CdxStats {
    std::uint64_t nodeVisits = 0;  ///< pages asked of the cache
    std::uint64_t diskReads = 0;   ///< pages read from the device
    std::uint64_t diskWrites = 0;  ///< pages written to the device
};

/// The sentence that sends the user to the repair of a table's index files.
std::string repairHint(const std::string &tablePath);

/// An open compound index file.
class CdxFile : public RecordObserver {
public:
    /// Opens an existing file; throws CdxError when it cannot be read.
    static std::unique_ptr<CdxFile> open(std::unique_ptr<Device> device,
                                         const RecordLayout &layout,
                                         const CdxOpenOptions &options = {});
    /// Creates a file with the given tags, each built by bulk load over the records.
    static std::unique_ptr<CdxFile> create(std::unique_ptr<Device> device,
                                           const RecordLayout &layout,
                                           const std::vector<CdxTagSpec> &tags,
                                           const RecordSource &records,
                                           Collation collation = Collation::Machine,
                                           const CdxOpenOptions &options = {});
    ~CdxFile() override;
    CdxFile(const CdxFile &) = delete;
    CdxFile &operator=(const CdxFile &) = delete;

    const std::string &fileName() const { return name_; }
    /// The device the file is read from and written to.
    Device &device() { return *device_; }
    const RecordLayout &layout() const { return layout_; }
    /// Tags in directory order (by name).
    const std::vector<std::unique_ptr<CdxTag>> &tags() const { return tags_; }
    /// Tag by name, without regard to case; nullptr when absent.
    CdxTag *tag(const std::string &name) const;
    /// The tag directory, as a tree of its own (keys: names, record numbers: header offsets).
    CdxTag &directory() { return *directory_; }

    /// Lets unique tags find another record holding a key whose holder left, and
    /// lets cursors apply filters.
    void setRecordSource(const RecordSource *source)
    {
        source_ = source;
        laterHolders_.clear();
    }
    const RecordSource *recordSource() const { return source_; }

    // RecordObserver: every tag is updated; throws CdxError (nothing changed)
    // when a tag's keys cannot be computed or a record's old key is not where its
    // old bytes put it (the file is then damaged: every later write is refused).
    void recordAppended(std::uint32_t recno, const std::uint8_t *record) override;
    void recordChanged(std::uint32_t recno, const std::uint8_t *oldRecord,
                       const std::uint8_t *newRecord) override;
    void flush() override;

    /// Head of the free-page list (kCdxNoPage when empty).
    std::uint32_t freeListHead() const;
    std::uint64_t fileSize() const { return fileEnd_; }
    std::uint32_t changeCounter() const;
    /// Re-reads the headers and drops every cached page when the change counter on
    /// disk differs from ours: another object or program wrote the file since.
    /// Returns whether it did. Throws CdxError when we hold unwritten changes then
    /// (they could not be merged).
    bool refresh();
    CdxStats &stats() { return stats_; }
    /// Drops every clean decoded page (so the next reads go to the device).
    void dropCache();

    // Page access for tags and the verifier.
    CdxNode &node(std::uint32_t offset, const CdxTag &tag);
    CdxNode &newNode(const CdxTag &tag, bool leaf);
    void freeNode(CdxNode &node);
    /// Reads a raw page; throws CdxError when it lies outside the file.
    void readPage(std::uint32_t offset, std::uint8_t *page, std::size_t size = kCdxPageSize);
    bool readOnly() const { return options_.readOnly; }

private:
    CdxFile(std::unique_ptr<Device> device, const RecordLayout &layout,
            const CdxOpenOptions &options);
    void load();
    /// The order the keys of these tags are written in, read from the keys.
    Collation detectCollation(const std::vector<CdxTag *> &tags);
    void requireWritable() const;
    void trimCache();
    /// Writes the pages (any order given) and marks them clean.
    void writeNodes(std::vector<CdxNode *> &nodes);
    std::uint32_t allocatePage();
    void removeKey(CdxTag &t, const std::string &key, std::uint32_t recno);
    /// Refuses every later write and throws: the file no longer matches its table.
    [[noreturn]] void damaged(const std::string &what);
    /// Rethrows a damage found while reading (or a failed read), with the repair hint
    /// when the table is known. Call inside the handler.
    [[noreturn]] void rethrowWithHint(const DbfError &e) const;
    void refillUnique(CdxTag &t, const std::string &key, std::uint32_t leaving);
    /// Inserts a key; on a unique tag that keeps an earlier holder, remembers the
    /// record as a later holder (when that tag's holders are being followed).
    void insertKey(CdxTag &t, const std::string &key, std::uint32_t recno);

    // Phases of create().
    struct BulkEntry {
        std::string key;
        std::uint32_t recno;
    };
    /// The tags' names in capitals, checked (length, spaces, duplicates, room for
    /// the expressions).
    static std::vector<std::string> planTagNames(const std::string &fileName,
                                                 const std::vector<CdxTagSpec> &specs);
    /// Builds one tag over the records and writes its header and pages from end on
    /// (advanced past them); returns the header's offset.
    static std::uint32_t bulkLoadTag(Device &device, const RecordLayout &layout,
                                     const CdxTagSpec &spec, const std::string &name,
                                     const RecordSource &records, Collation collation,
                                     const CdxOpenOptions &options, std::uint64_t &end);
    /// The tag's keys of the records it includes, in key order (a unique tag keeps
    /// the first record of each key).
    static std::vector<BulkEntry> sortedKeys(CdxTag &proto, bool unique,
                                             const RecordSource &records,
                                             const RecordLayout &layout,
                                             const std::string &fileName);
    /// Leaves filled to the bulk share, in key order.
    static std::vector<CdxNode> packLeaves(const std::vector<BulkEntry> &entries,
                                           std::uint16_t keyLen, std::uint8_t pad);
    /// Places the leaves from end on and each interior level over the last, up to
    /// one root; levels from the leaves up.
    static std::vector<std::vector<CdxNode>> stackLevels(std::vector<CdxNode> leaves,
                                                         std::uint8_t pad, std::uint64_t &end);
    static void addToDirectory(CdxNode &dir, const std::string &name, std::uint32_t headerOff);
    /// Writes the tag directory page and the file header.
    static void writeDirectory(Device &device, const CdxNode &dir);

    /// Records holding a key that a unique tag gives to another record, by key.
    using LaterHolders = std::map<std::string, std::set<std::uint32_t>>;
    LaterHolders &laterHolders(CdxTag &t, std::uint32_t leaving);

    std::unique_ptr<Device> device_;
    std::string name_;
    RecordLayout layout_;
    CdxOpenOptions options_;
    std::array<std::uint8_t, kCdxHeaderSize> header_{};
    bool headerDirty_ = false;
    std::unique_ptr<CdxTag> directory_;
    std::vector<std::unique_ptr<CdxTag>> tags_;
    std::unordered_map<std::uint32_t, std::unique_ptr<CdxNode>> cache_;
    std::uint64_t tick_ = 0;
    std::uint64_t fileEnd_ = 0;
    const RecordSource *source_ = nullptr;
    CdxStats stats_;
    bool changed_ = false;
    std::string damage_;  ///< why writes are refused, or "" while the file is sound
    /// Per unique tag, found by one pass over the table at its first hand-over of a
    /// key and kept in step after, so a hand-over costs the key's holders only.
    std::unordered_map<const CdxTag *, LaterHolders> laterHolders_;
};

}  // namespace lumbra::dbf
