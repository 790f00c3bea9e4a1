#include "widgets/record_table_model.h"

#include "app/errors.h"
#include "app/formats.h"
#include "data/record_rules.h"
#include "data/record_writer.h"
#include "data/schema.h"
#include "widgets/messages.h"

#include <QBrush>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <numeric>

namespace lumbra::ui {

namespace {

QString quoted(const QString &identifier)
{
    QString id = identifier;
    id.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + id + QLatin1Char('"');
}

bool isBlank(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

/// Order of two cell values for sorting: blanks first, numbers by value, text
/// without regard to case.
int compareValues(const QVariant &a, const QVariant &b, bool numeric)
{
    const bool blankA = isBlank(a) || (!numeric && a.toString().isEmpty());
    const bool blankB = isBlank(b) || (!numeric && b.toString().isEmpty());
    if (blankA || blankB)
        return int(blankB) - int(blankA);
    if (numeric) {
        const double x = a.toDouble();
        const double y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const int c = QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

RecordTableModel::RecordTableModel(data::RecordWriter &writer, QObject *parent,
                                   const db::SchemaDef *schema)
    : QAbstractTableModel(parent), writer_(writer), schema_(schema ? schema : &db::paySchema())
{
}

RecordTableModel::~RecordTableModel() = default;

// --- Source -------------------------------------------------------------------------

void RecordTableModel::setTable(const QString &table)
{
    table_ = table;
    query_.clear();
    queryValues_.clear();
}

void RecordTableModel::setQuery(const QString &selectSql, const QVariantList &values,
                                const QString &editTable)
{
    query_ = selectSql;
    queryValues_ = values;
    table_ = editTable;
}

void RecordTableModel::setFilter(const QString &condition, const QVariantList &values)
{
    filter_ = condition;
    filterValues_ = values;
}

void RecordTableModel::setOrderBy(const QString &orderBy)
{
    orderBy_ = orderBy;
}

QString RecordTableModel::buildSql(QVariantList &values) const
{
    QStringList conditions;
    if (!filter_.isEmpty()) {
        conditions << QLatin1Char('(') + filter_ + QLatin1Char(')');
    }
    QVariantList linkValues;
    if (master_) {
        const int mr = master_->currentRow();
        for (const auto &[detailField, masterField] : links_) {
            conditions << quoted(detailField) + QStringLiteral(" = ?");
            linkValues << (mr >= 0 ? master_->value(mr, masterField) : QVariant());
        }
    }
    QString sql;
    if (query_.isEmpty()) {
        sql = QStringLiteral("SELECT rowid, * FROM %1").arg(quoted(table_));
    } else if (conditions.isEmpty() && orderBy_.isEmpty()) {
        sql = query_;
        values << queryValues_;
        return sql;
    } else {
        sql = QStringLiteral("SELECT * FROM (%1)").arg(query_);
        values << queryValues_;
    }
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    values << filterValues_ << linkValues;
    if (!orderBy_.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + orderBy_;
    return sql;
}

bool RecordTableModel::load()
{
    QVariantList values;
    const QString sql = buildSql(values);
    QSqlQuery q(writer_.database());
    q.setForwardOnly(true);
    bool ok = q.prepare(sql);
    if (ok) {
        for (const QVariant &v : values)
            q.addBindValue(v);
        ok = q.exec();
    }
    rows_.clear();
    if (!ok) {
        showError(messageParent_,
                  QStringLiteral("Erreur de la base de données : %1").arg(q.lastError().text()));
        return false;
    }
    // The first column is the rowid whenever rows can be written back.
    const int first = table_.isEmpty() ? 0 : 1;
    const QSqlRecord rec = q.record();
    fields_.clear();
    fieldIndex_.clear();
    for (int i = first; i < rec.count(); ++i) {
        fieldIndex_.insert(rec.fieldName(i).toLower(), int(fields_.size()));
        fields_ << rec.fieldName(i);
    }
    const int count = rec.count();
    while (q.next()) {
        Row row;
        row.rowId = first ? q.value(0).toLongLong() : 0;
        row.values.reserve(count - first);
        for (int i = first; i < count; ++i)
            row.values << q.value(i);
        rows_.push_back(std::move(row));
    }
    return true;
}

bool RecordTableModel::select()
{
    if (!leaveRow())
        return false;
    const qint64 keep = rowId(current_);
    const int keepIndex = current_;
    beginResetModel();
    const bool ok = load();
    sortColumn_ = -1;
    if (!explicitColumns_) {
        columns_.clear();
        for (const QString &f : fields_)
            columns_.emplace_back(f, f);
    }
    current_ = keep ? rowOfId(keep) : -1;
    if (current_ < 0 && !keep && keepIndex >= 0 && keepIndex < int(rows_.size()))
        current_ = keepIndex;
    if (current_ < 0 && !rows_.empty())
        current_ = 0;
    endResetModel();
    if (master_)
        lastLinkValues_ = currentLinkValues();
    emit currentRowChanged(current_);
    emit totalsChanged();
    emit stateChanged(state_);
    return ok;
}

// --- Columns --------------------------------------------------------------------------

void RecordTableModel::setColumns(std::vector<ColumnSpec> columns)
{
    beginResetModel();
    columns_ = std::move(columns);
    explicitColumns_ = true;
    endResetModel();
}

int RecordTableModel::columnOf(const QString &field) const
{
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        if (!columns_[i].field.isEmpty()
            && columns_[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

void RecordTableModel::setColumnReadOnly(const QString &field, bool readOnly)
{
    const int c = columnOf(field);
    if (c < 0)
        return;
    columns_[c].readOnly = readOnly;
    if (!rows_.empty())
        emit dataChanged(index(0, c), index(rowCount() - 1, c));
}

const db::ColumnDef *RecordTableModel::schemaColumn(const QString &field) const
{
    if (table_.isEmpty() || !schema_)
        return nullptr;
    const db::TableDef *t = schema_->table(table_);
    return t ? t->column(field) : nullptr;
}

int RecordTableModel::schemaWidth(const QString &field) const
{
    const db::ColumnDef *c = schemaColumn(field);
    return c && c->type == db::ColumnType::Text ? c->width : 0;
}

// --- Permissions ----------------------------------------------------------------------

void RecordTableModel::setReadOnly(bool readOnly)
{
    readOnly_ = readOnly;
    emit stateChanged(state_);
    if (!rows_.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

bool RecordTableModel::isReadOnly() const
{
    return readOnly_ || table_.isEmpty();
}

bool RecordTableModel::canInsert() const
{
    if (isReadOnly() || !insertAllowed_)
        return false;
    return !master_ || master_->currentRow() >= 0;
}

bool RecordTableModel::canDelete() const
{
    return !isReadOnly() && deleteAllowed_ && current_ >= 0;
}

// --- Values ---------------------------------------------------------------------------

int RecordTableModel::fieldIndex(const QString &field) const
{
    return fieldIndex_.value(field.toLower(), -1);
}

QVariant RecordTableModel::value(int row, const QString &field) const
{
    if (row < 0 || row >= int(rows_.size()))
        return {};
    if (state_ != State::Browse && row == editRow_ && buffer_.contains(field))
        return buffer_.value(field);
    const int i = fieldIndex(field);
    return i < 0 ? QVariant() : rows_[row].values.value(i);
}

qint64 RecordTableModel::rowId(int row) const
{
    if (row < 0 || row >= int(rows_.size()))
        return 0;
    return rows_[row].rowId;
}

int RecordTableModel::rowOfId(qint64 id) const
{
    if (id == 0)
        return -1;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].rowId == id)
            return int(i);
    }
    return -1;
}

data::Record RecordTableModel::record(int row) const
{
    if (state_ != State::Browse && row == editRow_)
        return buffer_;
    data::Record r(table_);
    if (row < 0 || row >= int(rows_.size()))
        return r;
    for (int i = 0; i < fields_.size(); ++i)
        r.setValue(fields_[i], rows_[row].values.value(i));
    r.setRowId(rows_[row].rowId);
    r.markSaved();
    return r;
}

QVariant RecordTableModel::storedForm(const QString &field, const QVariant &value) const
{
    const db::ColumnDef *c = schemaColumn(field);
    if (value.typeId() == QMetaType::QDate) {
        const QDate d = value.toDate();
        if (c && c->type == db::ColumnType::DateTime)
            return d.isValid() ? QVariant(fmt::isoDateTime(QDateTime(d, QTime(0, 0)))) : QVariant();
        // Text dates keep the "yyyy/mm/dd" form, so that text order is date order.
        return d.isValid() ? fmt::date(d) : QString();
    }
    if (c && c->type == db::ColumnType::YesNo && value.isValid() && !value.isNull())
        return value.toBool() ? 1 : 0;
    return value;
}

bool RecordTableModel::runWrite(const std::function<void()> &action)
{
    try {
        action();
        return true;
    } catch (const data::RuleRefusal &refusal) {
        showMessage(messageParent_, refusal.message());
    } catch (const std::exception &e) {
        showError(messageParent_, e);
    }
    return false;
}

bool RecordTableModel::beginEdit(int row)
{
    if (isReadOnly() || rowId(row) == 0)
        return false;
    data::Record r;
    const bool ok = runWrite([&] {
        r = writer_.load(table_, rows_[row].rowId);
        writer_.edit(r);
    });
    if (!ok)
        return false;
    buffer_ = r;
    editRow_ = row;
    modified_ = false;
    setState(State::Edit);
    emitRowChanged(row);
    return true;
}

bool RecordTableModel::setValue(int row, const QString &field, const QVariant &value)
{
    if (row < 0 || row >= int(rows_.size()) || isReadOnly())
        return false;
    if (row != current_ && !setCurrentRow(row))
        return false;
    if (state_ == State::Browse && !beginEdit(row))
        return false;
    const QVariant stored = storedForm(field, value);
    const QVariant before = buffer_.value(field);
    if (buffer_.contains(field) && before == stored && before.isNull() == stored.isNull())
        return true;
    buffer_.setValue(field, stored);
    modified_ = true;
    emitRowChanged(row);
    emit totalsChanged();
    return true;
}

void RecordTableModel::emitRowChanged(int row)
{
    if (row < 0 || row >= rowCount() || columnCount() == 0)
        return;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    emit headerDataChanged(Qt::Vertical, row, row);
}

// --- Current row and state --------------------------------------------------------

void RecordTableModel::setState(State state)
{
    if (state_ == state)
        return;
    state_ = state;
    emit stateChanged(state_);
}

bool RecordTableModel::leaveRow()
{
    if (state_ == State::Browse)
        return true;
    // A row left untouched since it was started is dropped rather than written, as a
    // dataset does; an explicit post() writes it anyway.
    if (!modified_) {
        cancel();
        return true;
    }
    return post();
}

bool RecordTableModel::detailsCanLeave()
{
    for (const QPointer<RecordTableModel> &d : details_) {
        if (d && (!d->detailsCanLeave() || !d->leaveRow()))
            return false;
    }
    return true;
}

bool RecordTableModel::setCurrentRow(int row)
{
    if (row >= int(rows_.size()))
        row = int(rows_.size()) - 1;
    if (row < -1)
        row = -1;
    if (row == current_)
        return true;
    if (!detailsCanLeave())
        return false;
    if (state_ != State::Browse) {
        // Leaving may drop a new row and shift the rows after it: find the target again.
        const qint64 targetId = rowId(row);
        if (!leaveRow())
            return false;
        if (targetId != 0)
            row = rowOfId(targetId);
        row = std::min(row, int(rows_.size()) - 1);
    }
    const int old = current_;
    current_ = row;
    if (old >= 0 && old < rowCount())
        emit headerDataChanged(Qt::Vertical, old, old);
    if (row >= 0)
        emit headerDataChanged(Qt::Vertical, row, row);
    emit currentRowChanged(current_);
    return true;
}

bool RecordTableModel::edit()
{
    if (current_ < 0)
        return false;
    if (state_ != State::Browse)
        return true;
    return beginEdit(current_);
}

bool RecordTableModel::post()
{
    if (state_ == State::Browse)
        return true;
    const int row = editRow_;
    if (!runWrite([&] { writer_.post(buffer_); }))
        return false;
    rows_[row].rowId = buffer_.rowId();
    // Read the row back, so that defaults and values set by the rules show.
    data::Record fresh = buffer_;
    runWrite([&] { fresh = writer_.load(table_, buffer_.rowId()); });
    for (const QString &f : fresh.columns()) {
        const int i = fieldIndex(f);
        if (i >= 0) {
            while (rows_[row].values.size() <= i)
                rows_[row].values << QVariant();
            rows_[row].values[i] = fresh.value(f);
        }
    }
    buffer_ = data::Record();
    editRow_ = -1;
    modified_ = false;
    setState(State::Browse);
    emitRowChanged(row);
    emit rowPosted(row);
    emit totalsChanged();
    return true;
}

void RecordTableModel::cancel()
{
    if (state_ == State::Browse)
        return;
    const int row = editRow_;
    const bool wasInsert = state_ == State::Insert;
    buffer_ = data::Record();
    editRow_ = -1;
    modified_ = false;
    state_ = State::Browse;
    if (wasInsert) {
        beginRemoveRows({}, row, row);
        rows_.erase(rows_.begin() + row);
        endRemoveRows();
        if (current_ >= int(rows_.size()))
            current_ = int(rows_.size()) - 1;
        emit currentRowChanged(current_);
    } else {
        emitRowChanged(row);
    }
    emit stateChanged(state_);
    emit totalsChanged();
}

bool RecordTableModel::postMasters()
{
    if (!master_)
        return true;
    return master_->postMasters() && master_->post();
}

bool RecordTableModel::insertRecord(bool append)
{
    if (!canInsert() || !postMasters() || !leaveRow() || !detailsCanLeave())
        return false;
    if (master_ && master_->currentRow() < 0)
        return false;
    data::Record rec;
    if (!runWrite([&] { rec = writer_.newRecord(table_); }))
        return false;
    if (master_) {
        // The link to the master, where the NewRecord rules left it empty.
        for (const auto &[detailField, masterField] : links_) {
            if (rec.value(detailField).toString().isEmpty())
                rec.setValue(detailField, master_->value(master_->currentRow(), masterField));
        }
    }
    const int at = (append || current_ < 0) ? int(rows_.size()) : current_;
    Row row;
    for (const QString &f : fields_)
        row.values << rec.value(f);
    beginInsertRows({}, at, at);
    rows_.insert(rows_.begin() + at, std::move(row));
    endInsertRows();
    buffer_ = rec;
    editRow_ = at;
    modified_ = false;
    current_ = at;
    setState(State::Insert);
    emitRowChanged(at);
    emit currentRowChanged(current_);
    emit totalsChanged();
    return true;
}

bool RecordTableModel::removeCurrent()
{
    if (!canDelete())
        return false;
    if (state_ == State::Insert && editRow_ == current_) {
        cancel();
        return true;
    }
    if (!deleteQuestion_.isEmpty() && !askYesNo(messageParent_, deleteQuestion_))
        return false;
    if (state_ != State::Browse)
        cancel();
    const int row = current_;
    if (!detailsCanLeave())
        return false;
    const bool ok = runWrite([&] {
        data::Record r = writer_.load(table_, rows_[row].rowId);
        writer_.remove(r);
    });
    if (!ok)
        return false;
    beginRemoveRows({}, row, row);
    rows_.erase(rows_.begin() + row);
    endRemoveRows();
    current_ = std::min(row, int(rows_.size()) - 1);
    emit currentRowChanged(current_);
    emit stateChanged(state_);
    emit totalsChanged();
    return true;
}

// --- Sorting, search, selection -----------------------------------------------------

QVariant RecordTableModel::cellValue(int row, int column) const
{
    const ColumnSpec &c = columns_[column];
    if (c.calculate)
        return c.calculate(RowView(*this, row));
    return value(row, c.field);
}

void RecordTableModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= columnCount() || !leaveRow())
        return;
    const ColumnSpec &spec = columns_[column];
    const bool numeric = spec.isNumeric() || spec.format == ColumnFormat::Check;
    std::vector<QVariant> keys(rows_.size());
    for (std::size_t i = 0; i < rows_.size(); ++i)
        keys[i] = cellValue(int(i), column);
    std::vector<int> perm(rows_.size());
    std::iota(perm.begin(), perm.end(), 0);
    std::stable_sort(perm.begin(), perm.end(), [&](int a, int b) {
        const int c = compareValues(keys[a], keys[b], numeric);
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> newIndexOf(rows_.size());
    std::vector<Row> sorted;
    sorted.reserve(rows_.size());
    for (std::size_t i = 0; i < perm.size(); ++i) {
        newIndexOf[perm[i]] = int(i);
        sorted.push_back(std::move(rows_[perm[i]]));
    }
    rows_ = std::move(sorted);
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    for (const QModelIndex &i : from)
        to << index(newIndexOf[i.row()], i.column());
    changePersistentIndexList(from, to);
    if (current_ >= 0)
        current_ = newIndexOf[current_];
    sortColumn_ = column;
    sortOrder_ = order;
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    emit currentRowChanged(current_);
}

int RecordTableModel::findPrefix(int column, const QString &prefix) const
{
    if (column < 0 || column >= columnCount() || prefix.isEmpty())
        return -1;
    for (int r = 0; r < rowCount(); ++r) {
        if (columns_[column].display(cellValue(r, column)).startsWith(prefix, Qt::CaseInsensitive))
            return r;
    }
    return -1;
}

QVariantList RecordTableModel::keys(const QList<int> &rows, const QString &field) const
{
    QVariantList out;
    for (int r : rows)
        out << value(r, field);
    return out;
}

QString RecordTableModel::placeholders(int count)
{
    QStringList marks;
    for (int i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
}

// --- Totals and colouring ---------------------------------------------------------

double RecordTableModel::sum(int column) const
{
    double total = 0.0;
    if (column < 0 || column >= columnCount())
        return total;
    for (int r = 0; r < rowCount(); ++r)
        total += cellValue(r, column).toDouble();
    return total;
}

void RecordTableModel::setCellStyle(CellStyleFunction function)
{
    cellStyle_ = std::move(function);
    if (!rows_.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// --- Master/detail ----------------------------------------------------------------

void RecordTableModel::setMaster(RecordTableModel *master,
                                 const std::vector<std::pair<QString, QString>> &links)
{
    if (master_)
        disconnect(master_, nullptr, this, nullptr);
    master_ = master;
    links_ = links;
    lastLinkValues_.clear();
    if (!master)
        return;
    master->details_.push_back(this);
    connect(master, &RecordTableModel::currentRowChanged, this, [this] { reloadFromMaster(false); });
    connect(master, &RecordTableModel::rowPosted, this, [this] { reloadFromMaster(false); });
    connect(master, &QAbstractItemModel::modelReset, this, [this] { reloadFromMaster(true); });
}

QVariantList RecordTableModel::currentLinkValues() const
{
    QVariantList out;
    if (!master_)
        return out;
    const int mr = master_->currentRow();
    for (const auto &link : links_)
        out << (mr >= 0 ? master_->value(mr, link.second) : QVariant());
    return out;
}

void RecordTableModel::reloadFromMaster(bool force)
{
    const QVariantList now = currentLinkValues();
    if (!force && now == lastLinkValues_ && !lastLinkValues_.isEmpty())
        return;
    select();
}

// --- QAbstractItemModel -----------------------------------------------------------

int RecordTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int RecordTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant RecordTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const ColumnSpec &spec = columns_[index.column()];
    switch (role) {
    case Qt::DisplayRole:
        return spec.format == ColumnFormat::Check ? QVariant()
                                                  : QVariant(spec.display(cellValue(index.row(),
                                                                                    index.column())));
    case Qt::EditRole:
        return cellValue(index.row(), index.column());
    case Qt::CheckStateRole:
        if (spec.format != ColumnFormat::Check)
            return {};
        return spec.isChecked(cellValue(index.row(), index.column())) ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole:
        if (spec.isNumeric())
            return int(Qt::AlignRight | Qt::AlignVCenter);
        if (spec.format == ColumnFormat::Check)
            return int(Qt::AlignCenter);
        return {};
    case Qt::ForegroundRole:
    case Qt::BackgroundRole: {
        if (!cellStyle_)
            return {};
        const CellStyle s = cellStyle_(RowView(*this, index.row()), index.column());
        const QColor &c = role == Qt::ForegroundRole ? s.foreground : s.background;
        return c.isValid() ? QVariant(QBrush(c)) : QVariant();
    }
    default:
        return {};
    }
}

QVariant RecordTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < columnCount() ? columns_[section].caption : QString();
    // The row indicator: current row, row in edit, new row.
    if (section == editRow_ && state_ == State::Insert)
        return QStringLiteral("*");
    if (section == editRow_ && state_ == State::Edit)
        return QStringLiteral("✎");
    return section == current_ ? QStringLiteral("▶") : QString();
}

Qt::ItemFlags RecordTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const ColumnSpec &spec = columns_[index.column()];
    const bool stored = rows_[index.row()].rowId != 0
        || (state_ == State::Insert && index.row() == editRow_);
    const bool editable = !isReadOnly() && !spec.readOnly && !spec.calculate
        && !spec.field.isEmpty() && stored;
    if (!editable)
        return f;
    if (spec.format == ColumnFormat::Check)
        return f | Qt::ItemIsUserCheckable;
    return f | Qt::ItemIsEditable;
}

bool RecordTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    const ColumnSpec &spec = columns_[index.column()];
    if (role == Qt::CheckStateRole) {
        if (spec.format != ColumnFormat::Check)
            return false;
        const bool on = Qt::CheckState(value.toInt()) == Qt::Checked;
        return setValue(index.row(), spec.field, on ? spec.checkedValue : spec.uncheckedValue);
    }
    if (role != Qt::EditRole)
        return false;
    return setValue(index.row(), spec.field, value);
}

bool RecordTableModel::submit()
{
    // Item views call this on their own occasions (any change of current row among
    // them), which would write a new row the user has not touched: the grid posts.
    return true;
}

void RecordTableModel::revert()
{
}

}  // namespace lumbra::ui
