#pragma once

#include <QSqlDatabase>

namespace lumbra::data {

/// A database transaction, rolled back unless committed (RAII). Nested scopes on
/// the same connection join the outermost one, so an operation made of other
/// operations stays one transaction.
class Transaction {
public:
    /// Begins a transaction on db; throws UserError when it cannot.
    explicit Transaction(QSqlDatabase db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    /// Commits (the outermost scope only); throws UserError on failure.
    void commit();

    /// Whether a transaction scope is open on db's connection.
    static bool isOpen(const QSqlDatabase &db);

    /// The number of the outermost transaction open on db's connection, unique in the
    /// process; 0 when none is open. What is read once per transaction keys on it.
    static quint64 serial(const QSqlDatabase &db);

private:
    QSqlDatabase db_;
    bool outermost_ = false;
    bool done_ = false;
};

}  // namespace lumbra::data
