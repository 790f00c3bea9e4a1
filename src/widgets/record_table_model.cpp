/*
 * Wraps a data::RecordSet as a flat Qt table model. The constructor relays the set's signals as
 * model signals: resets, single-row inserts and removals, and reorders that remap persistent
 * indexes. Actions that can fail (select, setValue, setCurrentRow, edit, post, cancel,
 * postMasters, insertRecord, removeCurrent, sort) run through guard, which turns the set's
 * exceptions into message boxes and a false result. commitEditors is emitted before a row is
 * written, left or reread, so that open editors push their text first. data, flags and headerData
 * answer from columns_, the optional colouring rule and the set's current row and edit state.
 */
#include "widgets/record_table_model.h"

#include "app/errors.h"
#include "app/formats.h"
#include "data/record_rules.h"
#include "data/record_writer.h"
#include "data/schema.h"
#include "data/text_collation.h"
#include "widgets/messages.h"

#include <QBrush>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <numeric>

namespace lumbra::ui {

namespace {

// Only an invalid or null QVariant counts here; compareValues treats empty text as blank for
// non-numeric columns.
bool isBlank(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

/// Order of two cell values for sorting: blanks first, numbers by value, text as the
/// database collation orders it (without regard to case or accents).
int compareValues(const QVariant &a, const QVariant &b, bool numeric)
{
    const bool blankA = isBlank(a) || (!numeric && a.toString().isEmpty());
    const bool blankB = isBlank(b) || (!numeric && b.toString().isEmpty());
    // Both blank gives 0; only a blank gives 0 - 1 = -1, so a sorts first; only b blank gives 1.
    if (blankA || blankB)
        return int(blankB) - int(blankA);
    if (numeric) {
        const double x = a.toDouble();
        const double y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return db::compareText(a.toString(), b.toString());
}

}  // namespace

RecordTableModel::RecordTableModel(data::RecordWriter &writer, QObject *parent,
                                   const db::SchemaDef *schema)
    : QAbstractTableModel(parent), set_(writer, schema)
{
    using data::RecordSet;
    connect(&set_, &RecordSet::aboutToReset, this, [this] { beginResetModel(); });
    // A reset brings the query's own order, so any earlier sort column no longer holds.
    connect(&set_, &RecordSet::reset, this, [this] {
        sortColumn_ = -1;
        // Without setColumns, every field of the new result becomes a column titled with its own
        // name.
        if (!explicitColumns_) {
            columns_.clear();
            for (const QString &f : set_.fieldNames())
                columns_.emplace_back(f, f);
        }
        endResetModel();
    });
    connect(&set_, &RecordSet::rowAboutToBeInserted, this,
            [this](int row) { beginInsertRows({}, row, row); });
    connect(&set_, &RecordSet::rowInserted, this, [this] { endInsertRows(); });
    connect(&set_, &RecordSet::rowAboutToBeRemoved, this,
            [this](int row) { beginRemoveRows({}, row, row); });
    connect(&set_, &RecordSet::rowRemoved, this, [this] { endRemoveRows(); });
    connect(&set_, &RecordSet::rowChanged, this, &RecordTableModel::emitRowChanged);
    // The persistent indexes are taken before the set moves its rows, so the reordered handler can
    // map each one to its new row.
    connect(&set_, &RecordSet::aboutToReorder, this, [this] {
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        reorderFrom_ = persistentIndexList();
    });
    // newIndexOf is indexed by a row's position before the move: if newIndexOf[0] is 2, a
    // persistent index at (0, c) becomes (2, c).
    connect(&set_, &RecordSet::reordered, this, [this](const std::vector<int> &newIndexOf) {
        QModelIndexList to;
        for (const QModelIndex &i : reorderFrom_)
            to << index(newIndexOf[i.row()], i.column());
        changePersistentIndexList(reorderFrom_, to);
        reorderFrom_.clear();
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    });
    // Every row header is refreshed because the row indicator leaves the old row and appears on
    // the new one.
    connect(&set_, &RecordSet::currentRowChanged, this, [this](int row) {
        if (rowCount() > 0)
            emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
        emit currentRowChanged(row);
    });
    connect(&set_, &RecordSet::stateChanged, this, &RecordTableModel::stateChanged);
    // Permissions change what flags() allows in every cell, and what the navigator enables, so
    // both the state and all cells are announced again.
    connect(&set_, &RecordSet::permissionsChanged, this, [this] {
        emit stateChanged(set_.state());
        if (rowCount() > 0 && columnCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    });
    connect(&set_, &RecordSet::rowPosted, this, &RecordTableModel::rowPosted);
    connect(&set_, &RecordSet::totalsChanged, this, &RecordTableModel::totalsChanged);
}

RecordTableModel::~RecordTableModel() = default;

// Returns true only when action finished without throwing; each handled exception is shown and the
// call gives false.
bool RecordTableModel::guard(const std::function<void()> &action)
{
    try {
        action();
        return true;
    } catch (const data::MissingValue &missing) {
        // Name the box the clerk sees, not the column.
        const int c = columnOf(missing.field());
        showMessage(messageParent_, c < 0 ? missing.message()
                                          : QStringLiteral("Le champ « %1 » doit être rempli.")
                                                .arg(columns_[c].caption));
    } catch (const data::RuleRefusal &refusal) {
        // A refusal without words is the clerk's own (a question cancelled).
        if (!refusal.message().isEmpty())
            showMessage(messageParent_, refusal.message());
    } catch (const data::UnknownColumn &) {
        // A misspelt column is the program's fault: let it be seen, not shown as a refusal.
        throw;
    } catch (const std::exception &e) {
        // Any other standard exception reaches the clerk as an error box, not as a refusal.
        showError(messageParent_, e);
    }
    return false;
}

bool RecordTableModel::select()
{
    // Emitted before the reread so a value still in an open editor reaches the set first.
    emit commitEditors();
    return guard([this] {
        set_.select();
        checkColumns();
    });
}

void RecordTableModel::checkColumns() const
{
    // Before the first select the set has no fields, so nothing can be checked yet.
    if (set_.fieldNames().isEmpty())
        return;
    for (const ColumnSpec &c : columns_) {
        // Calculated columns have an empty field and are skipped.
        if (!c.field.isEmpty() && !set_.hasField(c.field))
            set_.value(0, c.field);  // throws UnknownColumn naming it
    }
}

// --- Columns --------------------------------------------------------------------------

void RecordTableModel::setColumns(std::vector<ColumnSpec> columns)
{
    // A full reset because the number and meaning of the columns change.
    beginResetModel();
    columns_ = std::move(columns);
    // Keeps later resets from replacing these columns with the source's field names.
    explicitColumns_ = true;
    endResetModel();
    // Runs outside guard, so an UnknownColumn goes to the caller of setColumns.
    checkColumns();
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
    if (rowCount() > 0)
        emit dataChanged(index(0, c), index(rowCount() - 1, c));
}

int RecordTableModel::schemaWidth(const QString &field) const
{
    const db::ColumnDef *c = set_.schemaColumn(field);
    // Only text columns report a width; other types and unknown fields give 0.
    return c && c->type == db::ColumnType::Text ? c->width : 0;
}

// --- Values and state ---------------------------------------------------------------

bool RecordTableModel::setValue(int row, const QString &field, const QVariant &value)
{
    // An out-of-range row or a read-only model is refused without any message.
    if (row < 0 || row >= rowCount() || isReadOnly())
        return false;
    return guard([&] { set_.setValue(row, field, value); });
}

void RecordTableModel::emitRowChanged(int row)
{
    if (row < 0 || row >= rowCount() || columnCount() == 0)
        return;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    emit headerDataChanged(Qt::Vertical, row, row);
}

bool RecordTableModel::setCurrentRow(int row)
{
    // Editors are pushed only when the row really changes; staying on the same row leaves them
    // open.
    if (row != currentRow())
        emit commitEditors();
    return guard([&] { set_.setCurrentRow(row); });
}

bool RecordTableModel::edit()
{
    // Nothing to edit without a current row; no message is shown.
    if (currentRow() < 0)
        return false;
    return guard([this] { set_.edit(); });
}

bool RecordTableModel::post()
{
    emit commitEditors();
    return guard([this] { set_.post(); });
}

void RecordTableModel::cancel()
{
    guard([this] { set_.cancel(); });
}

bool RecordTableModel::postMasters()
{
    return guard([this] { set_.postMasters(); });
}

bool RecordTableModel::insertRecord(bool append)
{
    if (!canInsert())
        return false;
    emit commitEditors();
    // Success needs both a call that did not throw and the set ending in Insert state.
    return guard([&] { set_.insertRecord(append); }) && state() == State::Insert;
}

bool RecordTableModel::removeCurrent()
{
    if (!canDelete())
        return false;
    // A new row not yet written is dropped without the question, since nothing stored is lost.
    const bool newRow = state() == State::Insert && editRow() == currentRow();
    // An empty deleteQuestion_ deletes without asking; "Non" returns false before the set is
    // touched.
    if (!newRow && !deleteQuestion_.isEmpty() && !askYesNo(messageParent_, deleteQuestion_))
        return false;
    return guard([this] { set_.removeCurrent(); });
}

// --- Sorting, search, selection -----------------------------------------------------

QVariant RecordTableModel::cellValue(int row, int column) const
{
    const ColumnSpec &c = columns_[column];
    // A calculated column gets its value from a RowView of the row; otherwise the stored field is
    // read.
    if (c.calculate)
        return c.calculate(RowView(*this, row));
    return value(row, c.field);
}

void RecordTableModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= columnCount())
        return;
    // An edit in progress is posted when modified and cancelled otherwise; if that fails, the
    // failure is shown and the sort does not happen.
    if (set_.state() != State::Browse && !guard([this] {
            if (set_.isModified())
                set_.post();
            else
                set_.cancel();
        }))
        return;
    const ColumnSpec &spec = columns_[column];
    // Check columns sort by their stored values as numbers.
    const bool numeric = spec.isNumeric() || spec.format == ColumnFormat::Check;
    std::vector<QVariant> keys(rowCount());
    for (int i = 0; i < rowCount(); ++i)
        keys[i] = cellValue(i, column);
    // perm lists the current row numbers in their new order; with keys {3, blank, 1} ascending it
    // becomes {1, 2, 0}.
    std::vector<int> perm(rowCount());
    std::iota(perm.begin(), perm.end(), 0);
    // A stable sort keeps rows with equal keys in their present order. Descending only flips the
    // test, so blanks then go last.
    std::stable_sort(perm.begin(), perm.end(), [&](int a, int b) {
        const int c = compareValues(keys[a], keys[b], numeric);
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    if (!guard([&] { set_.reorder(perm); }))
        return;
    // The sort column is recorded only after the set accepted the new order; a reset clears it
    // again.
    sortColumn_ = column;
    sortOrder_ = order;
}

int RecordTableModel::findPrefix(int column, const QString &prefix) const
{
    if (column < 0 || column >= columnCount() || prefix.isEmpty())
        return -1;
    // As the database compares text: "lev" finds "Lévesque".
    const QString key = db::primaryKey(prefix);
    for (int r = 0; r < rowCount(); ++r) {
        // Matches against the shown text, formatted by the column, not the raw value, and scans
        // rows in their current order.
        if (db::primaryKey(columns_[column].display(cellValue(r, column))).startsWith(key))
            return r;
    }
    return -1;
}

QVariantList RecordTableModel::keys(const QList<int> &rows, const QString &field) const
{
    QVariantList out;
    // One value per requested row, in the order given; repeated rows give repeated values.
    for (int r : rows)
        out << value(r, field);
    return out;
}

QString RecordTableModel::placeholders(int count)
{
    QStringList marks;
    // A count of zero or less gives an empty string.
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
    // Colours may change anywhere, so every cell is announced.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// --- Master/detail ----------------------------------------------------------------

void RecordTableModel::setMaster(RecordTableModel *master,
                                 const std::vector<std::pair<QString, QString>> &links)
{
    master_ = master;
    // A null master unlinks the set from any master it had.
    set_.setMaster(master ? &master->set_ : nullptr, links);
}

// --- QAbstractItemModel -----------------------------------------------------------

int RecordTableModel::rowCount(const QModelIndex &parent) const
{
    // Flat table: no index has children.
    return parent.isValid() ? 0 : set_.rowCount();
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
        // A check column shows no text, only the box given by CheckStateRole.
        return spec.format == ColumnFormat::Check ? QVariant()
                                                  : QVariant(spec.display(cellValue(index.row(),
                                                                                    index.column())));
    case Qt::EditRole:
        // Editors get the raw value, not the formatted text.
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
        // The rule runs once for each of the two colour roles, so twice per painted cell.
        const CellStyle s = cellStyle_(RowView(*this, index.row()), index.column());
        const QColor &c = role == Qt::ForegroundRole ? s.foreground : s.background;
        // An invalid colour gives a null value, so the view keeps its own colour.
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
    if (section == editRow() && state() == State::Insert)
        return QStringLiteral("*");
    if (section == editRow() && state() == State::Edit)
        return QStringLiteral("✎");
    return section == currentRow() ? QStringLiteral("▶") : QString();
}

Qt::ItemFlags RecordTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const ColumnSpec &spec = columns_[index.column()];
    // A row with id 0 is editable only while it is the new row in insert.
    const bool stored = rowId(index.row()) != 0
        || (state() == State::Insert && index.row() == editRow());
    // A stored row's code stays: renaming it here would leave the rows that refer to
    // it (rates, pay lines) pointing at nothing.
    const bool newRow = state() == State::Insert && index.row() == editRow();
    const bool editable = !isReadOnly() && !spec.readOnly && !spec.calculate
        && !spec.field.isEmpty() && stored
        && (newRow || !set_.isIdentityColumn(spec.field));
    if (!editable)
        return f;
    if (spec.format == ColumnFormat::Check)
        return f | Qt::ItemIsUserCheckable;
    return f | Qt::ItemIsEditable;
}

bool RecordTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Goes through flags() so a write obeys the same rules the view shows.
    if (!index.isValid() || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    const ColumnSpec &spec = columns_[index.column()];
    if (role == Qt::CheckStateRole) {
        if (spec.format != ColumnFormat::Check)
            return false;
        // The check state is stored as the column's checkedValue or uncheckedValue, not as a
        // boolean.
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

// Does nothing, so a view calling it never drops a row in edit; cancel() is the way to drop one.
void RecordTableModel::revert()
{
}

}  // namespace lumbra::ui
