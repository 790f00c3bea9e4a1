/*
 * Implements a write-ahead journal over a set of data files. A JournaledFile writes straight to
 * disk while nothing is held back. Otherwise it queues writes and truncations in memory, and read
 * and size show the file as if those were already applied. WriteJournal::commit puts every queued
 * operation of all its files into one checksummed entry, appends and syncs it, applies the
 * operations, then marks the entry applied; recover replays sound entries left pending, and
 * checkpoint syncs the data files before emptying the journal.
 */
#include "data/dbf/write_journal.h"

#include "data/dbf/byte_order.h"
#include "data/dbf/dbf_error.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace lumbra::dbf {

namespace {

/// Forces a folder's entries to disk: a new file's name lives there, and without it a
/// power cut could lose the journal together with the change it protects. Folders
/// that refuse (some network shares) are left as they are.
void syncFolderOf(const std::string &path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string(".")
                               : slash == 0               ? std::string("/")
                                                          : path.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    (void)::fsync(fd);
    ::close(fd);
}

constexpr char kMagic[4] = {'L', 'J', 'R', '1'};
// An entry ends with a 4-byte CRC and a 1-byte state, and its length field counts the whole entry,
// tail included.
constexpr std::size_t kEntryHead = 12;   // magic, length, operation count
constexpr std::size_t kEntryTail = 5;    // CRC, state
// Each operation starts with a file index byte, a kind byte ('W' or 'T'), a 64-bit offset and a
// 32-bit data size, followed by that many data bytes.
constexpr std::size_t kOpHead = 14;
constexpr std::uint8_t kPending = 'P';
constexpr std::uint8_t kApplied = 'A';

// The standard reflected CRC-32; its lookup table is built once, on first use.
std::uint32_t crc32(const std::uint8_t *data, std::size_t size)
{
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t {};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i)
        c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void put32(std::vector<std::uint8_t> &out, std::uint32_t v)
{
    out.resize(out.size() + 4);
    bytes::putLe32(out.data() + out.size() - 4, v);
}

void put64(std::vector<std::uint8_t> &out, std::uint64_t v)
{
    out.resize(out.size() + 8);
    bytes::putLe64(out.data() + out.size() - 8, v);
}

// Reads until size bytes have arrived, or until end of file or an error, and retries calls cut
// short by a signal. done reports how many bytes arrived, and a short read is left for the caller
// to handle.
void preadAll(int fd, std::uint64_t offset, std::uint8_t *data, std::size_t size,
              std::size_t &done)
{
    done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, data + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

// Returns false on an error or a zero-byte write, leaving errno set for the caller's message.
bool pwriteAll(int fd, std::uint64_t offset, const std::uint8_t *data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// A failing fstat gives 0, so the file then looks empty to callers.
std::uint64_t fileSize(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

// Lets code written against Device use a JournaledFile; the shared pointer keeps the file open for
// as long as the device exists.
class JournaledDevice : public Device {
public:
    explicit JournaledDevice(std::shared_ptr<JournaledFile> file) : file_(std::move(file)) {}
    std::size_t read(std::uint64_t offset, void *data, std::size_t size) override
    {
        return file_->read(offset, data, size);
    }
    void write(std::uint64_t offset, const void *data, std::size_t size) override
    {
        file_->write(offset, data, size);
    }
    std::uint64_t size() override { return file_->size(); }
    void truncate(std::uint64_t size) override { file_->truncate(size); }
    // Durability comes from the journal's commit and sync points.
    void flush() override {}
    bool readOnly() const override { return file_->readOnly(); }
    const std::string &name() const override { return file_->path(); }

private:
    std::shared_ptr<JournaledFile> file_;
};

}  // namespace

namespace {
// Counts every sync point, even those whose fsync is skipped by syncDisabled.
std::atomic<std::uint64_t> syncs {0};
}

std::uint64_t syncCount()
{
    return syncs.load();
}

// Reads the environment on every call; only the exact value "1" turns syncing off.
bool syncDisabled()
{
    const char *v = std::getenv("LUMBRA_NO_SYNC");
    return v != nullptr && std::strcmp(v, "1") == 0;
}

// ---------------------------------------------------------------------------------------
// JournaledFile

JournaledFile::JournaledFile(const std::string &path, bool readOnly)
    : path_(path), readOnly_(readOnly)
{
    fd_ = ::open(path.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    if (fd_ < 0)
        fail("impossible d'ouvrir le fichier");
    struct stat st {};
    // Directories and devices are refused. The descriptor is closed here because the destructor
    // does not run when a constructor throws.
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        throw DbfError(path_, "n'est pas un fichier ordinaire");
    }
}

JournaledFile::~JournaledFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

// errno must still hold the failed call's error, so this has to be called right after that call.
void JournaledFile::fail(const std::string &what) const
{
    throw DbfError(path_, what + " (" + std::strerror(errno) + ")");
}

std::uint64_t JournaledFile::diskSize()
{
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        fail("taille du fichier illisible");
    return static_cast<std::uint64_t>(st.st_size);
}

std::uint64_t JournaledFile::size()
{
    // logicalSize_ is meaningful only while operations are queued; with an empty queue, the size
    // on disk is the truth.
    return pending_.empty() ? diskSize() : logicalSize_;
}

// Reads up to logicalSize_, zero-fills what the disk lacks, then replays the queued operations in
// order so later ones win. For example, with a 100-byte disk file and a queued 20-byte write at
// 90, logicalSize_ is 110, and read(80, 40) gives 30 bytes: 20 from disk, 10 zeros, then bytes 90
// to 109 from the queued write.
std::size_t JournaledFile::read(std::uint64_t offset, void *data, std::size_t size)
{
    auto *out = static_cast<std::uint8_t *>(data);
    std::size_t got = 0;
    if (pending_.empty()) {
        preadAll(fd_, offset, out, size, got);
        return got;
    }
    if (offset >= logicalSize_)
        return 0;
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, logicalSize_ - offset));
    preadAll(fd_, offset, out, n, got);
    std::memset(out + got, 0, n - got);
    // The held-back changes, in the order they were made.
    const std::uint64_t end = offset + n;
    for (const Op &op : pending_) {
        // A queued truncation zeroes everything from its size on, so a later write that extends
        // the file again shows zeros in the gap, as ftruncate would leave.
        if (op.kind == 'T') {
            if (op.offset < end) {
                const std::uint64_t from = std::max(op.offset, offset);
                std::memset(out + (from - offset), 0, static_cast<std::size_t>(end - from));
            }
            continue;
        }
        const std::uint64_t opEnd = op.offset + op.bytes.size();
        const std::uint64_t from = std::max(op.offset, offset);
        const std::uint64_t to = std::min(opEnd, end);
        if (from < to)
            std::memcpy(out + (from - offset), op.bytes.data() + (from - op.offset),
                        static_cast<std::size_t>(to - from));
    }
    return n;
}

void JournaledFile::write(std::uint64_t offset, const void *data, std::size_t size)
{
    if (readOnly_)
        throw DbfError(path_, "fichier ouvert en lecture seule");
    const auto *in = static_cast<const std::uint8_t *>(data);
    // Once anything is queued, every later write joins the queue, so the order of operations is
    // kept.
    if (!holdBack_ && pending_.empty()) {
        if (!pwriteAll(fd_, offset, in, size))
            fail("écriture du fichier impossible");
        return;
    }
    // The first queued operation takes the disk size as the starting logical size.
    if (pending_.empty())
        logicalSize_ = diskSize();
    pending_.push_back({'W', offset, std::vector<std::uint8_t>(in, in + size)});
    pendingBytes_ += size;
    logicalSize_ = std::max<std::uint64_t>(logicalSize_, offset + size);
}

void JournaledFile::truncate(std::uint64_t size)
{
    if (readOnly_)
        throw DbfError(path_, "fichier ouvert en lecture seule");
    if (!holdBack_ && pending_.empty()) {
        applyDirect({'T', size, {}});
        return;
    }
    if (pending_.empty())
        logicalSize_ = diskSize();
    pending_.push_back({'T', size, {}});
    logicalSize_ = size;
}

// logicalSize_ is left as is, since size() ignores it while the queue is empty.
void JournaledFile::discardPending()
{
    pending_.clear();
    pendingBytes_ = 0;
}

// The mark records how many operations were queued and the logical size at that moment. Operations
// queued after it are dropped, the size is restored and the byte total is recounted; if nothing
// follows the mark, nothing changes.
void JournaledFile::discardPendingAfter(const Mark &mark)
{
    if (mark.ops >= pending_.size())
        return;
    pending_.resize(mark.ops);
    logicalSize_ = mark.size;
    pendingBytes_ = 0;
    for (const Op &op : pending_)
        pendingBytes_ += op.bytes.size();
}

void JournaledFile::applyDirect(const Op &op)
{
    if (op.kind == 'T') {
        // The file is cut or extended to the operation's offset.
        if (::ftruncate(fd_, static_cast<off_t>(op.offset)) != 0)
            fail("écriture du fichier impossible");
        return;
    }
    if (!pwriteAll(fd_, op.offset, op.bytes.data(), op.bytes.size()))
        fail("écriture du fichier impossible");
}

void JournaledFile::sync()
{
    // Read-only files are neither counted nor synced; for other files the sync is counted even
    // when syncDisabled skips the fsync.
    if (!readOnly_)
        ++syncs;
    if (!readOnly_ && !syncDisabled() && ::fsync(fd_) != 0)
        fail("écriture du fichier impossible (fsync)");
}

namespace {

// One byte-range lock request on fd: open-file-description locks where the kernel has
// them (a second descriptor of this process does not share them), process locks else.
bool setByteRangeLock(int fd, short type, std::uint64_t offset, std::uint64_t length)
{
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(offset);
    fl.l_len = static_cast<off_t>(length);
#ifdef F_OFD_SETLK
    // EINVAL means the kernel lacks open-file-description locks, so only that error falls back to
    // process locks; any other failure, such as a conflicting lock, returns false.
    if (::fcntl(fd, F_OFD_SETLK, &fl) == 0)
        return true;
    if (errno != EINVAL)
        return false;
#endif
    return ::fcntl(fd, F_SETLK, &fl) == 0;
}

}  // namespace

// Non-blocking: it fails at once if another holder has an overlapping lock.
bool JournaledFile::tryLock(std::uint64_t offset, std::uint64_t length)
{
    return setByteRangeLock(fd_, F_WRLCK, offset, length);
}

void JournaledFile::unlock(std::uint64_t offset, std::uint64_t length)
{
    setByteRangeLock(fd_, F_UNLCK, offset, length);
}

// The caller passes the shared pointer that owns this file, so the device keeps the file alive.
std::unique_ptr<Device> JournaledFile::device(std::shared_ptr<JournaledFile> self)
{
    return std::make_unique<JournaledDevice>(std::move(self));
}

// Tries at least once even with a zero wait, then polls every 5 ms until the deadline passes.
bool lockWithin(JournaledFile &file, std::uint64_t offset, std::uint64_t length,
                std::chrono::milliseconds wait)
{
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (file.tryLock(offset, length))
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// ---------------------------------------------------------------------------------------
// WriteJournal

WriteJournal::WriteJournal(const std::string &path, std::vector<std::shared_ptr<JournaledFile>> files)
    : path_(path), files_(std::move(files))
{
}

WriteJournal::~WriteJournal()
{
    if (fd_ >= 0)
        ::close(fd_);
}

int WriteJournal::openJournal()
{
    if (fd_ < 0) {
        bool created = true;
        // Creating with O_EXCL tells whether the file is new. A new name becomes durable only once
        // its folder is synced, so the folder is synced for a new file only.
        fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd_ < 0 && errno == EEXIST) {
            created = false;
            fd_ = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
        }
        if (fd_ < 0)
            throw DbfError(path_, std::string("impossible d'ouvrir le journal (")
                                      + std::strerror(errno) + ")");
        if (created)
            ++syncs;
        if (created && !syncDisabled())
            syncFolderOf(path_);
    }
    return fd_;
}

std::uint64_t WriteJournal::size()
{
    return fileSize(openJournal());
}

// True when a non-empty journal was last modified before the system boot time read from
// /proc/stat; any missing piece of information gives false.
bool WriteJournal::writtenBeforeBoot()
{
    struct stat st {};
    if (::fstat(openJournal(), &st) != 0 || st.st_size == 0)
        return false;
    std::ifstream in("/proc/stat");
    std::string word;
    while (in >> word) {
        if (word == "btime") {
            long long boot = 0;
            in >> boot;
            return boot > 0 && static_cast<long long>(st.st_mtime) < boot;
        }
    }
    return false;
}

bool WriteJournal::changedElsewhere()
{
    // knownSize_ is the journal size after this object's last commit, recover or checkpoint, so a
    // different size means another writer changed the journal.
    return size() != knownSize_;
}

void WriteJournal::commit()
{
    // The length and operation count are written as zeros and filled in once the operations are
    // serialised.
    std::vector<std::uint8_t> entry(kMagic, kMagic + 4);
    put32(entry, 0);
    put32(entry, 0);
    std::uint32_t ops = 0;
    for (std::size_t i = 0; i < files_.size(); ++i) {
        if (!files_[i])
            continue;
        for (const JournaledFile::Op &op : files_[i]->pending_) {
            // The file is identified by its position in files_, stored in one byte.
            entry.push_back(static_cast<std::uint8_t>(i));
            entry.push_back(static_cast<std::uint8_t>(op.kind));
            put64(entry, op.offset);
            put32(entry, static_cast<std::uint32_t>(op.bytes.size()));
            entry.insert(entry.end(), op.bytes.begin(), op.bytes.end());
            ++ops;
        }
    }
    // With nothing queued, no entry is written and no sync happens.
    if (ops == 0)
        return;
    // For example, a single 10-byte write gives 12 + 14 + 10 + 5 = 41 bytes.
    const auto length = static_cast<std::uint32_t>(entry.size() + kEntryTail);
    for (int i = 0; i < 4; ++i) {
        entry[4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(length >> (8 * i));
        entry[8 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(ops >> (8 * i));
    }
    // The CRC covers the head and the operations but not the state byte, so changing the state
    // later keeps the entry valid.
    put32(entry, crc32(entry.data(), entry.size()));
    entry.push_back(kPending);

    const int fd = openJournal();
    const std::uint64_t at = fileSize(fd);
    if (!pwriteAll(fd, at, entry.data(), entry.size()))
        throw DbfError(path_, std::string("écriture du journal impossible (") + std::strerror(errno) + ")");
    // The entry is on disk before any file changes: whatever happens next, the next
    // writer can finish the change.
    ++syncs;
    if (!syncDisabled() && ::fdatasync(fd) != 0)
        throw DbfError(path_, std::string("écriture du journal impossible (") + std::strerror(errno) + ")");
    // If applying throws, the entry stays pending on disk and recover applies it again.
    for (auto &file : files_) {
        if (!file)
            continue;
        for (const JournaledFile::Op &op : file->pending_)
            file->applyDirect(op);
        file->discardPending();
    }
    // If this byte never reaches disk, the entry still reads as pending and recover reapplies it.
    const std::uint8_t applied = kApplied;
    pwriteAll(fd, at + length - 1, &applied, 1);
    knownSize_ = at + length;
}

// Scans entries from the start and stops at the first whose magic, length or CRC does not hold.
// Each sound entry's operations are all parsed and checked before any is applied. Pending entries,
// or every entry when all is true, are applied and marked applied, and the result says whether any
// were.
bool WriteJournal::recover(bool all)
{
    const int fd = openJournal();
    const std::uint64_t total = fileSize(fd);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(total));
    std::size_t got = 0;
    preadAll(fd, 0, bytes.data(), bytes.size(), got);
    bytes.resize(got);

    bool wrote = false;
    std::size_t pos = 0;
    while (pos + kEntryHead + kEntryTail <= bytes.size()) {
        const std::uint8_t *e = bytes.data() + pos;
        const std::size_t length = static_cast<std::size_t>(bytes::le32(e + 4));
        // The length bounds keep the CRC read inside the bytes that were actually read.
        if (std::memcmp(e, kMagic, 4) != 0 || length < kEntryHead + kEntryTail
            || length > bytes.size() - pos
            || bytes::le32(e + length - kEntryTail) != crc32(e, length - kEntryTail))
            break;
        // Check every operation before applying any.
        struct Parsed {
            std::size_t file;
            char kind;
            std::uint64_t offset;
            const std::uint8_t *data;
            std::size_t size;
        };
        std::vector<Parsed> ops;
        std::size_t at = kEntryHead;
        const std::size_t opsEnd = length - kEntryTail;
        const auto count = bytes::le32(e + 8);
        bool sound = true;
        for (std::uint64_t i = 0; i < count && sound; ++i) {
            if (at + kOpHead > opsEnd) {
                sound = false;
                break;
            }
            Parsed p {static_cast<std::size_t>(e[at]), static_cast<char>(e[at + 1]),
                      bytes::le64(e + at + 2), e + at + kOpHead,
                      static_cast<std::size_t>(bytes::le32(e + at + 10))};
            // The file index must name a file that is present, the kind must be known, and the
            // data must lie inside the entry.
            sound = p.file < files_.size() && files_[p.file] && (p.kind == 'W' || p.kind == 'T')
                    && p.size <= opsEnd - at - kOpHead;
            at += kOpHead + p.size;
            ops.push_back(p);
        }
        // Parsing must end exactly at the tail; leftover bytes or too few operations mean the
        // entry is not sound.
        if (!sound || at != opsEnd)
            break;
        if (all || e[length - 1] != kApplied) {
            for (const Parsed &p : ops) {
                JournaledFile::Op op {p.kind, p.offset, std::vector<std::uint8_t>(p.data, p.data + p.size)};
                files_[p.file]->applyDirect(op);
            }
            const std::uint8_t applied = kApplied;
            pwriteAll(fd, pos + length - 1, &applied, 1);
            wrote = true;
        }
        pos += length;
    }
    // A last entry cut short was never applied: drop it.
    if (pos < total && ::ftruncate(fd, static_cast<off_t>(pos)) != 0)
        throw DbfError(path_, std::string("écriture du journal impossible (") + std::strerror(errno) + ")");
    knownSize_ = pos;
    return wrote;
}

// The data files are synced before the journal is emptied, because once it is empty their changes
// have no other copy.
void WriteJournal::checkpoint()
{
    for (auto &file : files_)
        if (file)
            file->sync();
    const int fd = openJournal();
    if (fileSize(fd) != 0 && ::ftruncate(fd, 0) != 0)
        throw DbfError(path_, std::string("écriture du journal impossible (") + std::strerror(errno) + ")");
    knownSize_ = 0;
}

}  // namespace lumbra::dbf
