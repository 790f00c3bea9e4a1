#include "data/record.h"

#include "data/schema.h"

namespace lumbra::data {

int Record::indexOf(const QString &column) const
{
    // Loading and posting a wide row look up every column: the length, compared
    // first, spares the case-folding comparison for nearly all of them (names equal
    // without case have the same length, folding being per character).
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].column.size() == column.size()
            && entries_[i].column.compare(column, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

QVariant Record::value(const QString &column) const
{
    const int i = indexOf(column);
    if (i >= 0)
        return entries_[i].value;
    // Not set yet is normal for a new row; not declared is a misspelt name.
    if (declaration_ && !declaration_->column(column)) {
        throw UnknownColumn(QStringLiteral("Le champ %1 n'existe pas dans la table %2.")
                                .arg(column, table_)
                                .toStdString());
    }
    return {};
}

void Record::setValue(const QString &column, const QVariant &value)
{
    const int i = indexOf(column);
    if (i < 0)
        entries_.push_back({column, value, QVariant(), false});
    else
        entries_[i].value = value;
}

void Record::remove(const QString &column)
{
    const int i = indexOf(column);
    if (i >= 0)
        entries_.erase(entries_.begin() + i);
}

QVariant Record::oldValue(const QString &column) const
{
    const int i = indexOf(column);
    return (i < 0 || !entries_[i].hasOld) ? QVariant() : entries_[i].old;
}

bool Record::changed(const QString &column) const
{
    const int i = indexOf(column);
    if (i < 0)
        return false;
    const Entry &e = entries_[i];
    return !e.hasOld || e.old != e.value;
}

void Record::markSaved()
{
    for (Entry &e : entries_) {
        e.old = e.value;
        e.hasOld = true;
    }
}

QStringList Record::columns() const
{
    QStringList out;
    for (const Entry &e : entries_)
        out << e.column;
    return out;
}

}  // namespace lumbra::data
