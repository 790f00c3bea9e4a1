#pragma once

#include <QString>

#include <memory>
#include <string>

namespace lumbra::avantage {

/// Groups the AVANTAGE writes of one operation (RAII): while a group lives on this
/// thread, the tables' posts share the group's sync points instead of syncing the
/// journal at every record, and the outermost group makes the writes durable when
/// it ends. A group opened inside another joins it. Operations that write several
/// AVANTAGE records (transfer, payables, repayment, synchronisations, deposit
/// validation) open one at their start.
///
/// How a grouped post stays crash-safe:
/// - Write-ahead. A post in a group does not touch the files: its writes wait in
///   memory (the table reads through them) under the table's write locks, which the
///   table keeps from its first grouped post until the group flushes it. A flush
///   writes everything that waits as one journal entry, syncs it once, then applies
///   it to the files. So after a power cut no file holds a byte whose journal entry
///   was not on disk, and a table is never torn; after a kill -9 the files hold what
///   the last flush applied, whole changes only.
/// - Nothing recorded as done depends on writes not yet durable. The pay database
///   records steps as done (rows marked transferred, the supplier-totals journal)
///   right after AVANTAGE posts, and any statement may commit. While a group is open,
///   every commit of an SQLite connection that was open when the group began first
///   flushes the group (a commit hook); a flush that fails turns the commit into a
///   rollback. An operation therefore syncs once per table written between two pay
///   database commits: grouping its pay database work into one transaction per
///   phase brings that down to once per table per phase.
/// - AvaTable::sync() (the operations' sync points) flushes the whole group, then
///   forces that table's files to disk. Closing a table flushes what it left
///   waiting; a failure there is reported when the group ends.
/// - Another table object of this process on the same file (a counter read again
///   through a second object) first flushes the waiting writes, so that it reads
///   them and does not wait on this process's own locks.
/// While writes wait, the accounting package and other writers see the files as of
/// the last flush and wait for the locks, as they wait for any writer.
class WriteGroup {
public:
    WriteGroup();
    /// Ends the group; the outermost flushes every waiting write. Throws UserError when
    /// that fails (or a closed table's flush failed), unless an exception is already
    /// unwinding the operation.
    ~WriteGroup() noexcept(false);
    WriteGroup(const WriteGroup &) = delete;
    WriteGroup &operator=(const WriteGroup &) = delete;

    /// Whether a group is open on this thread.
    static bool active();
    /// Makes every write waiting in the open group durable now (one journal sync per
    /// table written since the last flush). Throws UserError when it cannot.
    static void flush();
};

namespace detail {

/// A table's writes waiting in the open group (implemented by AvaTable).
class GroupMember {
public:
    virtual ~GroupMember() = default;
    /// Writes what waits as one journal entry, syncs it, applies it, releases the
    /// table's locks. Nothing waiting: nothing happens.
    virtual void flush() = 0;
    virtual bool waiting() const = 0;
    /// The table file, canonical: two objects on one file give the same text.
    virtual const std::string &file() const = 0;
};

/// Adds member to the open group (once; it flushes at the group's sync points).
void joinGroup(const std::shared_ptr<GroupMember> &member);
/// Flushes the members of the open group that write file, except self.
void flushOthersOf(const std::string &file, const GroupMember *self);
/// Whether the open group has a member with writes waiting (cheap).
bool groupHasWaiting();
/// Keeps the French message of a flush that failed where nothing could throw (a table
/// closing), for the group's end.
void noteLostWrites(const QString &message);

}  // namespace detail

}  // namespace lumbra::avantage
