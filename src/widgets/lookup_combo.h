#pragma once

#include <QComboBox>
#include <QVariant>

class QAbstractItemModel;
class QTableView;

namespace lumbra::ui {

/// A drop-down showing several columns of another table or query (for example the
/// "Code" and "Nom" of a list of companies, or an account number, name and type),
/// storing the value of one of them, the key column.
///
///     auto *activities = new RecordTableModel(writer, this);
///     const data::BoundSql query = reference::activitiesQuery();  // the subsystem's
///     activities->setQuery(query.sql, query.values);
///     activities->setColumns({{"CODE_ACT", "Code act."}, {"NOM_ACT", "Nom"}});
///     activities->select();
///     combo->setLookupModel(activities, 0);         // stores CODE_ACT
///     form->bindLookup(combo, "CODE_ACT");           // into the edited record
///
/// Pick-only (the default): only values of the list can be chosen. Otherwise the box
/// also accepts typed text that is not in the list.
class LookupCombo : public QComboBox {
    Q_OBJECT
public:
    explicit LookupCombo(QWidget *parent = nullptr);
    /// Rows the open list shows before it scrolls.
    static constexpr int kVisibleRows = 15;

    /// The list: model (not owned), the column stored, and the column shown in the
    /// closed box (the key column when -1).
    void setLookupModel(QAbstractItemModel *model, int keyColumn, int displayColumn = -1);
    QAbstractItemModel *lookupModel() const { return model(); }
    int keyColumn() const { return keyColumn_; }

    void setPickOnly(bool pickOnly);
    bool isPickOnly() const { return !isEditable(); }

    /// The stored value: the key of the chosen row, or (not pick-only) the typed text;
    /// an invalid QVariant when nothing is chosen.
    QVariant value() const;
    /// Chooses the row whose key equals v (text compared without regard to case).
    /// Without such a row, nothing is chosen (or, not pick-only, v is shown as text).
    void setValue(const QVariant &v);
    /// Row of the list holding key v; -1 when none.
    int rowOfKey(const QVariant &v) const;
    /// Value of another column of the chosen row (e.g. the name of a chosen code).
    QVariant chosenValue(int column) const;

    void showPopup() override;

signals:
    /// The user chose a value (from the list, or by typing when not pick-only).
    void valueChosen(const QVariant &value);

private:
    QTableView *table_;
    int keyColumn_ = 0;
};

}  // namespace lumbra::ui
