#include "data/operation_lock.h"

#include "app/errors.h"
#include "app/text.h"
#include "data/transaction.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>

namespace lumbra::data {

namespace {

struct Held {
    int fd = -1;
    int depth = 0;
};

std::mutex registryMutex;
std::map<QString, Held> registry;  // by lock file, the locks this process holds

/// The lock file of db's installation; empty for a database with no file.
QString lockFileOf(const QSqlDatabase &db)
{
    const QString name = db.databaseName();
    if (name.isEmpty() || name == u(":memory:") || name.startsWith(u("file:")))
        return {};
    return QFileInfo(name).absoluteFilePath() + u(".lock");
}

int openLockFile(const QString &path)
{
    return ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
}

struct flock wholeFile(short type)
{
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    fl.l_pid = 0;  // required for open-file-description locks
    return fl;
}

QString readName(int fd)
{
    char buffer[512];
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, 0);
    return n > 0 ? QString::fromUtf8(buffer, n).trimmed() : QString();
}

}  // namespace

OperationLock::OperationLock(QSqlDatabase db, const QString &operation)
    : key_(lockFileOf(db))
{
    if (key_.isEmpty())
        return;
    std::lock_guard guard(registryMutex);
    auto it = registry.find(key_);
    if (it != registry.end()) {
        ++it->second.depth;
        return;
    }
    int fd = -1;
    for (;;) {
        fd = openLockFile(key_);
        if (fd < 0) {
            // Read-only media: nobody can write this installation, so there is
            // nothing to keep apart; the operation meets the read-only refusal itself.
            if (errno == EROFS || errno == EACCES) {
                key_.clear();
                return;
            }
            throw UserError(u("Impossible de créer le fichier de verrou de l'installation (%1). "
                              "Vérifiez les droits sur le dossier de la paie.")
                                .arg(key_));
        }
        struct flock fl = wholeFile(F_WRLCK);
        if (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
            const QString running = readName(fd);
            ::close(fd);
            throw UserError(busyMessage(running));
        }
        // The holder before us removes the file as it ends: a lock taken on the
        // removed file keeps nobody out, so take it again on the one now there.
        struct stat held {};
        struct stat named {};
        if (::fstat(fd, &held) == 0 && ::stat(QFile::encodeName(key_).constData(), &named) == 0
            && held.st_ino == named.st_ino && held.st_dev == named.st_dev)
            break;
        ::close(fd);
    }
    const QByteArray name = operation.toUtf8();
    // The name is only for the message: a failed write leaves the lock sound.
    if (::ftruncate(fd, 0) == 0) {
        const ssize_t written = ::pwrite(fd, name.constData(), name.size(), 0);
        (void)written;
    }
    registry[key_] = Held{fd, 1};
}

OperationLock::~OperationLock()
{
    if (key_.isEmpty())
        return;
    std::lock_guard guard(registryMutex);
    auto it = registry.find(key_);
    if (it == registry.end() || --it->second.depth > 0)
        return;
    // Removed while still held, so that no one can lock the file being dropped
    // unnoticed (see the constructor); closing the description releases the lock.
    ::unlink(QFile::encodeName(it->first).constData());
    ::close(it->second.fd);
    registry.erase(it);
}

std::optional<QString> OperationLock::heldElsewhere(QSqlDatabase db)
{
    const QString path = lockFileOf(db);
    if (path.isEmpty())
        return std::nullopt;
    {
        std::lock_guard guard(registryMutex);
        if (registry.count(path))
            return std::nullopt;
    }
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;  // never locked on this installation
    // Asking, not taking: a probe must never make a starting operation fail.
    struct flock fl = wholeFile(F_WRLCK);
    std::optional<QString> running;
    if (::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK)
        running = readName(fd);
    ::close(fd);
    return running;
}

std::optional<QString> OperationLock::heldElsewhereInTransaction(QSqlDatabase db)
{
    const quint64 serial = Transaction::serial(db);
    if (serial == 0)
        return heldElsewhere(db);
    struct Answer {
        quint64 serial = 0;
        std::optional<QString> running;
    };
    static std::map<QString, Answer> answers;  // by connection; one thread writes the pay
    Answer &answer = answers[db.connectionName()];
    if (answer.serial != serial)
        answer = Answer{serial, heldElsewhere(db)};
    return answer.running;
}

QString OperationLock::busyMessage(const QString &running)
{
    const QString what = running.isEmpty() ? QString() : u(" : « %1 »").arg(running);
    return u("Une autre opération est en cours sur cette installation%1. "
             "Réessayez quand elle sera terminée.")
        .arg(what);
}

namespace operation {
QString payTransfer() { return u("Transfert de la paie dans AVANTAGE"); }
QString periodStart() { return u("Début d'une nouvelle période de paie"); }
QString yearClosing() { return u("Fermeture de l'année"); }
QString cumulativeReversal() { return u("Renversement des cumulatifs d'une période"); }
QString cumulativeRebuild() { return u("Reconstruction des cumulatifs"); }
QString cumulativeMerge() { return u("Fusion des cumulatifs"); }
QString depositValidation() { return u("Validation d'un dépôt"); }
QString masterDataSync() { return u("Synchronisation avec AVANTAGE"); }
}  // namespace operation

}  // namespace lumbra::data
