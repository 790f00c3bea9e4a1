#pragma once

#include "data/record.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <utility>
#include <vector>

namespace lumbra::db {
struct SchemaDef;
struct ColumnDef;
}

namespace lumbra::data {

class RecordWriter;

/// The rows of a table (or of a query) with one row at a time being edited, as a
/// dataset has them. Headless: grids adapt it through ui::RecordTableModel, and
/// operations and tests drive it directly. Every write goes through the
/// RecordWriter, so the record rules of the table fire. Failures and refusals are
/// exceptions (UserError, RuleRefusal); the state is left as it was before the
/// refused step.
///
/// Editing:
/// - setValue() on a row in browse state starts its edit (the row is read again and
///   BeforeEdit fires);
/// - post() writes it; moving to another row, reloading or inserting posts first, and a
///   new row left untouched since its defaults is dropped instead;
/// - cancel() drops the changes (or the new row).
///
/// Master/detail by explicit key: setMaster(master, {{"CODE_ACT", "CODE_ACT"}}) keeps
/// the detail filtered on the master's current values, gives a new detail row those
/// values before its NewRecord rules fire, and keeps the master on its row while the
/// detail holds changes that cannot be posted.
class RecordSet : public QObject {
    Q_OBJECT
public:
    enum class State { Browse, Edit, Insert };

    /// writer must outlive the set. schema gives column types (the pay schema when null).
    explicit RecordSet(RecordWriter &writer, const db::SchemaDef *schema = nullptr,
                       QObject *parent = nullptr);
    ~RecordSet() override;

    // --- Source -------------------------------------------------------------------
    /// Rows of a table; editable. Read with the declared columns, by name.
    void setTable(const QString &table);
    /// Rows of any SELECT with its bound values. When editTable is given, the first
    /// column of the query must be that table's rowid, and rows are editable.
    void setQuery(const QString &selectSql, const QVariantList &values = {},
                  const QString &editTable = {});
    /// A WHERE condition with "?" marks and their values; takes effect at select().
    void setFilter(const QString &condition, const QVariantList &values = {});
    /// ORDER BY text; takes effect at select().
    void setOrderBy(const QString &orderBy);
    /// Reads the rows again after leaving the row in edit. The current row stays on the
    /// same rowid when it is still there, else goes to the first row.
    void select();
    const QString &table() const { return table_; }
    /// Field names of the source as the last select() read them.
    const QStringList &fieldNames() const { return fields_; }
    bool hasField(const QString &field) const { return fieldIndex(field) >= 0; }
    /// The schema column of field in the edited table; nullptr when not declared.
    const db::ColumnDef *schemaColumn(const QString &field) const;
    /// True when field alone is a unique key of the edited table (an activity's,
    /// crew's, species' code): other tables refer to rows by it, so a stored row keeps
    /// it; only a new row takes one.
    bool isIdentityColumn(const QString &field) const;

    // --- Permissions --------------------------------------------------------------
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return readOnly_ || table_.isEmpty(); }
    void setInsertAllowed(bool allowed);
    void setDeleteAllowed(bool allowed);
    bool canInsert() const;
    bool canDelete() const;

    // --- Values -------------------------------------------------------------------
    int rowCount() const { return int(rows_.size()); }
    /// Value of field in row (the edited value for the row in edit). Invalid for a row
    /// out of range; throws UnknownColumn for a field the source does not hold.
    QVariant value(int row, const QString &field) const;
    qint64 rowId(int row) const;
    /// Row holding rowid; -1 when none.
    int rowOfId(qint64 rowId) const;
    /// Sets field of row, moving to it and starting its edit when needed.
    void setValue(int row, const QString &field, const QVariant &value);
    /// The record of the row in edit, or a copy of the row's stored values.
    Record record(int row) const;

    // --- Current row and state ----------------------------------------------------
    int currentRow() const { return current_; }
    /// Moves to row (-1 for none), leaving the row in edit first.
    void setCurrentRow(int row);
    State state() const { return state_; }
    /// Row in edit or being inserted; -1 in browse state.
    int editRow() const { return state_ == State::Browse ? -1 : editRow_; }
    bool isModified() const { return state_ != State::Browse && modified_; }
    /// Starts editing the current row (BeforeEdit).
    void edit();
    /// Writes the row in edit; nothing when in browse state.
    void post();
    /// Drops the changes of the row in edit; a new row disappears.
    void cancel();
    /// Adds a new row with the NewRecord defaults, before the current row or at the end.
    void insertRecord(bool append = false);
    /// Deletes the current row (a new row is just dropped).
    void removeCurrent();
    /// Values given to every new row before its NewRecord rules fire: what the
    /// operation that inserts knows (the place a transport rate belongs to ...).
    void setNewRecordValues(std::function<QVariantMap()> values);

    /// Puts the rows in a new order: order[i] is the old index of the new row i.
    /// Leaves the row in edit first.
    void reorder(const std::vector<int> &order);

    // --- Master/detail ------------------------------------------------------------
    /// Follows master: links are pairs (detail field, master field).
    void setMaster(RecordSet *master, const std::vector<std::pair<QString, QString>> &links);
    RecordSet *master() const { return master_; }
    /// Posts pending changes of the masters, outermost first.
    void postMasters();

signals:
    void aboutToReset();
    void reset();
    void rowAboutToBeInserted(int row);
    void rowInserted(int row);
    void rowAboutToBeRemoved(int row);
    void rowRemoved(int row);
    /// Values or the edit mark of row changed.
    void rowChanged(int row);
    /// newIndexOf[old index] is the new index of each row.
    void aboutToReorder();
    void reordered(const std::vector<int> &newIndexOf);
    void currentRowChanged(int row);
    void stateChanged(lumbra::data::RecordSet::State state);
    void permissionsChanged();
    /// A row was written to the database.
    void rowPosted(int row);
    /// Sums or other totals may have changed.
    void totalsChanged();

private:
    struct Row {
        qint64 rowId = 0;
        QVariantList values;  // by fields_ index
    };

    int fieldIndex(const QString &field) const;
    QString buildSql(QVariantList &values) const;
    void load();
    void leaveRow();
    void detailsLeave();
    void beginEdit(int row);
    void setState(State state);
    void moveTo(int row);
    /// Takes row out of the set and stands on next (or the last row).
    void dropRow(int row, int next);
    QVariantList currentLinkValues() const;
    void followMaster(bool force);
    void notifyDetails(bool force);
    QVariant storedForm(const QString &field, const QVariant &value) const;

    RecordWriter &writer_;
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

    int current_ = -1;
    State state_ = State::Browse;
    int editRow_ = -1;
    Record buffer_;
    bool modified_ = false;

    bool readOnly_ = false;
    bool insertAllowed_ = true;
    bool deleteAllowed_ = true;
    std::function<QVariantMap()> newRecordValues_;

    QPointer<RecordSet> master_;
    std::vector<std::pair<QString, QString>> links_;
    std::vector<QPointer<RecordSet>> details_;
    QVariantList lastLinkValues_;
};

}  // namespace lumbra::data
