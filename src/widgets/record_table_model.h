#pragma once

#include "data/record.h"
#include "data/record_set.h"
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

/// The rows of a data::RecordSet shown in grids, navigators and bound editors. The
/// set holds the query, the current row, the edit state and master/detail; this
/// model adds what only a view needs (columns, display text, sorting by shown
/// value, colours) and turns the set's exceptions into the program's message boxes,
/// returning false where the set refused.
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
class RecordTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using State = data::RecordSet::State;

    /// writer must outlive the model. schema gives column types and text widths
    /// (the pay schema when null).
    explicit RecordTableModel(data::RecordWriter &writer, QObject *parent = nullptr,
                              const db::SchemaDef *schema = nullptr);
    ~RecordTableModel() override;

    /// The headless rows under this model.
    data::RecordSet &recordSet() { return set_; }
    const data::RecordSet &recordSet() const { return set_; }

    // --- Source -----------------------------------------------------------------
    void setTable(const QString &table) { set_.setTable(table); }
    void setQuery(const QString &selectSql, const QVariantList &values = {},
                  const QString &editTable = {})
    {
        set_.setQuery(selectSql, values, editTable);
    }
    void setFilter(const QString &condition, const QVariantList &values = {})
    {
        set_.setFilter(condition, values);
    }
    void setOrderBy(const QString &orderBy) { set_.setOrderBy(orderBy); }
    /// Reads the rows again (see RecordSet::select). False when refused or failed.
    bool select();
    QString table() const { return set_.table(); }

    // --- Columns ------------------------------------------------------------------
    /// The columns shown, in order. Without this call every field of the source is
    /// shown with its name as title.
    void setColumns(std::vector<ColumnSpec> columns);
    const std::vector<ColumnSpec> &columns() const { return columns_; }
    const ColumnSpec &column(int column) const { return columns_.at(column); }
    /// Index of the column showing field; -1 when not shown.
    int columnOf(const QString &field) const;
    void setColumnReadOnly(const QString &field, bool readOnly);
    /// Text width of field in the schema (0 when unknown or unlimited).
    int schemaWidth(const QString &field) const;
    QStringList fieldNames() const { return set_.fieldNames(); }

    // --- Permissions --------------------------------------------------------------
    void setReadOnly(bool readOnly) { set_.setReadOnly(readOnly); }
    bool isReadOnly() const { return set_.isReadOnly(); }
    void setInsertAllowed(bool allowed) { set_.setInsertAllowed(allowed); }
    void setDeleteAllowed(bool allowed) { set_.setDeleteAllowed(allowed); }
    bool canInsert() const { return set_.canInsert(); }
    bool canDelete() const { return set_.canDelete(); }
    /// The question asked before deleting; empty deletes without asking.
    void setDeleteQuestion(const QString &question) { deleteQuestion_ = question; }
    /// Where message boxes of this model appear (a grid sets itself).
    void setMessageParent(QWidget *parent) { messageParent_ = parent; }

    // --- Values ---------------------------------------------------------------------
    QVariant value(int row, const QString &field) const { return set_.value(row, field); }
    qint64 rowId(int row) const { return set_.rowId(row); }
    int rowOfId(qint64 rowId) const { return set_.rowOfId(rowId); }
    /// Sets field of row (see RecordSet::setValue). False when refused (shown).
    bool setValue(int row, const QString &field, const QVariant &value);
    data::Record record(int row) const { return set_.record(row); }

    // --- Current row and state ----------------------------------------------------
    int currentRow() const { return set_.currentRow(); }
    bool setCurrentRow(int row);
    State state() const { return set_.state(); }
    int editRow() const { return set_.editRow(); }
    bool edit();
    bool isModified() const { return set_.isModified(); }
    bool post();
    void cancel();
    bool insertRecord(bool append = false);
    /// Asks the delete question, then deletes the current row.
    bool removeCurrent();
    /// Runs action on the set; an exception is shown (a refusal as a plain message)
    /// and gives false.
    bool guard(const std::function<void()> &action);

    // --- Sorting, search, selection -----------------------------------------------
    int sortColumn() const { return sortColumn_; }
    Qt::SortOrder sortOrder() const { return sortOrder_; }
    /// First row, in shown order, whose shown text in column starts with prefix,
    /// without regard to case or accents ("lev" finds "Lévesque"); -1 when none.
    int findPrefix(int column, const QString &prefix) const;
    QVariantList keys(const QList<int> &rows, const QString &field) const;
    /// "?, ?, ?" for n values, to bind a key list in "IN (…)".
    static QString placeholders(int count);

    // --- Totals and colouring -----------------------------------------------------
    double sum(int column) const;
    void setCellStyle(CellStyleFunction function);

    // --- Master/detail ------------------------------------------------------------
    void setMaster(RecordTableModel *master,
                   const std::vector<std::pair<QString, QString>> &links);
    RecordTableModel *master() const { return master_; }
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
    void revert() override;

signals:
    /// Before the row is written or left: views push the value still in an open
    /// editor into the row, so that no typed value is lost.
    void commitEditors();
    void currentRowChanged(int row);
    void stateChanged(lumbra::data::RecordSet::State state);
    void rowPosted(int row);
    void totalsChanged();

private:
    QVariant cellValue(int row, int column) const;
    void emitRowChanged(int row);
    void checkColumns() const;

    data::RecordSet set_;
    std::vector<ColumnSpec> columns_;
    bool explicitColumns_ = false;
    QString deleteQuestion_ = QStringLiteral("Désirez-vous réellement supprimer cet enregistrement ?");
    QPointer<QWidget> messageParent_;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    CellStyleFunction cellStyle_;
    QPointer<RecordTableModel> master_;
    QModelIndexList reorderFrom_;
};

}  // namespace lumbra::ui
