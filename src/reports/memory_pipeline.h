#pragma once

#include "reports/data_pipeline.h"

#include <QVariantMap>

namespace lumbra::reports {

/// Rows held in memory, given by the caller (work tables built in code, tests).
class MemoryPipeline : public DataPipeline {
public:
    MemoryPipeline(QString name, const QStringList &fields, QList<QVector<QVariant>> rows = {});

    /// Appends a row; its values follow the field order given to the constructor.
    void addRow(QVector<QVariant> values);
    /// Appends a row from a map of field → value (missing fields stay null).
    void addRow(const QVariantMap &values);
    int rowCount() const { return static_cast<int>(rows_.size()); }

    bool first() override;
    bool next() override;
    Record record() const override;
    void setFilter(const QList<QPair<QString, QVariant>> &keys) override;

private:
    void applyFilter();

    std::shared_ptr<const FieldIndex> fields_;
    QList<QVector<QVariant>> rows_;
    QList<QPair<QString, QVariant>> filter_;
    QVector<int> visible_;  ///< row numbers passing the filter
    bool filterDirty_ = true;
    int pos_ = -1;
};

}  // namespace lumbra::reports
