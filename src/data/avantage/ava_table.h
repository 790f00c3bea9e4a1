#pragma once

#include "data/avantage/avantage_schema.h"

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <memory>
#include <ostream>

namespace lumbra::dbf {
class DbfTable;
}

namespace lumbra::avantage {

/// One AVANTAGE table of a company folder, opened with its index files and a
/// current order (tag), as the program uses it: navigation in the order, finding
/// records by key, ranges, a filter, reading and writing fields by name. Every
/// tag of every index file is kept in step with each write.
///
/// Each post is one crash-safe change: the record and its keys in every tag are
/// journalled beside the table (a small synced entry; inside a WriteGroup, one entry
/// and one sync for the posts made between the group's sync points) before the files
/// are written,
/// under the byte-range locks of the FoxPro family (header, record and index
/// locks), so that the accounting package and a second writer see whole changes.
/// The files themselves are forced to disk at sync points: sync(), closing, and a
/// journal grown large. Opening for writing finishes what a crash left behind.
///
/// Deleted records are hidden. Errors (missing file, damaged file, a value that
/// does not fit its field) throw UserError with a French message naming the file.
class AvaTable {
public:
    /// Opens `decl` in folder (file names matched without regard to case).
    static std::unique_ptr<AvaTable> open(const QString &folder, const TableDecl &decl,
                                          bool readOnly = false);
    /// Opens the declared table named `name`.
    static std::unique_ptr<AvaTable> open(const QString &folder, const QString &name,
                                          bool readOnly = false);
    ~AvaTable();
    AvaTable(const AvaTable &) = delete;
    AvaTable &operator=(const AvaTable &) = delete;

    QString fileName() const;

    /// Makes tag the current order; an empty name gives the physical order.
    void setOrder(const QString &tag);
    QString order() const;

    bool first();
    bool last();
    bool next();
    bool prior();
    bool eof() const;
    quint32 recno() const;
    /// Goes to a physical record number (any order).
    void goTo(quint32 recno);
    /// Records in the file, deleted ones included.
    quint32 recordCount() const;

    /// Finds the first record whose key, built from keyValues given for the leading
    /// fields of the current order's expression, equals them. Without a match the
    /// table is at its end and false is returned.
    bool findKey(const QVariantList &keyValues);
    /// Same, but stays on the next key in order when none equals.
    bool findNearest(const QVariantList &keyValues);
    /// Keeps navigation within the keys from low to high (leading fields).
    void setRange(const QVariantList &low, const QVariantList &high);
    void cancelRange();
    /// Skips the records for which expression is false ("RSOLDE <> 0").
    void setFilter(const QString &expression);
    void clearFilter();

    bool hasField(const QString &field) const;
    /// Text of a field, trailing blanks removed.
    QString text(const QString &field) const;
    double number(const QString &field) const;
    qint64 integer(const QString &field) const;
    bool flag(const QString &field) const;

    /// Starts a new record (every field at the table's empty value).
    void append();
    /// Starts changing the current record.
    void edit();
    /// Sets a field of the record being written: QString, double, int or bool. A text
    /// holding a line break or another control character is refused (UserError naming
    /// the field and the table, the record unchanged), except in a memo field.
    void setValue(const QString &field, const QVariant &value);
    /// Writes the record; the table then stands on it.
    void post();
    void cancel();
    /// Sync point: forces the table and its index files to disk. Operations call it
    /// at their documented steps; closing the table does it too.
    void sync();
    /// How long a write waits for a lock held by another program (default 5 s)
    /// before failing with "La table … est utilisée par un autre programme.".
    void setLockWait(int milliseconds);

    dbf::DbfTable &dbf();
    /// Records the orders have read so far (to skip deleted ones, filter, keep unique
    /// tags whole): a measure of work for tests and benchmarks.
    quint64 recordsReadThroughOrders() const;

private:
    struct Impl;
    explicit AvaTable(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

/// Checks a table of folder and every declared index file of it (records keyed once
/// in every tag, keys in order, sound pages, header count): prints the problems on
/// out in French; returns 0 when none, 1 when some, 2 when the table is unreadable.
int verifyTable(const QString &folder, const TableDecl &decl, std::ostream &out);
/// Builds the declared table's index files again from its records (declared tags,
/// the package's order), keeping damaged files aside; then checks as verifyTable.
int repairTable(const QString &folder, const TableDecl &decl, std::ostream &out);

/// The file in folder whose name equals name without regard to case; empty when none.
QString findFileNoCase(const QString &folder, const QString &name);

}  // namespace lumbra::avantage
