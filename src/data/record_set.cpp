/*
 * Implements an in-memory list of rows read through the writer's database, with the one row being
 * edited or inserted held in buffer_ as a Record. load() fills fields_ and rows_ from the SQL that
 * buildSql() builds from the table or query, the filter, the master's link values and the order;
 * select() wraps it and restores the current row. Writes go only through RecordWriter (load, edit,
 * newRecord, post, remove), and the cached row is then refreshed or dropped. Leaving a row posts
 * it or cancels it first, and a master reloads its details through notifyDetails() when it reads
 * again or its link values change.
 */
#include "data/record_set.h"

#include "app/errors.h"
#include "app/formats.h"
#include "data/database_error.h"
#include "data/record_writer.h"
#include "data/schema.h"
#include "data/sql_dialect.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace lumbra::data {

// A null schema falls back to the pay schema, so schema_ is never null after construction.
RecordSet::RecordSet(RecordWriter &writer, const db::SchemaDef *schema, QObject *parent)
    : QObject(parent), writer_(writer), schema_(schema ? schema : &db::paySchema())
{
}

RecordSet::~RecordSet() = default;

// --- Source -------------------------------------------------------------------------

void RecordSet::setTable(const QString &table)
{
    // Clearing the query sends buildSql() down the table branch. The filter and the order are
    // kept.
    table_ = table;
    query_.clear();
    queryValues_.clear();
}

void RecordSet::setQuery(const QString &selectSql, const QVariantList &values,
                         const QString &editTable)
{
    // An empty editTable leaves table_ empty. That makes the set read-only and tells load() that
    // there is no rowid column to skip.
    query_ = selectSql;
    queryValues_ = values;
    table_ = editTable;
}

void RecordSet::setFilter(const QString &condition, const QVariantList &values)
{
    filter_ = condition;
    filterValues_ = values;
}

void RecordSet::setOrderBy(const QString &orderBy)
{
    orderBy_ = orderBy;
}

QString RecordSet::buildSql(QVariantList &values) const
{
    const db::Engine engine = db::engineOf(writer_.database());
    QStringList conditions;
    if (!filter_.isEmpty())
        conditions << QLatin1Char('(') + filter_ + QLatin1Char(')');
    QVariantList linkValues;
    // Each link adds "detailField = ?", bound to the master's current value of the paired field.
    // With no master row the bound value is an invalid QVariant, so the comparison matches no row.
    if (master_) {
        const QVariantList link = currentLinkValues();
        for (std::size_t i = 0; i < links_.size(); ++i) {
            conditions << db::sqlName(links_[i].first, engine) + QStringLiteral(" = ?");
            linkValues << link.value(int(i));
        }
    }
    QString sql;
    if (query_.isEmpty()) {
        // Columns by name, so that the rows do not depend on the order they were
        // created in; a table the schema does not declare is read as it stands.
        const db::TableDef *t = schema_ ? schema_->table(table_) : nullptr;
        QStringList names;
        if (t) {
            for (const db::ColumnDef &c : t->columns)
                names << db::sqlName(c.name, engine);
        }
        // For declared columns A and B this gives "SELECT rowid, A, B FROM T", with each name
        // passed through db::sqlName for the engine.
        sql = QStringLiteral("SELECT rowid, %1 FROM %2")
                  .arg(names.isEmpty() ? QStringLiteral("*") : names.join(QStringLiteral(", ")),
                       db::sqlName(table_, engine));
    } else if (conditions.isEmpty() && orderBy_.isEmpty()) {
        values << queryValues_;
        return query_;
    } else {
        // PostgreSQL names every subquery.
        sql = QStringLiteral("SELECT * FROM (%1) AS source").arg(query_);
        // The query's own values come first because its "?" marks come before the ones added by
        // WHERE.
        values << queryValues_;
    }
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    // Bound values follow the order of the "?" marks: query, then filter, then links. For example,
    // a query with one mark, a filter with two and one link bind four values in that order.
    values << filterValues_ << linkValues;
    if (!orderBy_.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + orderBy_;
    return sql;
}

void RecordSet::load()
{
    QVariantList values;
    const QString sql = buildSql(values);
    QSqlQuery q(writer_.database());
    // Forward-only is enough because each row is copied out once, in order.
    q.setForwardOnly(true);
    bool ok = q.prepare(sql);
    if (ok) {
        for (const QVariant &v : values)
            q.addBindValue(v);
        ok = q.exec();
    }
    // rows_ is emptied before the error check, so a failed load leaves no rows while fields_ keep
    // their former names.
    rows_.clear();
    if (!ok)
        throwDatabaseError(q.lastError());
    // The first column is the rowid whenever rows can be written back.
    const int first = table_.isEmpty() ? 0 : 1;
    const QSqlRecord rec = q.record();
    fields_.clear();
    fieldIndex_.clear();
    // On PostgreSQL "*" holds the row key as a last extra column that SQLite does not
    // show: left out, so that the fields are the same on both.
    int count = rec.count();
    // count > first + 1 makes sure that at least one real field is left after the key column is
    // dropped.
    if (count > first + 1 && db::engineOf(writer_.database()) == db::Engine::PostgreSQL
        && rec.fieldName(count - 1).compare(QLatin1String(db::kRowKey), Qt::CaseInsensitive) == 0)
        --count;
    for (int i = first; i < count; ++i) {
        // Lower-cased keys are how fieldIndex() ignores case. A name that appears twice maps to
        // its last position.
        fieldIndex_.insert(rec.fieldName(i).toLower(), int(fields_.size()));
        fields_ << rec.fieldName(i);
    }
    while (q.next()) {
        Row row;
        // Without an editable table the row id is 0, so rowOfId() never finds the row and
        // beginEdit() refuses it.
        row.rowId = first ? q.value(0).toLongLong() : 0;
        row.values.reserve(count - first);
        for (int i = first; i < count; ++i)
            row.values << q.value(i);
        rows_.push_back(std::move(row));
    }
}

void RecordSet::select()
{
    // The row in edit is posted or dropped first. A post that throws stops the reload before
    // anything else changes.
    leaveRow();
    // keep is the current row's rowid (0 for no row or an unwritten one). keepIndex is its
    // position, used only when there is no rowid to look up.
    const qint64 keep = rowId(current_);
    const int keepIndex = current_;
    emit aboutToReset();
    bool ok = true;
    try {
        load();
    } catch (...) {
        ok = false;
        current_ = -1;
        emit reset();
        emit currentRowChanged(current_);
        throw;
    }
    // For example, rowid 42 now found at index 3 makes the current row 3. If the row is gone, or
    // it was an unwritten or query row whose index is out of range, the set goes to the first row,
    // or to -1 when there are no rows.
    current_ = keep ? rowOfId(keep) : -1;
    if (current_ < 0 && !keep && keepIndex >= 0 && keepIndex < rowCount())
        current_ = keepIndex;
    if (current_ < 0 && !rows_.empty())
        current_ = 0;
    emit reset();
    // Remembering the link values lets followMaster() skip reloads while the master's values stay
    // the same.
    if (master_)
        lastLinkValues_ = currentLinkValues();
    emit currentRowChanged(current_);
    emit totalsChanged();
    emit stateChanged(state_);
    // Details reload with force, even when their link values are unchanged, because the master's
    // rows were just read again.
    if (ok)
        notifyDetails(true);
}

const db::ColumnDef *RecordSet::schemaColumn(const QString &field) const
{
    // A query with no edit table has no declared columns.
    if (table_.isEmpty() || !schema_)
        return nullptr;
    const db::TableDef *t = schema_->table(table_);
    return t ? t->column(field) : nullptr;
}

bool RecordSet::isIdentityColumn(const QString &field) const
{
    if (table_.isEmpty() || !schema_)
        return false;
    const db::TableDef *t = schema_->table(table_);
    if (!t)
        return false;
    // Only a unique index on exactly this one column counts. A column that is part of a composite
    // unique key does not.
    return std::any_of(t->indexes.begin(), t->indexes.end(), [&](const db::IndexDef &i) {
        return i.unique && i.columns.size() == 1
            && i.columns.first().compare(field, Qt::CaseInsensitive) == 0;
    });
}

// --- Permissions ----------------------------------------------------------------------

void RecordSet::setReadOnly(bool readOnly)
{
    readOnly_ = readOnly;
    emit permissionsChanged();
}

void RecordSet::setInsertAllowed(bool allowed)
{
    insertAllowed_ = allowed;
    emit permissionsChanged();
}

void RecordSet::setDeleteAllowed(bool allowed)
{
    deleteAllowed_ = allowed;
    emit permissionsChanged();
}

bool RecordSet::canInsert() const
{
    if (isReadOnly() || !insertAllowed_)
        return false;
    // A detail can take a new row only while its master stands on a row, because the new row needs
    // the master's link values.
    return !master_ || master_->currentRow() >= 0;
}

bool RecordSet::canDelete() const
{
    return !isReadOnly() && deleteAllowed_ && current_ >= 0;
}

// --- Values ---------------------------------------------------------------------------

int RecordSet::fieldIndex(const QString &field) const
{
    // The field is lower-cased the same way load() lower-cased the keys; the result is -1 for an
    // unknown field.
    return fieldIndex_.value(field.toLower(), -1);
}

QVariant RecordSet::value(int row, const QString &field) const
{
    const int i = fieldIndex(field);
    // Before the first select() nothing is known of the fields: no row either.
    if (i < 0 && !fields_.isEmpty() && !(state_ != State::Browse && buffer_.contains(field))) {
        throw UnknownColumn(QStringLiteral("Le champ %1 n'existe pas dans %2.")
                                .arg(field, table_.isEmpty() ? QStringLiteral("la requête")
                                                             : table_)
                                .toStdString());
    }
    // The range check comes after the field check, so a misspelt field throws even for a row out
    // of range.
    if (row < 0 || row >= rowCount())
        return {};
    // Only the row in edit reads from the buffer. Other rows read their cached values, and a
    // cached row that is too short yields an invalid value.
    if (state_ != State::Browse && row == editRow_ && buffer_.contains(field))
        return buffer_.value(field);
    return i < 0 ? QVariant() : rows_[row].values.value(i);
}

qint64 RecordSet::rowId(int row) const
{
    if (row < 0 || row >= rowCount())
        return 0;
    return rows_[row].rowId;
}

int RecordSet::rowOfId(qint64 id) const
{
    // Rowid 0 marks rows with no stored id (new rows or rows of a plain query), so it never
    // matches.
    if (id == 0)
        return -1;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].rowId == id)
            return int(i);
    }
    return -1;
}

Record RecordSet::record(int row) const
{
    // The row in edit returns the buffer itself, with its loaded old values and its changes not
    // yet posted.
    if (state_ != State::Browse && row == editRow_)
        return buffer_;
    Record r(table_);
    r.setDeclaration(schema_ && !table_.isEmpty() ? schema_->table(table_) : nullptr);
    if (row < 0 || row >= rowCount())
        return r;
    for (int i = 0; i < fields_.size(); ++i)
        r.setValue(fields_[i], rows_[row].values.value(i));
    r.setRowId(rows_[row].rowId);
    // markSaved() turns the stored values into the old ones, so changed() is false for every
    // column of this copy.
    r.markSaved();
    return r;
}

QVariant RecordSet::storedForm(const QString &field, const QVariant &value) const
{
    const db::ColumnDef *c = schemaColumn(field);
    // A QDate becomes fmt::isoDateTime at midnight in a DateTime column, and fmt::date text in any
    // other column. An invalid date becomes null or an empty string.
    if (value.typeId() == QMetaType::QDate) {
        const QDate d = value.toDate();
        if (c && c->type == db::ColumnType::DateTime)
            return d.isValid() ? QVariant(fmt::isoDateTime(QDateTime(d, QTime(0, 0)))) : QVariant();
        // Text dates keep the "yyyy/mm/dd" form, so that text order is date order.
        return d.isValid() ? fmt::date(d) : QString();
    }
    // Yes/No columns store 1 or 0. A null value stays null.
    if (c && c->type == db::ColumnType::YesNo && value.isValid() && !value.isNull())
        return value.toBool() ? 1 : 0;
    return value;
}

void RecordSet::beginEdit(int row)
{
    // Rows without a rowid cannot start an edit: new rows are already being inserted, and rows of
    // a query with no edit table have rowid 0.
    if (isReadOnly() || rowId(row) == 0)
        throw UserError(QStringLiteral("Cet enregistrement ne peut pas être modifié."));
    // The row is read again from the database rather than from the cache, so the buffer holds
    // current values with their old values. edit() fires BeforeEdit, which may refuse before the
    // state changes.
    Record r = writer_.load(table_, rows_[row].rowId);
    writer_.edit(r);
    buffer_ = r;
    editRow_ = row;
    // modified_ stays false until a value really changes, so leaving an untouched edit cancels it
    // instead of posting.
    modified_ = false;
    setState(State::Edit);
    emit rowChanged(row);
}

void RecordSet::setValue(int row, const QString &field, const QVariant &value)
{
    if (row < 0 || row >= rowCount() || isReadOnly())
        throw UserError(QStringLiteral("Cet enregistrement ne peut pas être modifié."));
    // This call is made only so that a misspelt field throws UnknownColumn.
    if (fieldIndex(field) < 0 && !(state_ != State::Browse && buffer_.contains(field)))
        this->value(row, field);  // throws for a misspelt field
    // Moving posts or drops another row in edit. Dropping a new row can shift indexes, so the row
    // is taken back from current_.
    if (row != current_) {
        setCurrentRow(row);
        row = current_;
    }
    if (state_ == State::Browse)
        beginEdit(row);
    const QVariant stored = storedForm(field, value);
    const QVariant before = buffer_.value(field);
    // An equal value does nothing: the row is not marked modified and nothing is emitted. The null
    // test keeps a null value distinct from a non-null value that compares equal to it.
    if (buffer_.contains(field) && before == stored && before.isNull() == stored.isNull())
        return;
    buffer_.setValue(field, stored);
    modified_ = true;
    emit rowChanged(row);
    emit totalsChanged();
}

// --- Current row and state --------------------------------------------------------

void RecordSet::setState(State state)
{
    if (state_ == state)
        return;
    state_ = state;
    emit stateChanged(state_);
}

void RecordSet::leaveRow()
{
    if (state_ == State::Browse)
        return;
    // A row left untouched since it was started is dropped rather than written, as a
    // dataset does; an explicit post() writes it anyway.
    if (!modified_) {
        cancel();
        return;
    }
    post();
}

void RecordSet::detailsLeave()
{
    // Each detail leaves its own details before its own row, so the innermost rows are settled
    // first.
    for (const QPointer<RecordSet> &d : details_) {
        if (d) {
            d->detailsLeave();
            d->leaveRow();
        }
    }
}

void RecordSet::moveTo(int row)
{
    // moveTo() does not leave the row in edit; its callers do that first.
    current_ = row;
    emit currentRowChanged(current_);
    notifyDetails(false);
}

void RecordSet::setCurrentRow(int row)
{
    // An out-of-range target is clamped; for example 7 with 5 rows becomes 4, and anything below
    // -1 becomes -1.
    row = std::clamp(row, -1, rowCount() - 1);
    if (row == current_)
        return;
    // Details are posted or dropped before this set's own row is left.
    detailsLeave();
    if (state_ != State::Browse) {
        // Leaving may drop a new row and shift the rows after it: find the target again.
        const qint64 targetId = rowId(row);
        leaveRow();
        if (targetId != 0)
            row = rowOfId(targetId);
        // If the target had no rowid, or the rows shrank, the index is capped at the last row.
        row = std::min(row, rowCount() - 1);
    }
    moveTo(row);
}

void RecordSet::edit()
{
    if (current_ < 0 || state_ != State::Browse)
        return;
    beginEdit(current_);
}

void RecordSet::post()
{
    if (state_ == State::Browse)
        return;
    const int row = editRow_;
    // If the writer refuses, the buffer, the edit row and the state are left as they were, so the
    // row can be corrected and posted again.
    writer_.post(buffer_);
    // A new row takes the rowid that the writer assigned to the buffer.
    rows_[row].rowId = buffer_.rowId();
    // Read the row back, so that defaults and values set by the rules show.
    Record fresh = writer_.load(table_, buffer_.rowId());
    for (const QString &f : fresh.columns()) {
        const int i = fieldIndex(f);
        if (i >= 0) {
            // A cached row shorter than fields_ is padded before the value is stored.
            while (rows_[row].values.size() <= i)
                rows_[row].values << QVariant();
            rows_[row].values[i] = fresh.value(f);
        }
    }
    buffer_ = Record();
    editRow_ = -1;
    modified_ = false;
    setState(State::Browse);
    emit rowChanged(row);
    emit rowPosted(row);
    emit totalsChanged();
    notifyDetails(false);
}

void RecordSet::cancel()
{
    if (state_ == State::Browse)
        return;
    const int row = editRow_;
    const bool wasInsert = state_ == State::Insert;
    buffer_ = Record();
    editRow_ = -1;
    modified_ = false;
    // state_ is set directly: for an insert, dropRow() emits stateChanged, and for an edit the
    // emission below does.
    state_ = State::Browse;
    if (wasInsert) {
        // The dropped new row's index now holds the next row, or the set moves to the last row.
        dropRow(row, current_);
        return;
    }
    emit rowChanged(row);
    emit stateChanged(state_);
    emit totalsChanged();
}

void RecordSet::postMasters()
{
    if (!master_)
        return;
    // The recursion posts the outermost master first and then each level down, so every master row
    // is written before the rows that depend on it.
    master_->postMasters();
    master_->post();
}

void RecordSet::setNewRecordValues(std::function<QVariantMap()> values)
{
    newRecordValues_ = std::move(values);
}

void RecordSet::insertRecord(bool append)
{
    if (!canInsert())
        throw UserError(QStringLiteral("Aucun enregistrement ne peut être ajouté ici."));
    // If posting a master or leaving a row throws, nothing is inserted.
    postMasters();
    leaveRow();
    detailsLeave();
    // Leaving rows may have left the master without a current row, and then no row is added.
    if (master_ && master_->currentRow() < 0)
        return;
    // What the inserting side knows comes first, so that the NewRecord rules see it.
    QVariantMap seed = newRecordValues_ ? newRecordValues_() : QVariantMap();
    if (master_) {
        const QVariantList link = currentLinkValues();
        // A link value replaces any seed value of the same field.
        for (std::size_t i = 0; i < links_.size(); ++i)
            seed.insert(links_[i].first, link.value(int(i)));
    }
    // newRecord() fires the insert events and the NewRecord defaults on the seeded record and
    // returns it not yet posted.
    Record rec = writer_.newRecord(table_, seed);
    // With 5 rows and current row 2, the new row goes to index 2 and the old row 2 moves to 3.
    // With append, or with no current row, it goes to index 5.
    const int at = (append || current_ < 0) ? rowCount() : current_;
    Row row;
    for (const QString &f : fields_)
        row.values << rec.value(f);
    emit rowAboutToBeInserted(at);
    rows_.insert(rows_.begin() + at, std::move(row));
    emit rowInserted(at);
    buffer_ = rec;
    editRow_ = at;
    // modified_ stays false, so leaving the new row without any change drops it.
    modified_ = false;
    setState(State::Insert);
    emit rowChanged(at);
    emit totalsChanged();
    moveTo(at);
}

void RecordSet::removeCurrent()
{
    if (!canDelete())
        throw UserError(QStringLiteral("Cet enregistrement ne peut pas être supprimé."));
    // A new row that was never written only needs cancel(), which drops it.
    if (state_ == State::Insert && editRow_ == current_) {
        cancel();
        return;
    }
    // Pending changes of the row in edit are dropped, not posted, before the delete.
    if (state_ != State::Browse)
        cancel();
    const int row = current_;
    detailsLeave();
    // The row is read again so the delete rules see its stored values. If remove() refuses, the
    // row stays in place.
    Record r = writer_.load(table_, rows_[row].rowId);
    writer_.remove(r);
    dropRow(row, row);
}

void RecordSet::dropRow(int row, int next)
{
    emit rowAboutToBeRemoved(row);
    rows_.erase(rows_.begin() + row);
    emit rowRemoved(row);
    // stateChanged is emitted here because cancel() sets the state without emitting it for an
    // insert.
    emit stateChanged(state_);
    emit totalsChanged();
    // Dropping the last of 4 rows with next 3 moves to row 2. Dropping the only row moves to -1.
    moveTo(std::min(next, rowCount() - 1));
}

void RecordSet::reorder(const std::vector<int> &order)
{
    // The row in edit is left first so that editRow_ does not point at a moved row.
    leaveRow();
    // Only the size is checked; order must hold each old index exactly once.
    if (order.size() != rows_.size())
        throw std::invalid_argument("RecordSet::reorder: one index per row");
    emit aboutToReorder();
    std::vector<int> newIndexOf(rows_.size());
    std::vector<Row> sorted;
    sorted.reserve(rows_.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        // For order {2,0,1}, new row 0 is old row 2, so newIndexOf becomes {1,2,0}.
        newIndexOf[order[i]] = int(i);
        sorted.push_back(std::move(rows_[order[i]]));
    }
    rows_ = std::move(sorted);
    if (current_ >= 0)
        current_ = newIndexOf[current_];
    emit reordered(newIndexOf);
    emit currentRowChanged(current_);
}

// --- Master/detail ----------------------------------------------------------------

void RecordSet::setMaster(RecordSet *master, const std::vector<std::pair<QString, QString>> &links)
{
    // The set leaves its former master's detail list first, so it follows only one master.
    if (master_) {
        auto &list = master_->details_;
        list.erase(std::remove(list.begin(), list.end(), QPointer<RecordSet>(this)), list.end());
    }
    master_ = master;
    links_ = links;
    // An empty lastLinkValues_ makes the next followMaster() reload.
    lastLinkValues_.clear();
    if (master)
        master->details_.push_back(this);
}

QVariantList RecordSet::currentLinkValues() const
{
    QVariantList out;
    if (!master_)
        return out;
    const int mr = master_->currentRow();
    // There is one value per link, in links_ order, and buildSql() binds them in that same order.
    for (const auto &link : links_)
        out << (mr >= 0 ? master_->value(mr, link.second) : QVariant());
    return out;
}

void RecordSet::followMaster(bool force)
{
    const QVariantList now = currentLinkValues();
    // Without force, a reload is skipped only when the link values equal those of the last select.
    // An empty remembered list always reloads.
    if (!force && now == lastLinkValues_ && !lastLinkValues_.isEmpty())
        return;
    select();
}

void RecordSet::notifyDetails(bool force)
{
    // A copy: a detail's reload may not change the list, but stay safe if it does.
    const std::vector<QPointer<RecordSet>> details = details_;
    // A detail that has been destroyed has a null QPointer and is skipped.
    for (const QPointer<RecordSet> &d : details) {
        if (d)
            d->followMaster(force);
    }
}

}  // namespace lumbra::data
