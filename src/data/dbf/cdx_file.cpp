/*
 * Reads, maintains and creates compound index files: a file header and a one-page tag directory
 * lead to per-tag headers and trees of compressed key pages. Opening walks the directory, builds
 * one CdxTag per entry and settles each text tag's collation from the tag itself, the options, or
 * a count of ordering faults over all undecided tags. Pages are decoded into CdxNode objects held
 * in a cache keyed by offset, and inserts and removals mark them dirty. A flush writes dirty pages
 * in file order, then tag headers, then the file header with its change counter raised; refresh
 * compares that counter on disk before each record change. Creation bulk-loads each tag bottom-up
 * from sorted keys, writes the directory, and reopens the result through open.
 */
#include "data/dbf/cdx_file.h"

#include "data/dbf/byte_order.h"
#include "data/dbf/cdx_error.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <tuple>

namespace lumbra::dbf {

namespace {

using namespace bytes;

// The directory tag's key length; load rejects a file whose header gives any other.
constexpr std::uint16_t kDirectoryKeyLen = 10;

// Pages built in bulk are filled to this share only: the room left takes the
// first inserts among existing keys, where full pages would split at almost every
// one (and the file would grow by half for a few thousand random inserts).
constexpr std::size_t kBulkFillPercent = 80;
// Byte budget for one bulk-built leaf, 80% of a leaf's key space; packLeaves starts a new leaf
// once the next entry would push past it.
constexpr std::size_t kBulkLeafFill = kCdxLeafSpace * kBulkFillPercent / 100;
constexpr std::uint8_t kSignature = 1;

// A header page: key length, options, expressions in the pool.
void fillHeader(std::uint8_t *h, std::uint32_t root, std::uint16_t keyLen, std::uint8_t options,
                bool descending, const std::string &keyText, const std::string &forText)
{
    // Zeroing the whole header first leaves every field not set below at zero, including the
    // terminators of both expressions.
    std::memset(h, 0, kCdxHeaderSize);
    // The root offset comes first; bulkLoadTag writes it again once the tree is built.
    putLe32(h, root);
    putLe16(h + 0x0C, keyLen);
    h[0x0E] = options;
    h[0x0F] = kSignature;
    putLe16(h + 0x1F6, descending ? 1 : 0);
    // Both expressions are stored NUL-terminated one after the other in the pool: with a
    // 9-character key text, the FOR text starts 10 bytes into the pool.
    const std::size_t keyLenZ = keyText.size() + 1;
    putLe16(h + 0x1FC, 0);
    putLe16(h + 0x1FE, static_cast<std::uint32_t>(keyLenZ));
    putLe16(h + 0x1F8, static_cast<std::uint32_t>(keyLenZ));
    putLe16(h + 0x1FA, static_cast<std::uint32_t>(forText.size() + 1));
    std::memcpy(h + 0x200, keyText.data(), keyText.size());
    std::memcpy(h + 0x200 + keyLenZ, forText.data(), forText.size());
}

// ASCII-only upper-casing for tag names; bytes outside a to z, including accented letters, stay as
// they are.
std::string upper(std::string s)
{
    for (char &c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

}  // namespace

CdxFile::CdxFile(std::unique_ptr<Device> device, const RecordLayout &layout,
                 const CdxOpenOptions &options)
    : device_(std::move(device)), name_(device_->name()), layout_(layout), options_(options)
{
    // A cache size below 64 pages is raised to 64.
    options_.cachePages = std::max<std::size_t>(options_.cachePages, 64);
}

CdxFile::~CdxFile()
{
    // Nothing is written here: a table flushes its indexes; an exception in a
    // destructor would lose the error anyway.
}

std::unique_ptr<CdxFile> CdxFile::open(std::unique_ptr<Device> device,
                                       const RecordLayout &layout, const CdxOpenOptions &options)
{
    // The constructor leaves the file unread; load runs here, and a failure gets the repair advice
    // added while the unique_ptr frees the half-built object.
    std::unique_ptr<CdxFile> f(new CdxFile(std::move(device), layout, options));
    try {
        f->load();
    } catch (const DbfError &e) {
        f->rethrowWithHint(e);
    }
    return f;
}

std::string repairHint(const std::string &tablePath)
{
    return "Reconstruisez les index de la table avec « lumbra-admin dbf-check --repair "
           + tablePath + " ».";
}

// Always throws, and must be called inside a catch handler, since the bare throw rethrows the
// exception being handled. The error passes unchanged when no table path is known or its message
// already holds the advice, so nested handlers such as node's inside load do not add it twice.
void CdxFile::rethrowWithHint(const DbfError &e) const
{
    // A page read while opening has had its advice added already.
    if (options_.tablePath.empty()
        || e.problem().find(repairHint(options_.tablePath)) != std::string::npos)
        throw;
    throw CdxError(e.file(), e.problem() + ". " + repairHint(options_.tablePath));
}

void CdxFile::readPage(std::uint32_t offset, std::uint8_t *page, std::size_t size)
{
    // Offsets must be page-aligned and the read must end within fileEnd_, which also covers pages
    // allocated in memory but not yet on the device.
    if (offset % kCdxPageSize != 0 || offset + static_cast<std::uint64_t>(size) > fileEnd_)
        throw CdxError(name_, "page " + std::to_string(offset) + " hors du fichier");
    // Zeroing first also leaves zeros in any bytes a short device read does not supply.
    std::memset(page, 0, size);
    // Pages allocated but not yet written lie beyond the device's end: they are blank.
    if (offset < device_->size())
        device_->read(offset, page, size);
    ++stats_.diskReads;
}

void CdxFile::load()
{
    const std::uint64_t size = device_->size();
    // Smaller than a header plus one page (the directory), the file cannot be an index.
    if (size < kCdxHeaderSize + kCdxPageSize)
        throw CdxError(name_, "fichier trop court pour un index composé ("
                                   + std::to_string(size) + " octets)");
    // fileEnd_ rounds the length down to whole pages, so a trailing fragment shorter than a page
    // lies outside the file.
    fileEnd_ = size - size % kCdxPageSize;
    readPage(0, header_.data(), kCdxHeaderSize);
    if (le16(header_.data() + 0x0C) != kDirectoryKeyLen)
        throw CdxError(name_, "en-tête invalide : longueur de clé du répertoire "
                                   + std::to_string(le16(header_.data() + 0x0C))
                                   + " au lieu de 10");
    // The directory is itself a tag whose root comes from the file header: its keys are tag names
    // padded with spaces, its record numbers are tag header offsets.
    directory_ = std::make_unique<CdxTag>(*this, "(répertoire)", 0, header_.data());
    directory_->isDirectory_ = true;
    directory_->kind_ = KeyKind::Character;
    directory_->pad_ = ' ';
    std::vector<std::pair<std::string, std::uint32_t>> entries;
    // Caps the directory walk at 10000 entries, so a sibling chain that loops ends in an error.
    int guard = 0;
    for (CdxPosition p = directory_->firstPosition(); p.valid();
         p = directory_->nextPosition(p)) {
        if (++guard > 10000)
            throw CdxError(name_, "répertoire des étiquettes en boucle");
        std::string name = directory_->keyAt(p);
        // Trims trailing spaces and NUL bytes. For an all-blank name, find_last_not_of gives npos,
        // npos + 1 wraps to 0, and the name becomes empty.
        name.erase(std::min(name.find_last_not_of(" \0", std::string::npos, 2) + 1, name.size()));
        entries.emplace_back(name, directory_->recnoAt(p));
    }
    for (const auto &[name, offset] : entries) {
        // Each header offset must be page-aligned, lie past the file header and leave a whole
        // header inside the file before it is read.
        if (offset % kCdxPageSize != 0 || offset < kCdxHeaderSize
            || offset + static_cast<std::uint64_t>(kCdxHeaderSize) > fileEnd_)
            throw CdxError(name_, "étiquette " + name + " : en-tête "
                                       + std::to_string(offset) + " hors du fichier");
        std::array<std::uint8_t, kCdxHeaderSize> h{};
        readPage(offset, h.data(), kCdxHeaderSize);
        auto t = std::make_unique<CdxTag>(*this, name, offset, h.data());
        t->compileExpressions();
        tags_.push_back(std::move(t));
    }
    // Decided once per tag, here: one engine wrote all the text tags of a file, so
    // their keys are read together, never one tag's handful of keys on its own.
    std::vector<CdxTag *> open;
    for (const auto &t : tags_) {
        // Precedence: a collation the tag fixes itself, then one the caller forces, then detection
        // over all remaining tags together.
        if (const std::optional<Collation> fixed = t->fixedCollation())
            t->setCollation(*fixed);
        else if (options_.collation)
            t->setCollation(*options_.collation);
        else
            open.push_back(t.get());
    }
    if (!open.empty()) {
        const Collation c = detectCollation(open);
        for (CdxTag *t : open)
            t->setCollation(c);
    }
    // Brings the cache back within its limit after the directory walk and any detection scans.
    trimCache();
}

// Walks each undecided tag in Machine order and counts, for each collation, adjacent key pairs it
// would place the other way round; fewer faults wins. Equal counts, including zero for keys that
// both collations order alike, fall back to options_.ambiguousCollation.
Collation CdxFile::detectCollation(const std::vector<CdxTag *> &tags)
{
    std::size_t machineFaults = 0, ansiFaults = 0;
    std::size_t seen = 0;
    for (CdxTag *tag : tags) {
        std::string prev;
        tag->setCollation(Collation::Machine);
        // A damaged sibling chain can run in a circle: no walk enters more pages than
        // the file holds.
        const std::uint64_t maxPages = device_->size() / kCdxPageSize + 1;
        std::uint64_t pages = 0;
        // seen is not reset per tag, so at most five million keys are read across all tags
        // together.
        for (CdxPosition p = tag->firstPosition(); p.valid() && seen < 5000000;
             p = tag->nextPosition(p), ++seen) {
            // index 0 is the first entry of a page, so each page entered is counted once.
            if (p.index == 0 && ++pages > maxPages)
                break;
            std::string k = tag->keyAt(p);
            if (!prev.empty()) {
                const auto *a = reinterpret_cast<const std::uint8_t *>(prev.data());
                const auto *b = reinterpret_cast<const std::uint8_t *>(k.data());
                // A result above zero means the earlier key sorts after the later one under that
                // collation, which is one ordering fault.
                machineFaults += compareKeys(Collation::Machine, a, b, k.size()) > 0;
                ansiFaults += compareKeys(Collation::Ansi, a, b, k.size()) > 0;
            }
            prev = std::move(k);
        }
    }
    if (machineFaults == ansiFaults)
        return options_.ambiguousCollation;
    return ansiFaults < machineFaults ? Collation::Ansi : Collation::Machine;
}

CdxTag *CdxFile::tag(const std::string &name) const
{
    // Both sides are upper-cased, so lookup ignores ASCII case; returns the first match in
    // directory order, or null when none matches.
    const std::string u = upper(name);
    for (const auto &t : tags_)
        if (upper(t->name()) == u)
            return t.get();
    return nullptr;
}

CdxNode &CdxFile::node(std::uint32_t offset, const CdxTag &tag)
{
    ++stats_.nodeVisits;
    auto it = cache_.find(offset);
    if (it != cache_.end()) {
        // A cached page decoded with another key length means two tags point at the same page.
        if (it->second->keyLen != tag.keyLength())
            throw CdxError(name_, "page " + std::to_string(offset)
                                       + " partagée entre deux étiquettes");
        // lastUse orders eviction in trimCache.
        it->second->lastUse = ++tick_;
        return *it->second;
    }
    // Offsets inside the file header are refused before any read, so header bytes are never
    // decoded as a node.
    if (offset < kCdxHeaderSize)
        throw CdxError(name_, "page " + std::to_string(offset) + " dans l'en-tête du fichier");
    std::uint8_t page[kCdxPageSize];
    std::unique_ptr<CdxNode> n;
    try {
        readPage(offset, page);
        n = std::make_unique<CdxNode>(decodeNode(page, offset, tag.keyLength(), tag.padByte(),
                                                 name_));
    } catch (const DbfError &e) {
        // rethrowWithHint always throws, so n is set past this block.
        rethrowWithHint(e);
    }
    n->lastUse = ++tick_;
    CdxNode &ref = *n;
    // The cache owns the node; the returned reference stays valid until the page is evicted, freed
    // or the cache is cleared.
    cache_.emplace(offset, std::move(n));
    return ref;
}

std::uint32_t CdxFile::freeListHead() const
{
    // A zero in the header means an empty free list and is mapped to kCdxNoPage.
    const std::uint32_t head = le32(header_.data() + 4);
    return head == 0 ? kCdxNoPage : head;
}

std::uint32_t CdxFile::changeCounter() const
{
    // The change counter is read big-endian, unlike the little-endian fields around it.
    return be32(header_.data() + 8);
}

std::uint32_t CdxFile::allocatePage()
{
    // Reuses the head of the free list when there is one; otherwise extends fileEnd_ by a page
    // without touching the device, leaving the bytes to be written by a later flush.
    const std::uint32_t head = freeListHead();
    if (head != kCdxNoPage) {
        // A head that is misaligned, inside the header, past the end or still cached as a live
        // page means the free list is damaged.
        if (head % kCdxPageSize != 0 || head < kCdxHeaderSize || head + kCdxPageSize > fileEnd_
            || cache_.count(head))
            throw CdxError(name_, "liste des pages libres endommagée (page "
                                       + std::to_string(head) + ")");
        std::uint8_t next[4];
        // A free page's first four bytes name the next free page; 0 or kCdxNoPage there ends the
        // list, and the header stores the end as 0.
        readPage(head, next, 4);
        putLe32(header_.data() + 4, le32(next) == kCdxNoPage ? 0 : le32(next));
        headerDirty_ = true;
        return head;
    }
    const auto off = static_cast<std::uint32_t>(fileEnd_);
    // Page offsets are 32-bit, so growth past the limit checked here is refused before fileEnd_
    // moves.
    if (fileEnd_ + kCdxPageSize > 0xFFFFFE00ull)
        throw CdxError(name_, "index trop grand");
    fileEnd_ += kCdxPageSize;
    return off;
}

CdxNode &CdxFile::newNode(const CdxTag &tag, bool leaf)
{
    // The new page exists only in the cache, dirty, until a flush or eviction writes it.
    const std::uint32_t off = allocatePage();
    auto n = std::make_unique<CdxNode>();
    n->offset = off;
    n->leaf = leaf;
    n->keyLen = tag.keyLength();
    n->pad = tag.padByte();
    n->dirty = true;
    n->lastUse = ++tick_;
    CdxNode &ref = *n;
    cache_[off] = std::move(n);
    return ref;
}

void CdxFile::freeNode(CdxNode &n)
{
    const std::uint32_t off = n.offset;
    // The freed page is written at once with the old list head in its first four bytes, and the
    // header then points at it. The node leaves the cache, so any reference to it dangles.
    std::uint8_t page[kCdxPageSize] = {};
    const std::uint32_t head = freeListHead();
    putLe32(page, head == kCdxNoPage ? 0 : head);
    device_->write(off, page, kCdxPageSize);
    ++stats_.diskWrites;
    putLe32(header_.data() + 4, off);
    headerDirty_ = true;
    cache_.erase(off);
}

void CdxFile::trimCache()
{
    // Nothing is dropped until the cache exceeds its limit.
    if (cache_.size() <= options_.cachePages)
        return;
    // Drop a quarter in one go, so this runs once per many inserts: leaves before
    // interior pages (every descent passes through those, and they are few), clean
    // pages before dirty ones (dropping those costs a write, maybe a read again),
    // each group least recently used first.
    struct Victim {
        bool interior, dirty;
        std::uint64_t lastUse;
        std::uint32_t offset;
        bool operator<(const Victim &o) const
        {
            // Ascending order puts leaves (interior false) first, then clean before dirty, then
            // the oldest lastUse.
            return std::tie(interior, dirty, lastUse) < std::tie(o.interior, o.dirty, o.lastUse);
        }
    };
    std::vector<Victim> byAge;
    byAge.reserve(cache_.size());
    for (const auto &[off, n] : cache_)
        byAge.push_back({!n->leaf, n->dirty, n->lastUse, off});
    // Trims down to three quarters of the limit: with 1000 pages allowed and 1001 cached, 1001 -
    // 750 = 251 pages go.
    const std::size_t drop = cache_.size() - options_.cachePages * 3 / 4;
    // nth_element only partitions, so the first drop entries are the drop smallest victims in no
    // set order, which is all the loops below need.
    std::nth_element(byAge.begin(), byAge.begin() + static_cast<std::ptrdiff_t>(drop - 1),
                     byAge.end());
    std::vector<CdxNode *> dirty;
    for (std::size_t i = 0; i < drop; ++i) {
        CdxNode &n = *cache_.find(byAge[i].offset)->second;
        if (n.dirty)
            dirty.push_back(&n);
    }
    // Dirty victims are written before any is erased, so no change is lost to eviction.
    writeNodes(dirty);
    for (std::size_t i = 0; i < drop; ++i)
        cache_.erase(byAge[i].offset);
}

void CdxFile::writeNodes(std::vector<CdxNode *> &nodes)
{
    // In file order, neighbouring pages in one write: far fewer device calls than
    // one per page when a flush or an eviction writes thousands of pages.
    std::sort(nodes.begin(), nodes.end(),
              [](const CdxNode *a, const CdxNode *b) { return a->offset < b->offset; });
    // Every page is encoded before the first is written: a page refused by the
    // encoder leaves the file as it was, not half of a change on disk.
    std::vector<std::uint8_t> pages(nodes.size() * kCdxPageSize);
    for (std::size_t i = 0; i < nodes.size(); ++i)
        encodeNode(*nodes[i], nodes[i]->pad, pages.data() + i * kCdxPageSize);
    // A run is cut at 128 pages even when more pages are contiguous, which bounds the size of each
    // write.
    constexpr std::size_t kRunPages = 128;
    for (std::size_t first = 0; first < nodes.size();) {
        std::size_t end = first + 1;
        // A run goes on while each node sits exactly one page after the previous one.
        while (end < nodes.size() && end - first < kRunPages
               && nodes[end]->offset == nodes[end - 1]->offset + kCdxPageSize)
            ++end;
        device_->write(nodes[first]->offset, pages.data() + first * kCdxPageSize,
                          (end - first) * kCdxPageSize);
        stats_.diskWrites += end - first;
        first = end;
    }
    // Nodes are marked clean only after every write returned, so a throwing write leaves them all
    // dirty.
    for (CdxNode *n : nodes)
        n->dirty = false;
}

// Returns false when the counter on disk matches the one in memory or cannot be read whole;
// returns true after reloading every header.
bool CdxFile::refresh()
{
    std::uint8_t onDisk[4] = {};
    if (device_->read(8, onDisk, sizeof onDisk) != sizeof onDisk
        || std::memcmp(onDisk, header_.data() + 8, sizeof onDisk) == 0)
        return false;
    // Only bytes not yet written count: a change that moved no key (a delete flag)
    // leaves nothing to lose.
    bool pending = headerDirty_ || directory_->headerDirty_;
    for (const auto &t : tags_)
        pending = pending || t->headerDirty_;
    for (const auto &[off, n] : cache_)
        pending = pending || n->dirty;
    // Unwritten changes here cannot be merged with another program's, so the change is refused
    // rather than written over theirs.
    if (pending)
        throw CdxError(name_, "index modifié par un autre programme pendant une écriture");
    // Every page may have moved, and the table with it: start again from the
    // headers, as on opening.
    cache_.clear();
    // Lists of records waiting for unique keys describe the old state, so they go too.
    laterHolders_.clear();
    const std::uint64_t size = device_->size();
    fileEnd_ = size - size % kCdxPageSize;
    readPage(0, header_.data(), kCdxHeaderSize);
    // The directory shares the file header, so its copy and root are taken from the header just
    // read.
    std::memcpy(directory_->header_.data(), header_.data(), kCdxHeaderSize);
    directory_->root_ = le32(header_.data());
    ++directory_->changes_;
    for (auto &t : tags_) {
        readPage(t->headerOffset_, t->header_.data(), kCdxHeaderSize);
        t->root_ = le32(t->header_.data());
        // Each tag's root must be page-aligned, past the first page and inside the file.
        if (t->root_ % kCdxPageSize != 0 || t->root_ < kCdxPageSize || t->root_ >= fileEnd_)
            throw CdxError(name_, "étiquette " + t->name() + " : racine "
                                       + std::to_string(t->root_) + " hors du fichier");
        // Cursors find their place again by key.
        ++t->changes_;
    }
    return true;
}

void CdxFile::dropCache()
{
    // Frees clean pages only; dropping dirty ones would lose their changes.
    for (auto it = cache_.begin(); it != cache_.end();)
        it = it->second->dirty ? std::next(it) : cache_.erase(it);
}

void CdxFile::requireWritable() const
{
    // Once damaged() has stored a message, every later change is refused with that same message;
    // any tag with an unsupported reason also blocks all changes.
    if (options_.readOnly)
        throw CdxError(name_, "index ouvert en lecture seule");
    if (!damage_.empty())
        throw CdxError(name_, damage_);
    for (const auto &t : tags_)
        if (!t->unsupportedReason().empty())
            throw CdxError(name_, "étiquette " + t->name() + " non maintenable : "
                                       + t->unsupportedReason());
}

void CdxFile::recordAppended(std::uint32_t recno, const std::uint8_t *record)
{
    requireWritable();
    // Picks up another writer's changes before keys are added; refresh throws if this object holds
    // unwritten changes.
    refresh();
    std::vector<std::pair<std::string, bool>> keys;
    // Every key and FOR result is computed before any tag changes, so a failure there leaves all
    // tags untouched.
    for (const auto &t : tags_)
        keys.emplace_back(t->keyOf(record), t->includes(record));
    for (std::size_t i = 0; i < tags_.size(); ++i)
        if (keys[i].second)
            insertKey(*tags_[i], keys[i].first, recno);
    // changed_ makes flush raise the counter and write the header even when no page is dirty.
    changed_ = true;
    trimCache();
}

void CdxFile::recordChanged(std::uint32_t recno, const std::uint8_t *oldRecord,
                            const std::uint8_t *newRecord)
{
    requireWritable();
    refresh();
    struct Change {
        std::string oldKey, newKey;
        bool wasIn, isIn;
    };
    std::vector<Change> changes;
    for (const auto &t : tags_)
        changes.push_back({t->keyOf(oldRecord), t->keyOf(newRecord), t->includes(oldRecord),
                           t->includes(newRecord)});
    // Every old key is looked for before anything moves: an edit of a record the
    // index holds under another key would leave it there twice.
    for (std::size_t i = 0; i < tags_.size(); ++i) {
        CdxTag &t = *tags_[i];
        const Change &c = changes[i];
        // Skipped when the record was not in the tag, when its key stays the same and it is still
        // included (nothing moves), or when the entry (oldKey, recno) is found.
        if (!c.wasIn || (c.isIn && c.oldKey == c.newKey) || t.find(c.oldKey, recno).valid())
            continue;
        // A unique tag holds a key once, maybe for another record.
        if (t.isUnique() && t.containsKey(c.oldKey))
            continue;
        damaged("l'enregistrement " + std::to_string(recno) + " n'est pas sous sa clé dans "
                "l'étiquette " + t.name());
    }
    for (std::size_t i = 0; i < tags_.size(); ++i) {
        CdxTag &t = *tags_[i];
        const Change &c = changes[i];
        // A record that keeps its key but leaves the FOR condition (wasIn true, isIn false) is
        // only removed.
        if (c.wasIn == c.isIn && c.oldKey == c.newKey)
            continue;
        if (c.wasIn)
            removeKey(t, c.oldKey, recno);
        if (c.isIn)
            insertKey(t, c.newKey, recno);
    }
    changed_ = true;
    trimCache();
}

void CdxFile::insertKey(CdxTag &t, const std::string &key, std::uint32_t recno)
{
    // For a unique tag, insert returns false when the key is already held. recno then waits in the
    // tag's holder list, but only if that list has been built; otherwise laterHolders finds recno
    // later by scanning the table.
    if (t.insert(key, recno) || !t.isUnique())
        return;
    if (const auto it = laterHolders_.find(&t); it != laterHolders_.end())
        it->second[key].insert(recno);
}

void CdxFile::removeKey(CdxTag &t, const std::string &key, std::uint32_t recno)
{
    // When a unique tag loses the record that held the key, the key goes to the next record
    // waiting for it.
    if (t.remove(key, recno)) {
        if (t.isUnique())
            refillUnique(t, key, recno);
    } else if (t.isUnique()) {
        // Not the holder: one holder fewer in waiting.
        if (const auto it = laterHolders_.find(&t); it != laterHolders_.end()) {
            const auto k = it->second.find(key);
            if (k != it->second.end() && k->second.erase(recno) && k->second.empty())
                it->second.erase(k);
        }
    } else {
        // In a non-unique tag every included record has its own entry, so a miss means damage.
        damaged("l'enregistrement " + std::to_string(recno) + " n'est pas sous sa clé dans "
                "l'étiquette " + t.name());
    }
}

// Stores the message in damage_ so that requireWritable refuses all later changes, then throws it.
void CdxFile::damaged(const std::string &what)
{
    const std::string table = options_.tablePath.empty() ? name_ : options_.tablePath;
    damage_ = "index endommagé (" + what + ") ; rien n'a été écrit. " + repairHint(table);
    throw CdxError(name_, damage_);
}

// Built once per tag, on first need, by scanning the table: each readable, included record whose
// entry (key, recno) is not in the tag waits under its key. The leaving record is left out, and
// records that cannot be read or are shorter than the layout are skipped.
CdxFile::LaterHolders &CdxFile::laterHolders(CdxTag &t, std::uint32_t leaving)
{
    if (const auto it = laterHolders_.find(&t); it != laterHolders_.end())
        return it->second;
    // The record leaving is not counted: its new key is inserted after this.
    LaterHolders holders;
    std::vector<std::uint8_t> rec;
    const std::uint32_t n = source_->recordCount();
    for (std::uint32_t r = 1; r <= n; ++r) {
        if (r == leaving || !source_->readRecord(r, rec) || rec.size() < layout_.recordLength
            || !t.includes(rec.data()))
            continue;
        std::string key = t.keyOf(rec.data());
        if (!t.find(key, r).valid())
            holders[std::move(key)].insert(r);
    }
    return laterHolders_.emplace(&t, std::move(holders)).first->second;
}

void CdxFile::refillUnique(CdxTag &t, const std::string &key, std::uint32_t leaving)
{
    // FoxPro leaves the key out once its holder goes, though other records may
    // still hold it; we give it to the first of them so the tag stays complete.
    if (!source_)
        return;
    // The first record in the waiting set takes the key and leaves the set; a key nobody waits for
    // leaves the map.
    LaterHolders &holders = laterHolders(t, leaving);
    const auto it = holders.find(key);
    if (it == holders.end())
        return;
    // Sets are erased as soon as they empty, so begin() names a real record here.
    const std::uint32_t next = *it->second.begin();
    it->second.erase(it->second.begin());
    if (it->second.empty())
        holders.erase(it);
    t.insert(key, next);
}

// Does nothing when read only. Writes dirty pages, then tag headers, then the file header with the
// raised counter, and calls the device's flush only after all of these.
void CdxFile::flush()
{
    if (options_.readOnly)
        return;
    bool wrote = changed_ || headerDirty_;
    std::vector<CdxNode *> dirty;
    for (auto &[off, n] : cache_)
        if (n->dirty)
            dirty.push_back(n.get());
    wrote = wrote || !dirty.empty();
    writeNodes(dirty);
    for (auto &t : tags_)
        if (t->headerDirty_) {
            device_->write(t->headerOffset_, t->header_.data(), kCdxHeaderSize);
            t->headerDirty_ = false;
            wrote = true;
        }
    if (directory_->headerDirty_) {
        // Only the directory's root offset, the first four bytes, is copied into the file header;
        // the rest of header_ stays.
        std::memcpy(header_.data(), directory_->header_.data(), 4);
        directory_->headerDirty_ = false;
        wrote = true;
    }
    // With nothing changed, neither the counter nor the device is touched.
    if (!wrote)
        return;
    // Other programs watch this counter to know the index changed.
    putBe32(header_.data() + 8, changeCounter() + 1);
    device_->write(0, header_.data(), kCdxHeaderSize);
    if (device_->size() < fileEnd_) {
        // Pages allocated and freed again before being written: give them bytes.
        std::uint8_t zero[kCdxPageSize] = {};
        // The loop starts at the start of the device's last page, which it skips when partial
        // because that offset lies below the size; zero pages are written from the next boundary
        // up to fileEnd_.
        for (std::uint64_t off = device_->size() - device_->size() % kCdxPageSize;
             off < fileEnd_; off += kCdxPageSize)
            if (off >= device_->size())
                device_->write(off, zero, kCdxPageSize);
    }
    device_->flush();
    headerDirty_ = false;
    changed_ = false;
}

// Builds every tag straight onto the device, writes the directory and file header last, flushes,
// then opens the result like any other file.
std::unique_ptr<CdxFile> CdxFile::create(std::unique_ptr<Device> device,
                                         const RecordLayout &layout,
                                         const std::vector<CdxTagSpec> &specs,
                                         const RecordSource &records, Collation collation,
                                         const CdxOpenOptions &options)
{
    // Names and expression lengths are checked before anything is written.
    const std::vector<std::string> names = planTagNames(device->name(), specs);

    // Pages are laid out as Visual FoxPro does: header, directory, then each tag's
    // header followed by its pages.
    std::uint64_t end = kCdxHeaderSize;
    // The directory page follows the file header; each tag header and its pages come after it,
    // each advancing end.
    const std::uint32_t dirPage = static_cast<std::uint32_t>(end);
    end += kCdxPageSize;
    CdxNode dir;
    dir.offset = dirPage;
    dir.leaf = true;
    dir.root = true;
    dir.keyLen = kDirectoryKeyLen;
    for (std::size_t ti = 0; ti < specs.size(); ++ti) {
        const std::uint32_t headerOff = bulkLoadTag(*device, layout, specs[ti], names[ti],
                                                    records, collation, options, end);
        addToDirectory(dir, names[ti], headerOff);
    }
    writeDirectory(*device, dir);
    device->flush();
    CdxOpenOptions opened = options;
    // The collation used to sort the keys is passed to open, so it is not guessed again from the
    // keys.
    opened.collation = collation;
    return open(std::move(device), layout, opened);
}

std::vector<std::string> CdxFile::planTagNames(const std::string &fileName,
                                               const std::vector<CdxTagSpec> &specs)
{
    if (specs.empty())
        throw CdxError(fileName, "aucune étiquette à créer");
    std::vector<std::string> names;
    for (const CdxTagSpec &s : specs) {
        // Names are upper-cased, 1 to 10 characters with no space, and must stay distinct after
        // upper-casing, so cust and CUST clash.
        const std::string n = upper(s.name);
        if (n.empty() || n.size() > 10 || n.find(' ') != std::string::npos)
            throw CdxError(fileName, "nom d'étiquette invalide « " + s.name + " »");
        if (std::find(names.begin(), names.end(), n) != names.end())
            throw CdxError(fileName, "étiquette « " + n + " » en double");
        // Both expressions and their two terminators must fit the 0x200-byte pool: texts of 300
        // and 210 characters make exactly 512 and fit, one more character is refused.
        if (s.keyExpression.size() + s.forExpression.size() + 2 > 0x200)
            throw CdxError(fileName, "étiquette " + n + " : expressions trop longues");
        names.push_back(n);
    }
    return names;
}

std::uint32_t CdxFile::bulkLoadTag(Device &device, const RecordLayout &layout,
                                   const CdxTagSpec &s, const std::string &name,
                                   const RecordSource &records, Collation collation,
                                   const CdxOpenOptions &options, std::uint64_t &end)
{
    const std::string fileName = device.name();
    Expression key, cond;
    try {
        key = Expression::compile(s.keyExpression, layout);
        if (!s.forExpression.empty())
            cond = Expression::compile(s.forExpression, layout);
    } catch (const ExprError &e) {
        throw CdxError(fileName, "étiquette " + name + " : " + e.what());
    }
    // A key that can be null gets one byte more than its value.
    const bool nullable = key.canBeNull();
    std::size_t base = 0;
    const FieldInfo *bare = key.bareField();
    // Character keys take the expression's width, integer fields (type I) 4 bytes, other numerics
    // and dates 8, logicals 1; a nullable character key of width 20 is 21 bytes.
    switch (key.type()) {
    case ValueType::Character: base = key.width(); break;
    case ValueType::Numeric: base = bare && bare->type == 'I' ? 4 : 8; break;
    case ValueType::Date: case ValueType::DateTime: base = 8; break;
    case ValueType::Logical: base = 1; break;
    }
    const std::size_t keyLen = base + (nullable ? 1 : 0);
    // base stays 0 for a type that no case sets; such keys, and keys over 240 bytes, are refused.
    if (base == 0 || keyLen > 240)
        throw CdxError(fileName, "étiquette " + name + " : longueur de clé "
                                     + std::to_string(keyLen) + " impossible (1 à 240)");
    // The tag header takes the next free offset, and its pages follow it.
    const std::uint32_t headerOff = static_cast<std::uint32_t>(end);
    end += kCdxHeaderSize;
    std::uint8_t opts = kCdxOptCompact | kCdxOptCompound;
    if (s.unique)
        opts |= kCdxOptUnique;
    if (nullable)
        opts |= kCdxOptNullable;
    if (!s.forExpression.empty())
        opts |= kCdxOptFor;
    std::array<std::uint8_t, kCdxHeaderSize> h{};
    fillHeader(h.data(), 0, static_cast<std::uint16_t>(keyLen), opts, s.descending,
               s.keyExpression, s.forExpression);
    // A throwaway tag object computes the keys exactly as the opened file will.
    CdxFile scratch(std::make_unique<MemoryDevice>(
                        std::vector<std::uint8_t>(kCdxHeaderSize * 2, 0), fileName),
                    layout, options);
    // The scratch file spans two headers, so the proto tag's header offset lies inside it; proto
    // serves to compute keys, FOR results, collation and the pad byte.
    scratch.fileEnd_ = kCdxHeaderSize * 2;
    // This root offset is only for the proto tag; the real root is written into h once the tree is
    // built.
    putLe32(h.data(), kCdxHeaderSize);
    CdxTag proto(scratch, name, kCdxHeaderSize, h.data());
    proto.compileExpressions();
    // A collation fixed by the tag overrides the one requested.
    proto.setCollation(proto.fixedCollation().value_or(collation));
    if (!proto.unsupportedReason().empty())
        throw CdxError(fileName, "étiquette " + name + " : " + proto.unsupportedReason());

    const std::uint8_t pad = proto.padByte();
    // Sorted keys are packed into leaves, then parent levels are stacked until one node remains.
    // With no included record, packLeaves yields one empty leaf, which becomes the root.
    std::vector<std::vector<CdxNode>> levels =
        stackLevels(packLeaves(sortedKeys(proto, s.unique, records, layout, fileName),
                               static_cast<std::uint16_t>(keyLen), pad),
                    pad, end);
    CdxNode &root = levels.back().front();
    root.root = true;
    putLe32(h.data(), root.offset);
    // The header goes out with the real root, then every page, level by level from the leaves.
    device.write(headerOff, h.data(), kCdxHeaderSize);
    std::uint8_t page[kCdxPageSize];
    for (const auto &lv : levels)
        for (const CdxNode &n : lv) {
            encodeNode(n, pad, page);
            device.write(n.offset, page, kCdxPageSize);
        }
    return headerOff;
}

std::vector<CdxFile::BulkEntry> CdxFile::sortedKeys(CdxTag &proto, bool unique,
                                                    const RecordSource &records,
                                                    const RecordLayout &layout,
                                                    const std::string &fileName)
{
    const std::uint32_t count = records.recordCount();
    std::vector<std::uint8_t> rec;
    std::vector<BulkEntry> entries;
    for (std::uint32_t r = 1; r <= count; ++r) {
        // An unreadable record stops creation, whereas laterHolders skips one.
        if (!records.readRecord(r, rec) || rec.size() < layout.recordLength)
            throw CdxError(fileName, "enregistrement " + std::to_string(r) + " illisible");
        if (proto.includes(rec.data()))
            entries.push_back({proto.keyOf(rec.data()), r});
    }
    // Entries were pushed in record order and stable_sort keeps that order among equal keys, so
    // for a unique tag the lowest record number keeps each key.
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const BulkEntry &a, const BulkEntry &b) {
                         return proto.compareKeys(
                                    reinterpret_cast<const std::uint8_t *>(a.key.data()),
                                    reinterpret_cast<const std::uint8_t *>(b.key.data()))
                                < 0;
                     });
    if (unique) {  // the first record of each key keeps it
        // Only neighbours with byte-equal keys are merged.
        entries.erase(std::unique(entries.begin(), entries.end(),
                                  [](const BulkEntry &a, const BulkEntry &b) {
                                      return a.key == b.key;
                                  }),
                      entries.end());
    }
    return entries;
}

std::vector<CdxNode> CdxFile::packLeaves(const std::vector<BulkEntry> &entries,
                                         std::uint16_t keyLen, std::uint8_t pad)
{
    std::vector<CdxNode> leaves;
    auto freshLeaf = [&] {
        CdxNode n;
        n.leaf = true;
        n.keyLen = keyLen;
        n.pad = pad;
        return n;
    };
    CdxNode cur = freshLeaf();
    std::size_t keyBytes = 0, prevTrail = 0;
    std::uint32_t maxRec = 0;
    for (const BulkEntry &e : entries) {
        const auto *k = reinterpret_cast<const std::uint8_t *>(e.key.data());
        std::size_t trail = 0;
        // trail counts the trailing pad bytes, which a leaf does not store.
        while (trail < keyLen && k[keyLen - 1 - trail] == pad)
            ++trail;
        std::size_t dup = 0;
        // dup counts leading bytes shared with the previous key, capped so that shared and
        // trailing parts never overlap. With keyLen 10, a previous key ending in 4 pads and this
        // one in 2, at most 10 - 4 = 6 bytes can count as shared.
        if (cur.count() > 0) {
            const std::uint8_t *prev = cur.key(cur.count() - 1);
            const std::size_t limit = keyLen - std::max(prevTrail, trail);
            while (dup < limit && prev[dup] == k[dup])
                ++dup;
        }
        const std::uint32_t newMax = std::max(maxRec, e.recno);
        // need is the entry count after this one, times leafWidths(...).kb for the largest record
        // number, plus the key bytes stored so far and this key's unshared, untrimmed bytes.
        const std::size_t need = (cur.count() + 1) * leafWidths(cur.keyLen, newMax).kb
                                 + keyBytes + keyLen - dup - trail;
        // A leaf is closed only when it holds at least one entry, so a key that alone exceeds the
        // budget still lands somewhere; dup drops to 0 because a new leaf has no previous key.
        if (cur.count() > 0 && need > kBulkLeafFill) {
            leaves.push_back(std::move(cur));
            cur = freshLeaf();
            keyBytes = 0;
            maxRec = 0;
            dup = 0;
        }
        cur.insertEntry(cur.count(), k, e.recno);
        keyBytes += keyLen - dup - trail;
        maxRec = std::max(maxRec, e.recno);
        prevTrail = trail;
    }
    // The last leaf is always pushed, even empty when there were no entries.
    leaves.push_back(std::move(cur));
    return leaves;
}

// Each pass gives a level consecutive page offsets from end and links its nodes left and right. It
// then builds the parent level with one entry per child, holding the child's last key, last record
// number and offset, and stops at a level of one node.
std::vector<std::vector<CdxNode>> CdxFile::stackLevels(std::vector<CdxNode> level,
                                                       std::uint8_t pad, std::uint64_t &end)
{
    const std::uint16_t keyLen = level.front().keyLen;
    std::vector<std::vector<CdxNode>> levels;
    for (;;) {
        for (CdxNode &n : level) {
            n.offset = static_cast<std::uint32_t>(end);
            end += kCdxPageSize;
        }
        for (std::size_t i = 0; i < level.size(); ++i) {
            level[i].left = i == 0 ? kCdxNoPage : level[i - 1].offset;
            level[i].right = i + 1 == level.size() ? kCdxNoPage : level[i + 1].offset;
        }
        levels.push_back(std::move(level));
        const std::vector<CdxNode> &below = levels.back();
        if (below.size() == 1)
            break;
        level.clear();
        // Parents are filled to 80% of interiorCapacity but never below 2 children, so each level
        // has fewer nodes than the one below and the loop ends.
        const std::size_t cap =
            std::max<std::size_t>(2, interiorCapacity(keyLen) * kBulkFillPercent / 100);
        for (const CdxNode &child : below) {
            if (level.empty() || level.back().count() == cap) {
                level.emplace_back();
                level.back().leaf = false;
                level.back().keyLen = keyLen;
                level.back().pad = pad;
            }
            level.back().insertEntry(level.back().count(), child.key(child.count() - 1),
                                     child.recnos.back(), child.offset);
        }
    }
    return levels;
}

void CdxFile::addToDirectory(CdxNode &dir, const std::string &name, std::uint32_t headerOff)
{
    // Directory keys are names padded with spaces to 10 bytes and kept in byte order; a new name
    // goes before the first key that compares greater.
    std::string dirKey = name;
    dirKey.resize(kDirectoryKeyLen, ' ');
    std::size_t at = 0;
    while (at < dir.count() && std::memcmp(dir.key(at), dirKey.data(), kDirectoryKeyLen) < 0)
        ++at;
    dir.insertEntry(at, reinterpret_cast<const std::uint8_t *>(dirKey.data()), headerOff);
}

void CdxFile::writeDirectory(Device &device, const CdxNode &dir)
{
    // The directory is a single leaf page with no parent level, so every tag name must fit in it.
    if (!nodeFits(dir, ' '))
        throw CdxError(device.name(), "trop d'étiquettes pour un répertoire d'une page");
    std::uint8_t page[kCdxPageSize];
    encodeNode(dir, ' ', page);
    device.write(dir.offset, page, kCdxPageSize);
    std::array<std::uint8_t, kCdxHeaderSize> fh{};
    // The file header's root is the directory page, and both of its expressions are empty.
    fillHeader(fh.data(), dir.offset, kDirectoryKeyLen,
               kCdxOptCompact | kCdxOptCompound | kCdxOptStructural, false, "", "");
    device.write(0, fh.data(), kCdxHeaderSize);
}

}  // namespace lumbra::dbf
