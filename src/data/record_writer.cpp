/*
 * Creates, reads, updates and deletes rows of the pay database while firing each table's record
 * rules around every step. Callers start a row with newRecord or fetch one with load, optionally
 * call edit, then post or remove it. post and remove each run inside a Transaction, with the
 * Before rules fired first and the After rules fired last. Every value written passes through
 * storedValue, which reshapes it to the column type declared in the schema. Column and table names
 * come from sqlName, and values are always bound.
 */
#include "data/record_writer.h"

#include "app/errors.h"
#include "app/formats.h"
#include "app/money.h"
#include "data/bound_sql.h"
#include "data/database_error.h"
#include "data/schema.h"
#include "data/sql_dialect.h"
#include "data/transaction.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace lumbra::data {

// A null schema falls back to the pay schema, so schema_ is never null afterwards.
RecordWriter::RecordWriter(QSqlDatabase db, Interaction &interaction, const RecordRules &rules,
                           const db::SchemaDef *schema)
    : db_(db), interaction_(&interaction), rules_(rules), schema_(schema ? schema : &db::paySchema())
{
}

// Built anew on each call, so the rules see the current connection, interaction, import mode and
// company context.
RuleContext RecordWriter::context()
{
    return RuleContext{db_, *this, *interaction_, importMode_, company_};
}

QVariant RecordWriter::storedValue(const QString &table, const QString &column,
                                   const QVariant &value) const
{
    const db::TableDef *t = schema_->table(table);
    const db::ColumnDef *c = t ? t->column(column) : nullptr;
    // An undeclared table or column, a null value or an invalid value is bound unchanged.
    if (!c || value.isNull() || !value.isValid())
        return value;
    switch (c->type) {
    case db::ColumnType::Currency:
        return money::currencyColumn(value.toDouble());
    case db::ColumnType::YesNo:
        return value.toBool() ? 1 : 0;
    case db::ColumnType::DateTime:
        if (value.typeId() == QMetaType::QDateTime)
            return fmt::isoDateTime(value.toDateTime());
        if (value.typeId() == QMetaType::QDate)
            return fmt::isoDateTime(QDateTime(value.toDate(), QTime(0, 0)));
        return value;
    case db::ColumnType::Text:
        // For example, with a width of 6, the 7-character value "ABCDEFG" is refused here instead
        // of being truncated.
        if (c->width > 0 && value.toString().size() > c->width) {
            throw UserError(QStringLiteral("La valeur « %1 » est trop longue pour le champ %2 "
                                           "(%3 caractères au plus).")
                                .arg(value.toString(), c->name)
                                .arg(c->width));
        }
        // Non-string values are bound as text, so 12 is stored as "12".
        return value.toString();
    default:
        return value;
    }
}

Record RecordWriter::newRecord(const QString &table, const QVariantMap &known)
{
    Record record(table);
    record.setDeclaration(schema_->table(table));
    // The known values are set before any rule fires, so the default rules can build on them.
    // Nothing is written to the database here.
    for (auto it = known.cbegin(); it != known.cend(); ++it)
        record.setValue(it.key(), it.value());
    RuleContext ctx = context();
    rules_.fire(table, RecordEvent::BeforeInsert, ctx, record);
    rules_.fire(table, RecordEvent::NewRecord, ctx, record);
    rules_.fire(table, RecordEvent::AfterInsert, ctx, record);
    return record;
}

Record RecordWriter::load(const QString &table, qint64 rowId)
{
    const db::Engine engine = db::engineOf(db_);
    // The declared columns by name; a table the schema does not declare is read as it
    // stands.
    QStringList names;
    // Listing the declared columns keeps the reserved row key out of the column list. An
    // undeclared table falls back to "*".
    if (const db::TableDef *t = schema_->table(table)) {
        for (const db::ColumnDef &c : t->columns)
            names << db::sqlName(c.name, engine);
    }
    CachedStatement statement(
        db_, QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid = ?")
                 .arg(names.isEmpty() ? QStringLiteral("*") : names.join(QStringLiteral(", ")),
                      db::sqlName(table, engine)),
        {rowId});
    QSqlQuery &q = statement.query();
    if (!q.next())
        throw UserError(QStringLiteral("L'enregistrement n'existe plus dans la table %1.").arg(table));
    Record record(table);
    record.setDeclaration(schema_->table(table));
    const QSqlRecord rec = q.record();
    // Index 0 is the selected rowid, so the loop starts at 1.
    for (int i = 1; i < rec.count(); ++i) {
        // PostgreSQL's "*" holds the row key again, as its last column.
        if (rec.fieldName(i).compare(QLatin1String(db::kRowKey), Qt::CaseInsensitive) == 0)
            continue;
        record.setValue(rec.fieldName(i), q.value(i));
    }
    record.setRowId(q.value(0).toLongLong());
    // markSaved follows the load, so the values just read do not count as changes when the record
    // is posted.
    record.markSaved();
    return record;
}

void RecordWriter::edit(Record &record)
{
    RuleContext ctx = context();
    rules_.fire(record.table(), RecordEvent::BeforeEdit, ctx, record);
}

void RecordWriter::post(Record &record)
{
    const bool wasNew = record.isNew();
    try {
        postInTransaction(record);
    } catch (...) {
        // The insert was rolled back: the record is still a new one.
        if (wasNew)
            record.setRowId(0);
        throw;
    }
}

void RecordWriter::requireKeys(const Record &record) const
{
    const db::TableDef *t = schema_->table(record.table());
    if (!t)
        return;
    // Only unique indexes count as keys. A new row must fill every key column. A stored row is
    // checked only on the key columns it changed. A value made only of blanks counts as empty.
    for (const db::IndexDef &ix : t->indexes) {
        if (!ix.unique)
            continue;
        for (const QString &column : ix.columns) {
            // A stored row not touching its key keeps what it has.
            if (!record.isNew() && !record.changed(column))
                continue;
            if (record.value(column).toString().trimmed().isEmpty())
                throw MissingValue(t->column(column) ? t->column(column)->name : column);
        }
    }
}

void RecordWriter::run(const QString &sql, const QVariantList &values, const Record &record)
{
    CachedStatement statement(db_, sql, values, &record);
}

qint64 RecordWriter::insert(const Record &record)
{
    const QStringList cols = record.columns();
    QVariantList values;
    // The values follow the order of cols, matching the placeholders of the generated INSERT.
    for (const QString &c : cols)
        values << storedValue(record.table(), c, record.value(c));
    // The key comes back from the statement itself: lastInsertId() is lastval() on
    // PostgreSQL, wrong as soon as a table has a second identity column.
    CachedStatement statement(
        db_,
        db::insertReturningSql(record.table(), cols, QLatin1String(db::kRowKey),
                               db::engineOf(db_)),
        values, &record);
    // The RETURNING statement must yield exactly one row holding the new key.
    if (!statement.next())
        throw UserError(QStringLiteral("La base de données n'a pas donné la clé de la ligne "
                                       "ajoutée à la table %1.")
                            .arg(record.table()));
    return statement.value(0).toLongLong();
}

void RecordWriter::postInTransaction(Record &record)
{
    Transaction tx(db_);
    RuleContext ctx = context();
    rules_.fire(record.table(), RecordEvent::BeforePost, ctx, record);
    // The key check comes after BeforePost, so the rules can still fill key columns before they
    // are checked.
    requireKeys(record);

    const db::Engine engine = db::engineOf(db_);
    if (record.isNew()) {
        record.setRowId(insert(record));
    } else {
        QStringList sets;
        QVariantList values;
        // Only changed columns are written. If none changed, no UPDATE is sent, but AfterPost
        // still fires and the transaction still commits.
        for (const QString &c : record.columns()) {
            if (record.changed(c)) {
                sets << db::sqlName(c, engine) + QStringLiteral(" = ?");
                values << storedValue(record.table(), c, record.value(c));
            }
        }
        if (!sets.isEmpty()) {
            // The rowid goes last because it binds the WHERE placeholder that follows the SET
            // list.
            values << record.rowId();
            run(QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
                    .arg(db::sqlName(record.table(), engine), sets.join(QStringLiteral(", "))),
                values, record);
        }
    }

    rules_.fire(record.table(), RecordEvent::AfterPost, ctx, record);
    tx.commit();
    // markSaved comes after commit, so a failed commit leaves the record still marked as changed.
    record.markSaved();
}

void RecordWriter::remove(Record &record)
{
    // A row that was never stored has nothing to delete, so no rule fires for it.
    if (record.isNew())
        return;
    Transaction tx(db_);
    RuleContext ctx = context();
    rules_.fire(record.table(), RecordEvent::BeforeDelete, ctx, record);
    run(QStringLiteral("DELETE FROM %1 WHERE rowid = ?")
            .arg(db::sqlName(record.table(), db::engineOf(db_))),
        {record.rowId()}, record);
    rules_.fire(record.table(), RecordEvent::AfterDelete, ctx, record);
    tx.commit();
}

}  // namespace lumbra::data
