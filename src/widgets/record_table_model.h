#pragma once

#include "data/record.h"
#include "widgets/column_spec.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QPointer>
#include <QVariantList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>


namespace lumbra::data {
class RecordWriter;
}
namespace lumbra::db {
struct SchemaDef;
struct TableDef;
struct ColumnDef;
}

namespace lumbra::ui {

/// Colours of one cell; an invalid colour keeps the grid's own.
struct CellStyle {
    QColor foreground;
    QColor background;
};

/// A colouring rule: the style of a cell from its row and column.
using CellStyleFunction = std::function<CellStyle(const RowView &row, int column)>;

/// The rows of a table (or of a query) shown in grids, navigators and bound editors,
/// with one row at a time being edited. Holds no business rule: every write goes
/// through data::RecordWriter, so the record rules of the table fire.
///
/// Source: setTable() ("SELECT rowid, * FROM table"), optionally narrowed by
/// setFilter() with bound values and ordered by setOrderBy(); or setQuery() for any
/// SELECT (read-only unless it names the table its first column is the rowid of).
///
/// Editing, as a dataset does:
/// - the first change to a row starts the edit: the row is read again through the
///   writer and BeforeEdit fires (a refusal shows its message; nothing changes);
/// - post() writes it (BeforePost, INSERT or UPDATE, AfterPost); moving to another row,
///   sorting, reloading or inserting posts first. A refusal shows its French message
///   and keeps the row in edit, and the move does not happen;
/// - cancel() drops the changes (or the new row);
/// - insertRecord() adds a row with the defaults of the NewRecord rules;
/// - removeCurrent() asks the delete question, then deletes through the writer.
///
/// Master/detail (activities on the left, their rates on the right):
///
///     auto *activities = new RecordTableModel(writer, this);
///     activities->setTable("ACTIVITE");
///     activities->setOrderBy("CODE_ACT");
///     activities->setColumns({{"CODE_ACT", "Code act."}, {"NOM_ACT", "Nom"}, …});
///     auto *rates = new RecordTableModel(writer, this);
///     rates->setTable("TAUX");
///     rates->setColumns({ColumnSpec("TAUX_CLAS", "Taux").picture("0.000"), …});
///     rates->setMaster(activities, {{"CODE_ACT", "CODE_ACT"}});
///     activities->select();             // the rates follow the current activity
///     activityGrid->setRecordModel(activities);
///     rateGrid->setRecordModel(rates);  // entering it posts a pending activity
///     activityNavigator->setModel(activities);
///     rateNavigator->setModel(rates);
///
/// A detail reloads whenever its master's current row changes or is posted; a new
/// detail row receives the master's link values (after the NewRecord rules, for the
/// link columns they left empty). A master does not leave its row while one of its
/// details holds changes that cannot be posted.
class RecordTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class State { Browse, Edit, Insert };

    /// writer must outlive the model. schema gives column types and text widths
    /// (the pay schema when null).
    explicit RecordTableModel(data::RecordWriter &writer, QObject *parent = nullptr,
                              const db::SchemaDef *schema = nullptr);
    ~RecordTableModel() override;

    // --- Source -----------------------------------------------------------------
    /// Rows of a table; editable.
    void setTable(const QString &table);
    /// Rows of any SELECT with its bound values. When editTable is given, the first
    /// column of the query must be that table's rowid, and rows are editable.
    void setQuery(const QString &selectSql, const QVariantList &values = {},
                  const QString &editTable = {});
    /// A WHERE condition with "?" marks and their values ("CODE_ACT = ?", {code});
    /// empty for all rows. Takes effect at the next select().
    void setFilter(const QString &condition, const QVariantList &values = {});
    /// ORDER BY text ("CODE_ACT", "DESCRIP, TAUX_CLAS"); takes effect at select().
    void setOrderBy(const QString &orderBy);
    /// Reads the rows again (after posting a pending edit). The current row stays on
    /// the same rowid when it is still there, else goes to the first row.
    /// Returns false when a pending edit could not be posted or the query failed.
    bool select();
    QString table() const { return table_; }

    // --- Columns ------------------------------------------------------------------
    /// The columns shown, in order. Without this call every field of the source is
    /// shown with its name as title. Called before or after select().
    void setColumns(std::vector<ColumnSpec> columns);
    const std::vector<ColumnSpec> &columns() const { return columns_; }
    const ColumnSpec &column(int column) const { return columns_.at(column); }
    /// Index of the column showing field; -1 when not shown.
    int columnOf(const QString &field) const;
    void setColumnReadOnly(const QString &field, bool readOnly);
    /// Text width of field in the schema (0 when unknown or unlimited).
    int schemaWidth(const QString &field) const;
    /// Field list of the source, as the last select() read it.
    QStringList fieldNames() const { return fields_; }

    // --- Permissions --------------------------------------------------------------
    void setReadOnly(bool readOnly);
    bool isReadOnly() const;
    void setInsertAllowed(bool allowed) { insertAllowed_ = allowed; emit stateChanged(state_); }
    void setDeleteAllowed(bool allowed) { deleteAllowed_ = allowed; emit stateChanged(state_); }
    bool canInsert() const;
    bool canDelete() const;
    /// The question asked before deleting; empty deletes without asking.
    void setDeleteQuestion(const QString &question) { deleteQuestion_ = question; }
    /// Where message boxes of this model appear (a grid sets itself).
    void setMessageParent(QWidget *parent) { messageParent_ = parent; }

    // --- Values ---------------------------------------------------------------------
    /// Value of field in row (the edited value for the row in edit); invalid when the
    /// row or the field does not exist.
    QVariant value(int row, const QString &field) const;
    qint64 rowId(int row) const;
    /// Row holding rowid; -1 when none.
    int rowOfId(qint64 rowId) const;
    /// Sets field of row, starting the edit of the row when needed (posting another
    /// row in edit first). Returns false when refused (messages were shown).
    bool setValue(int row, const QString &field, const QVariant &value);
    /// The record of the row in edit, or a copy of the row's stored values.
    data::Record record(int row) const;

    // --- Current row and state ----------------------------------------------------
    int currentRow() const { return current_; }
    /// Moves to row (-1 for none), posting the row in edit first (a new row left
    /// untouched since its defaults is dropped instead, as a dataset does). Returns
    /// false when the post was refused; the current row then stays.
    bool setCurrentRow(int row);
    State state() const { return state_; }
    /// Row in edit or being inserted; -1 in browse state.
    int editRow() const { return state_ == State::Browse ? -1 : editRow_; }
    /// Starts editing the current row (BeforeEdit). False when refused.
    bool edit();
    /// Whether the row in edit holds changes since it was started.
    bool isModified() const { return state_ != State::Browse && modified_; }
    /// Writes the row in edit. True when nothing was pending.
    bool post();
    /// Drops the changes of the row in edit; a new row disappears.
    void cancel();
    /// Adds a new row with the NewRecord defaults, before the current row, or at the
    /// end when append is true. Posts the row in edit (and pending masters) first.
    bool insertRecord(bool append = false);
    /// Asks the delete question, then deletes the current row.
    bool removeCurrent();

    // --- Sorting, search, selection -----------------------------------------------
    /// Column the rows were last sorted on by sort(); -1 when in source order.
    int sortColumn() const { return sortColumn_; }
    Qt::SortOrder sortOrder() const { return sortOrder_; }
    /// First row, in shown order, whose shown text in column starts with prefix
    /// (without regard to case); -1 when none.
    int findPrefix(int column, const QString &prefix) const;
    /// Values of field in rows, in the order given.
    QVariantList keys(const QList<int> &rows, const QString &field) const;
    /// "?, ?, ?" for n values, to bind a key list in "IN (…)".
    static QString placeholders(int count);

    // --- Totals and colouring -----------------------------------------------------
    /// Sum of the numeric values of column over all rows.
    double sum(int column) const;
    /// A colouring rule for every cell (foreground and background roles).
    void setCellStyle(CellStyleFunction function);

    // --- Master/detail ------------------------------------------------------------
    /// Follows master: links are pairs (detail field, master field). The detail is
    /// filtered on equality with the master's current values (AND its own filter).
    void setMaster(RecordTableModel *master,
                   const std::vector<std::pair<QString, QString>> &links);
    RecordTableModel *master() const { return master_; }
    /// Posts pending changes of the masters (called when the user enters a detail
    /// grid). False when refused.
    bool postMasters();

    // --- QAbstractItemModel -------------------------------------------------------
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

public slots:
    /// Does nothing: item views call it whenever their current row changes. DataGrid
    /// posts on Enter and when the row changes, through post() and setCurrentRow().
    bool submit() override;
    /// Does nothing; DataGrid cancels on Esc through cancel().
    void revert() override;

signals:
    void currentRowChanged(int row);
    void stateChanged(lumbra::ui::RecordTableModel::State state);
    /// A row was written to the database.
    void rowPosted(int row);
    /// Sums or other totals may have changed.
    void totalsChanged();

private:
    struct Row {
        qint64 rowId = 0;
        QVariantList values;  // by fields_ index
    };

    bool runWrite(const std::function<void()> &action);
    bool leaveRow();
    QVariant cellValue(int row, int column) const;
    QVariantList currentLinkValues() const;
    void reloadFromMaster(bool force);
    bool beginEdit(int row);
    void setState(State state);
    QString buildSql(QVariantList &values) const;
    bool load();
    int fieldIndex(const QString &field) const;
    QVariant storedForm(const QString &field, const QVariant &value) const;
    void refreshFromBuffer(int row);
    bool detailsCanLeave();
    const db::ColumnDef *schemaColumn(const QString &field) const;
    void emitRowChanged(int row);

    data::RecordWriter &writer_;
    const db::SchemaDef *schema_;
    QString table_;
    QString query_;
    QVariantList queryValues_;
    QString filter_;
    QVariantList filterValues_;
    QString orderBy_;

    QStringList fields_;
    QHash<QString, int> fieldIndex_;  // lower-case name → index in fields_
    std::vector<Row> rows_;
    std::vector<ColumnSpec> columns_;
    bool explicitColumns_ = false;

    int current_ = -1;
    State state_ = State::Browse;
    int editRow_ = -1;
    data::Record buffer_;
    bool modified_ = false;

    bool readOnly_ = false;
    bool insertAllowed_ = true;
    bool deleteAllowed_ = true;
    QString deleteQuestion_ = QStringLiteral("Désirez-vous réellement supprimer cet enregistrement ?");
    QPointer<QWidget> messageParent_;

    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    CellStyleFunction cellStyle_;

    QPointer<RecordTableModel> master_;
    std::vector<std::pair<QString, QString>> links_;
    std::vector<QPointer<RecordTableModel>> details_;
    QVariantList lastLinkValues_;
};

}  // namespace lumbra::ui
