#pragma once

// Crash-safe writing of a table and its index files, and the byte-range locks that
// FoxPro-family programs honour.
//
// Every write of a table, its memo and its index files is held back in memory (the
// files read through it) until commit(): the writes of one change (one record and
// its keys in every tag) are then appended as one entry to a journal file beside
// the table, the entry is synced, the writes are applied to the files, and the
// entry is marked applied. The changes of several posts may wait for one commit (a
// write group): they then form one entry and share its sync. An entry that a crash cut short fails its check and was
// never applied; an entry not marked applied is applied again by the next writer,
// giving the exact bytes the change meant to write. Entries are kept until a sync
// point (sync()) has made the files durable, so that after a power cut too the
// whole run since the last sync point can be written again.
//
// Journal file "<table file>.ljr" (the accounting package never reads it); a
// sequence of entries, integers little-endian:
//   OFFSET  SIZE  DESCRIPTION
//   0       4     magic "LJR1"
//   4       4     entry length L, from offset 0 to the state byte included
//   8       4     number of operations
//   12      ...   operations, each:
//                   +0  1  file number (0 table, 1 memo, then the index files in order)
//                   +1  1  kind: 'W' write, 'T' truncate
//                   +2  8  offset of the write, or the length to cut to
//                   +10 4  byte count n (0 for a truncate)
//                   +14 n  bytes written
//   L-5     4     CRC-32 of bytes 0 .. L-6
//   L-1     1     state: 'P' written to the journal only, 'A' applied to the files
//
// Locks (FoxPro family, table with a structural index; offsets from the open xBase
// engines' documented scheme):
//   FILE   OFFSET                   SIZE        USE
//   .DBF   0x7FFFFFFE               1           header lock: appends, count update
//   .DBF   0x7FFFFFFE - recno       1           record lock (counts down)
//   .DBF   0x7FFFFFFE - 0x07FFFFFF  0x07FFFFFF  file lock (covers every record lock)
//   .CDX   0x7FFFFFFE               1           index lock, held while writing keys
// Locks are open-file-description locks (F_OFD_SETLK) where the system has them, so
// that two tables opened by one process exclude each other as two programs do.

#include "data/dbf/device.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lumbra::dbf {

inline constexpr std::uint64_t kLockBase = 0x7FFFFFFE;
inline constexpr std::uint64_t kFileLockSize = 0x07FFFFFF;
inline std::uint64_t recordLockOffset(std::uint32_t recno) { return kLockBase - recno; }

/// True when the environment variable LUMBRA_NO_SYNC is "1" (read at each call):
/// files are then never forced to disk (tests; a crash of the machine may lose data).
bool syncDisabled();

/// Syncs (fsync, fdatasync) this engine has made since the process started, counting
/// those that LUMBRA_NO_SYNC skipped: a measure of work for tests and benchmarks.
std::uint64_t syncCount();

/// A file whose writes wait in memory until a journal commits them. Reads see them.
class JournaledFile {
public:
    JournaledFile(const std::string &path, bool readOnly);
    ~JournaledFile();
    JournaledFile(const JournaledFile &) = delete;
    JournaledFile &operator=(const JournaledFile &) = delete;

    const std::string &path() const { return path_; }
    bool readOnly() const { return readOnly_; }

    std::size_t read(std::uint64_t offset, void *data, std::size_t size);
    void write(std::uint64_t offset, const void *data, std::size_t size);
    void truncate(std::uint64_t size);
    /// Length with the held-back writes.
    std::uint64_t size();
    bool hasPending() const { return !pending_.empty(); }
    /// Bytes the held-back writes carry.
    std::uint64_t pendingBytes() const { return pendingBytes_; }
    /// Holds writes back (true) or writes them at once (false, the default: writes
    /// made outside a journalled change, as through the table engine directly).
    void setHoldBack(bool hold) { holdBack_ = hold; }
    /// Forgets the held-back writes (a change that failed half-way).
    void discardPending();
    /// Where the held-back writes stand now, to forget only what follows (a change
    /// that failed after others that wait for a shared sync).
    struct Mark {
        std::size_t ops = 0;
        std::uint64_t size = 0;
    };
    Mark mark() const { return {pending_.size(), logicalSize_}; }
    void discardPendingAfter(const Mark &mark);
    /// Forces the file to disk (unless syncDisabled()).
    void sync();

    /// Takes a write lock on [offset, offset + length) without waiting.
    bool tryLock(std::uint64_t offset, std::uint64_t length);
    void unlock(std::uint64_t offset, std::uint64_t length);

    /// A device view, for the table engine and the index engine alike.
    std::unique_ptr<Device> device(std::shared_ptr<JournaledFile> self);

private:
    friend class WriteJournal;
    struct Op {
        char kind;  // 'W' or 'T'
        std::uint64_t offset;
        std::vector<std::uint8_t> bytes;
    };
    std::uint64_t diskSize();
    void applyDirect(const Op &op);
    [[noreturn]] void fail(const std::string &what) const;

    std::string path_;
    int fd_ = -1;
    bool readOnly_ = false;
    bool holdBack_ = false;
    std::vector<Op> pending_;
    std::uint64_t logicalSize_ = 0;  ///< with pending_; valid while pending_ is not empty
    std::uint64_t pendingBytes_ = 0;
};

/// The journal of one table: commits the held-back writes of its files.
class WriteJournal {
public:
    /// files: table, memo (may be null), then the index files, as numbered in entries.
    WriteJournal(const std::string &path, std::vector<std::shared_ptr<JournaledFile>> files);
    ~WriteJournal();
    WriteJournal(const WriteJournal &) = delete;
    WriteJournal &operator=(const WriteJournal &) = delete;

    /// Writes the held-back writes of every file as one entry, syncs it, applies it
    /// and marks it applied. Nothing to write: nothing happens. Call under the locks.
    void commit();
    /// Applies what a writer that died left behind: entries not marked applied, or with
    /// all, every entry (after a power cut the files may lack applied ones). A cut-short
    /// last entry is dropped. Returns whether a file was written. Call under the locks.
    bool recover(bool all);
    /// Whether the journal changed since this object last wrote or read it (another
    /// writer was there): recover(false) is then worth its reading.
    bool changedElsewhere();
    /// Sync point: forces every file to disk, then empties the journal. Under the locks.
    void checkpoint();
    /// Bytes in the journal.
    std::uint64_t size();
    /// Whether the journal was last written before the machine last started: only
    /// then may files lack entries marked applied (a power cut), and only then are
    /// they all written again (re-writing them otherwise could undo what another
    /// program wrote since).
    bool writtenBeforeBoot();

private:
    int openJournal();
    std::string path_;
    std::vector<std::shared_ptr<JournaledFile>> files_;
    int fd_ = -1;
    std::uint64_t knownSize_ = UINT64_MAX;
};

/// Takes a lock on file, trying again until wait has passed; false when it could not.
bool lockWithin(JournaledFile &file, std::uint64_t offset, std::uint64_t length,
                std::chrono::milliseconds wait);

}  // namespace lumbra::dbf
