/*
 * Holds rows in a list and computes the filter lazily: setFilter and addRow only mark it dirty,
 * and the next first() rebuilds visible_, the row numbers that pass. next and record walk
 * visible_, and record copies the row with the shared field index.
 */
#include "reports/memory_pipeline.h"

namespace lumbra::reports {

MemoryPipeline::MemoryPipeline(QString name, const QStringList &fields,
                               QList<QVector<QVariant>> rows)
    : DataPipeline(std::move(name)),
      fields_(std::make_shared<FieldIndex>(fields)),
      rows_(std::move(rows))
{
    // Each row is padded with nulls, or cut, to the field count.
    for (auto &r : rows_)
        r.resize(fields.size());
}

void MemoryPipeline::addRow(QVector<QVariant> values)
{
    values.resize(fields_->names().size());
    rows_.append(std::move(values));
    // The new row is checked against the filter at the next first().
    filterDirty_ = true;
}

void MemoryPipeline::addRow(const QVariantMap &values)
{
    QVector<QVariant> row(fields_->names().size());
    for (auto it = values.begin(); it != values.end(); ++it) {
        // Keys are matched without regard to case; unknown keys are dropped.
        const int i = fields_->indexOf(it.key());
        if (i >= 0)
            row[i] = it.value();
    }
    addRow(std::move(row));
}

void MemoryPipeline::setFilter(const QList<QPair<QString, QVariant>> &keys)
{
    filter_ = keys;
    filterDirty_ = true;
}

void MemoryPipeline::applyFilter()
{
    visible_.clear();
    QVector<int> cols;
    // A filter field missing from the pipeline gives -1, which rejects every row; an empty filter
    // keeps them all.
    for (const auto &k : filter_)
        cols.append(fields_->indexOf(k.first));
    for (int r = 0; r < rows_.size(); ++r) {
        bool ok = true;
        for (int k = 0; k < filter_.size() && ok; ++k)
            ok = cols[k] >= 0 && keysEqual(rows_[r][cols[k]], filter_[k].second);
        if (ok)
            visible_.append(r);
    }
    filterDirty_ = false;
}

bool MemoryPipeline::first()
{
    if (filterDirty_)
        applyFilter();
    pos_ = 0;
    return pos_ < visible_.size();
}

bool MemoryPipeline::next()
{
    // Stays at the end instead of moving past it.
    if (pos_ < visible_.size())
        ++pos_;
    return pos_ < visible_.size();
}

Record MemoryPipeline::record() const
{
    // Before first() pos_ is -1, so an empty Record comes back.
    if (pos_ < 0 || pos_ >= visible_.size())
        return {};
    return Record(fields_, rows_[visible_[pos_]]);
}

}  // namespace lumbra::reports
