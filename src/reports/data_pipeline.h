#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <memory>

namespace lumbra::reports {

/// Column names of a row set, looked up without regard to case (the databases mix
/// "EPNUM", "Epnum" and "epnum" for the same column).
class FieldIndex {
public:
    explicit FieldIndex(const QStringList &names);
    const QStringList &names() const { return names_; }
    /// Position of the column, -1 when absent.
    int indexOf(const QString &name) const { return index_.value(name.toLower(), -1); }

private:
    QStringList names_;
    QHash<QString, int> index_;
};

/// A copy of one row, kept after its pipeline moves on (group footers print the
/// values of the last row of the group).
class Record {
public:
    Record() = default;
    Record(std::shared_ptr<const FieldIndex> fields, QVector<QVariant> values)
        : fields_(std::move(fields)), values_(std::move(values)) {}

    bool isEmpty() const { return !fields_; }
    bool has(const QString &name) const { return fields_ && fields_->indexOf(name) >= 0; }
    /// The column's value; a null QVariant when the row or the column is absent.
    QVariant value(const QString &name) const;
    const QVector<QVariant> &values() const { return values_; }
    std::shared_ptr<const FieldIndex> fields() const { return fields_; }

private:
    std::shared_ptr<const FieldIndex> fields_;
    QVector<QVariant> values_;
};

/// Equality of two key values as the links between pipelines compare them: as text,
/// trailing blanks ignored (fixed-width DBF keys meet database keys).
bool keysEqual(const QVariant &a, const QVariant &b);

/// A named row source a report iterates, in the order the source gives.
class DataPipeline {
public:
    explicit DataPipeline(QString name) : name_(std::move(name)) {}
    virtual ~DataPipeline() = default;
    DataPipeline(const DataPipeline &) = delete;
    DataPipeline &operator=(const DataPipeline &) = delete;

    const QString &name() const { return name_; }

    /// Goes to the first row (reading the source again); false when there is none.
    virtual bool first() = 0;
    /// Goes to the next row; false past the last.
    virtual bool next() = 0;
    /// The current row.
    virtual Record record() const = 0;
    /// Keeps only the rows whose fields equal the values (each pair: field, value);
    /// an empty list shows every row again. Takes effect at the next first().
    virtual void setFilter(const QList<QPair<QString, QVariant>> &keys) = 0;

private:
    QString name_;
};

using PipelinePtr = std::shared_ptr<DataPipeline>;

}  // namespace lumbra::reports
