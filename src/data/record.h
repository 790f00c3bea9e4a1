#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <stdexcept>
#include <vector>

namespace lumbra::db {
struct TableDef;
}

namespace lumbra::data {

/// A column name that a row cannot hold (misspelt): a programming fault, thrown so
/// that it shows at once rather than read back as null.
class UnknownColumn : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

/// One row of a pay-database table as the write path carries it: the values set,
/// by column name without regard to case, in the order they were set, and the
/// values the row held when it was loaded (for rules that compare old and new).
class Record {
public:
    Record() = default;
    explicit Record(const QString &table) : table_(table) {}

    const QString &table() const { return table_; }
    /// The table's declaration, when known: value() then refuses names it lacks.
    /// The writer and the record sets give it to the records they make.
    void setDeclaration(const db::TableDef *declaration) { declaration_ = declaration; }

    /// SQLite rowid of a stored row; 0 for a row not yet inserted.
    qint64 rowId() const { return rowId_; }
    void setRowId(qint64 id) { rowId_ = id; }
    bool isNew() const { return rowId_ == 0; }

    bool contains(const QString &column) const { return indexOf(column) >= 0; }
    /// Current value; an invalid QVariant when the column was never set. Throws
    /// UnknownColumn for a column the table's declaration does not have.
    QVariant value(const QString &column) const;
    QString text(const QString &column) const { return value(column).toString(); }
    double number(const QString &column) const { return value(column).toDouble(); }
    bool flag(const QString &column) const { return value(column).toBool(); }
    void setValue(const QString &column, const QVariant &value);
    void remove(const QString &column);

    /// Value when the row was loaded; invalid for a new row.
    QVariant oldValue(const QString &column) const;
    /// Whether the column's value differs from the loaded one.
    bool changed(const QString &column) const;
    /// Takes the current values as the loaded ones (after a post).
    void markSaved();

    /// Column names in the order they were set (spelled as first set).
    QStringList columns() const;

private:
    struct Entry {
        QString column;
        QVariant value;
        QVariant old;
        bool hasOld = false;
    };
    int indexOf(const QString &column) const;

    QString table_;
    const db::TableDef *declaration_ = nullptr;
    qint64 rowId_ = 0;
    std::vector<Entry> entries_;
};

}  // namespace lumbra::data
