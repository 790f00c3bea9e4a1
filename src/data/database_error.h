#pragma once

#include "app/echoed.h"
#include "app/errors.h"

#include <QSqlError>

#include <exception>

namespace lumbra::data {

class Record;

/// What went wrong below the program, as far as the clerk can act on it.
enum class FailureKind {
    None,            ///< nothing the program recognises
    DiskFull,        ///< no space left (or quota reached)
    Busy,            ///< another program holds the database
    ReadOnly,        ///< the file or its medium cannot be written
    Damaged,         ///< the file is not a sound database
    Missing,         ///< a file or folder is not there
    AccessDenied,    ///< the system refuses access to the file
    DiskError,       ///< the disk or the network failed a read or a write
};

/// A failed statement, as the clerk reads it (UserError's French message), with the
/// kind of failure for the callers that can work around one (a copy that can wait).
class DatabaseFailure : public UserError {
public:
    DatabaseFailure(const QString &message, FailureKind kind) : UserError(message), kind_(kind) {}
    FailureKind kind() const noexcept { return kind_; }

private:
    FailureKind kind_;
};

/// The kind of a failed statement, from SQLite's result code (primary or extended).
FailureKind failureKind(const QSqlError &error);
/// The kind named by the technical (English) text of a library or of the system
/// ("database is locked", "No space left on device"…); None when it names none.
FailureKind failureKind(const QString &technicalText);

/// One French sentence for a kind: what happened, then what to do
/// ("Le disque est plein : libérez de l'espace…"). Empty for None.
QString failureAdvice(FailureKind kind);

/// The French message a clerk sees for a failed statement: a broken unique key
/// names its field and value ("Le code ABAT existe déjà."), a missing value names
/// its field, a full disk, a busy, read-only or damaged file says so and what to do;
/// anything else is a plain database error. The database's own text goes to the
/// log, never to the screen.
QString databaseErrorMessage(const QSqlError &error, const Record *record = nullptr);

/// Logs error and throws DatabaseFailure with databaseErrorMessage().
[[noreturn]] void throwDatabaseError(const QSqlError &error, const Record *record = nullptr);

/// Logs error (with what the program was doing) and throws DatabaseFailure with the
/// French message, prefixed by lead when given ("Les modifications n'ont pas été
/// enregistrées.").
[[noreturn]] void throwDatabaseError(const QSqlError &error, const QString &lead);

/// A message on its way to the clerk, kept French: technical English that a library
/// or the system slipped into it (after a " : " or in parentheses) is logged and
/// replaced by the advice of its kind; French text is returned as it is.
QString frenchFailureText(const QString &message);

/// The French text of any exception that reaches the clerk: a UserError's message
/// (through frenchFailureText), another exception's text translated the same way,
/// or a plain French "internal error" line, the original text going to the log.
QString userMessage(const std::exception &error);

}  // namespace lumbra::data
