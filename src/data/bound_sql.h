#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

namespace lumbra::data {

class Record;

/// An SQL text with "?" marks and the values bound to them, in order. Every
/// query handed to a screen, a report or an operation is one of these, so no
/// value is ever spliced into the text.
struct BoundSql {
    QString sql;
    QVariantList values;

    /// Prepares and runs the statement on db, values bound in order; throws
    /// UserError (French) with the database's message when it fails.
    QSqlQuery run(QSqlDatabase db) const;
};

/// Runs one statement with its values bound; throws UserError on failure.
/// Returns the number of rows changed. Goes through the statement cache.
int execBound(QSqlDatabase db, const QString &sql, const QVariantList &values = {});

/// One run of a statement through its connection's cache of prepared statements.
/// While a transaction (data::Transaction) is open on the connection, as it is for a
/// whole batch, a statement text is parsed once and reused for every row instead of
/// being parsed again each time; the cache is dropped when the outermost transaction
/// ends, so no statement outlives the batch or holds the connection. Outside a
/// transaction it is a plain prepared statement. Read the rows while the object
/// lives: it hands the statement back when it goes. Two runs of the same text may be
/// open at once (each gets its own statement).
class CachedStatement {
public:
    /// Prepares (or takes from the cache) and runs sql with values bound in order;
    /// throws UserError (French) when it fails, naming record's field when the
    /// failure is about one (a write of that record).
    CachedStatement(QSqlDatabase db, const QString &sql, const QVariantList &values = {},
                    const Record *record = nullptr);
    ~CachedStatement();
    CachedStatement(const CachedStatement &) = delete;
    CachedStatement &operator=(const CachedStatement &) = delete;

    bool next() { return query_.next(); }
    QVariant value(int index) const { return query_.value(index); }
    QSqlQuery &query() { return query_; }

private:
    QSqlDatabase db_;
    QString sql_;
    QSqlQuery query_;
    quint64 generation_ = 0;
};

/// The first value of the first row of sql, through the statement cache; invalid
/// when there is no row.
QVariant cachedFirstValue(QSqlDatabase db, const QString &sql, const QVariantList &values = {});

/// Drops the statements cached for db (its outermost transaction ended).
void releaseCachedStatements(const QSqlDatabase &db);

}  // namespace lumbra::data
