#pragma once

// The installation-wide operation lock: the operations that change the pay and the
// accounting together (transfer, period start, year closing, cumulatives, deposit
// validation, synchronisations) run one at a time across every process using the
// same pay database.
//
// An open-file-description lock on a file beside the pay database: the system
// drops it when its holder dies, even by kill -9, so no stale lock is ever left.
// The file holds the name of the running operation for the refusal message.
// Everything about the mechanism stays in this class so that a server-side lock
// can replace it.

#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace lumbra::data {

class OperationLock {
public:
    /// Takes the lock of db's installation for the operation named `operation`
    /// (French, shown to whoever is refused). Throws UserError at once when another
    /// process holds it. Nested locks in one process join the outermost one.
    OperationLock(QSqlDatabase db, const QString &operation);
    ~OperationLock();
    OperationLock(const OperationLock &) = delete;
    OperationLock &operator=(const OperationLock &) = delete;

    /// The operation another process runs on db's installation, if any; nothing
    /// when the lock is free or held by this process. Takes no lock itself.
    static std::optional<QString> heldElsewhere(QSqlDatabase db);

    /// heldElsewhere, asked once per transaction open on db (data::Transaction) and
    /// the answer kept until it ends, so that a batch writing thousands of rows probes
    /// the lock file once; outside a transaction, asked each time. A batch asks
    /// heldElsewhere again before it commits.
    static std::optional<QString> heldElsewhereInTransaction(QSqlDatabase db);

    /// The refusal shown to an operation started while `running` runs.
    static QString busyMessage(const QString &running);

private:
    QString key_;
};

/// The names of the operations that take the lock.
namespace operation {
QString payTransfer();
QString periodStart();
QString yearClosing();
QString cumulativeReversal();
QString cumulativeRebuild();
QString cumulativeMerge();
QString depositValidation();
QString masterDataSync();
}  // namespace operation

}  // namespace lumbra::data
