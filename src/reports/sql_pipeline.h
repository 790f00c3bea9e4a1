#pragma once

#include "reports/data_pipeline.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace lumbra::reports {

/// Rows of an SQL statement on a connection, read forward only so that a long report
/// does not hold its rows in memory.
///
/// Placeholders ":NAME" in the statement are bound from the values given at construction
/// and, when the pipeline is filtered as a sub-detail, from the filter's fields: a
/// statement written "… WHERE EPNUM = :EPNUM" is run again for each master row with
/// the key bound. Filter fields without a placeholder are applied to the rows read.
class SqlPipeline : public DataPipeline {
public:
    SqlPipeline(QString name, const QSqlDatabase &db, QString sql, QVariantMap bindings = {});
    /// A statement with "?" placeholders bound to values, in order (not filtered by
    /// placeholders: a sub-detail filter is applied to the rows read).
    SqlPipeline(QString name, const QSqlDatabase &db, QString sql, QVariantList values);

    /// "SELECT * FROM table [ORDER BY …]" with the identifiers checked and quoted.
    /// Throws UserError when a name is not a plain identifier.
    static std::shared_ptr<SqlPipeline> forTable(QString name, const QSqlDatabase &db,
                                                 const QString &table,
                                                 const QStringList &orderBy = {});

    /// The ":NAME" placeholders of a statement, outside quoted text, in order.
    static QStringList placeholders(const QString &sql);

    const QString &sql() const { return sql_; }

    /// Throws UserError with the database's message when the statement fails.
    bool first() override;
    bool next() override;
    Record record() const override;
    void setFilter(const QList<QPair<QString, QVariant>> &keys) override;

private:
    bool readRow();
    bool matchesFilter() const;

    QSqlDatabase db_;
    QString sql_;
    QStringList placeholders_;
    QVariantMap bindings_;
    QVariantList positional_;
    QList<QPair<QString, QVariant>> filter_;
    std::optional<QSqlQuery> query_;
    std::shared_ptr<const FieldIndex> fields_;
    QVector<int> filterColumns_;
    Record current_;
};

}  // namespace lumbra::reports
