#include "data/avantage/write_group.h"

#include "app/errors.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QStringList>
#include <QVariant>

#include <sqlite3.h>

#include <exception>
#include <vector>

namespace lumbra::avantage {

namespace {

/// The commit hook installed on one SQLite connection (the program installs no other).
struct Hook {
    QString connection;
    sqlite3 *handle = nullptr;
};

struct GroupState {
    int depth = 0;
    std::vector<std::weak_ptr<detail::GroupMember>> members;
    std::vector<Hook> hooks;
    QString lost;           // a flush that failed where nothing could throw
};

thread_local GroupState state;

sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.data());
}

// Runs inside SQLite's commit: the AVANTAGE writes the pay database may now record as
// done become durable first. Non-zero turns the commit into a rollback.
int beforeCommit(void *)
{
    try {
        WriteGroup::flush();
    } catch (const std::exception &e) {
        if (state.lost.isEmpty())
            state.lost = QString::fromUtf8(e.what());
        return 1;
    }
    return 0;
}

void installHooks()
{
    const QStringList names = QSqlDatabase::connectionNames();
    for (const QString &name : names) {
        sqlite3 *raw = sqliteHandle(QSqlDatabase::database(name, false));
        if (!raw)
            continue;
        state.hooks.push_back({name, raw});
        sqlite3_commit_hook(raw, beforeCommit, nullptr);
    }
}

void removeHooks()
{
    for (const Hook &hook : state.hooks) {
        // Only a connection still open on the same handle: a closed one's handle is gone.
        if (!QSqlDatabase::contains(hook.connection))
            continue;
        if (sqliteHandle(QSqlDatabase::database(hook.connection, false)) == hook.handle)
            sqlite3_commit_hook(hook.handle, nullptr, nullptr);
    }
    state.hooks.clear();
}

}  // namespace

WriteGroup::WriteGroup()
{
    if (state.depth++ == 0) {
        state.lost.clear();
        installHooks();
    }
}

WriteGroup::~WriteGroup() noexcept(false)
{
    if (--state.depth > 0)
        return;
    const bool unwinding = std::uncaught_exceptions() > 0;
    QString failure;
    try {
        flush();
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    removeHooks();
    state.members.clear();
    if (failure.isEmpty())
        failure = state.lost;
    state.lost.clear();
    if (!failure.isEmpty() && !unwinding)
        throw UserError(failure);
}

bool WriteGroup::active()
{
    return state.depth > 0;
}

void WriteGroup::flush()
{
    std::exception_ptr first;
    // A flush may not add members, but take the list as it stands to be safe.
    const auto members = state.members;
    for (const auto &weak : members) {
        const auto member = weak.lock();
        if (!member || !member->waiting())
            continue;
        try {
            member->flush();
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    }
    std::erase_if(state.members, [](const auto &weak) { return weak.expired(); });
    if (first)
        std::rethrow_exception(first);
}

namespace detail {

void joinGroup(const std::shared_ptr<GroupMember> &member)
{
    for (const auto &weak : state.members)
        if (weak.lock() == member)
            return;
    state.members.push_back(member);
}

void flushOthersOf(const std::string &file, const GroupMember *self)
{
    for (const auto &weak : state.members) {
        const auto member = weak.lock();
        if (member && member.get() != self && member->waiting() && member->file() == file)
            member->flush();
    }
}

bool groupHasWaiting()
{
    return !state.members.empty();
}

void noteLostWrites(const QString &message)
{
    if (state.depth > 0 && state.lost.isEmpty())
        state.lost = message;
}

}  // namespace detail

}  // namespace lumbra::avantage
