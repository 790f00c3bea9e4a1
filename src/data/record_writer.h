#pragma once

#include "data/record.h"
#include "data/record_rules.h"

#include <QSqlDatabase>
#include <QVariantMap>

#include <any>
#include <utility>

namespace lumbra::db {
struct SchemaDef;
}

namespace lumbra::data {

/// The write path of the pay database. Screens, imports and batch operations all
/// create, change and delete rows through it, so that the record rules of each
/// table fire whoever writes (see record_rules.h for the order of events).
///
/// Values are stored as the schema declares them: currency rounded to 4 decimals,
/// yes/no as 0/1, date/time as ISO text; a text longer than its column's width is
/// refused with a French message rather than cut.
class RecordWriter {
public:
    RecordWriter(QSqlDatabase db, Interaction &interaction,
                 const RecordRules &rules = RecordRules::global(),
                 const db::SchemaDef *schema = nullptr);

    QSqlDatabase database() const { return db_; }
    /// Points the writer at another connection (the data module's re-creation).
    void setDatabase(QSqlDatabase db) { db_ = db; }
    Interaction &interaction() const { return *interaction_; }
    /// Changes who answers the rules' questions (the writer stays the same object).
    void setInteraction(Interaction &interaction) { interaction_ = &interaction; }

    /// Import mode: while on, the rules skip their prompts and defaults (an import
    /// writing rows). Off for a new writer.
    void setImportMode(bool on) { importMode_ = on; }
    bool importMode() const { return importMode_; }

    /// What the rules know of the open company beyond its database (RuleContext::company):
    /// given by whoever opens the company, kept for the writer's life.
    void setCompanyContext(std::any context) { company_ = std::move(context); }
    const std::any &companyContext() const { return company_; }

    /// Starts a new row of table: fires BeforeInsert, NewRecord (defaults), AfterInsert.
    /// known holds what the inserting operation already knows of the row (the master
    /// it belongs to ...); the rules see those values and may build on them.
    Record newRecord(const QString &table, const QVariantMap &known = {});
    /// Reads a stored row by rowid; throws UserError when it no longer exists.
    Record load(const QString &table, qint64 rowId);
    /// Starts editing a stored row: fires BeforeEdit.
    void edit(Record &record);
    /// Writes the row: BeforePost, INSERT (new) or UPDATE of the changed columns,
    /// AfterPost, all in one transaction. The record then holds its rowid. A row
    /// whose key (a unique index of the schema) has an empty column is refused
    /// with MissingValue.
    void post(Record &record);
    /// Deletes the stored row: BeforeDelete, DELETE, AfterDelete in one transaction.
    void remove(Record &record);

private:
    RuleContext context();
    void postInTransaction(Record &record);
    /// Runs a write of record through the statement cache.
    void run(const QString &sql, const QVariantList &values, const Record &record);
    /// Inserts record; the rowid the database gave it.
    qint64 insert(const Record &record);
    void requireKeys(const Record &record) const;
    QVariant storedValue(const QString &table, const QString &column, const QVariant &value) const;

    QSqlDatabase db_;
    Interaction *interaction_;
    const RecordRules &rules_;
    const db::SchemaDef *schema_;
    bool importMode_ = false;
    std::any company_;
};

/// A row refused because a column of one of its table's keys is empty. Screens name
/// the box showing field; the message names the field itself.
class MissingValue : public RuleRefusal {
public:
    explicit MissingValue(const QString &field)
        : RuleRefusal(QStringLiteral("Le champ %1 doit être rempli.").arg(field)), field_(field) {}
    const QString &field() const { return field_; }

private:
    QString field_;
};

/// An Interaction that asks nothing: questions answer No, messages are dropped.
/// For batch work where no one is there to answer.
class SilentInteraction : public Interaction {
public:
    bool ask(const QString &) override { return false; }
    void inform(const QString &) override {}
};

}  // namespace lumbra::data
