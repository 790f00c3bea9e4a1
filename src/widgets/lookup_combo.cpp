/*
 * A combo box whose drop-down is a table showing every column of a lookup model, while it stores
 * one key column. setLookupModel installs the model and clears the choice. setValue then finds the
 * row through rowOfKey, and value and chosenValue read that row's EditRole data. When the box is
 * editable, typed text that differs from the chosen row's text becomes the value itself.
 * valueChosen is emitted when a row is picked from the list, and when typing ends with text that
 * does not match the chosen row.
 */
#include "widgets/lookup_combo.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>

namespace lumbra::ui {

LookupCombo::LookupCombo(QWidget *parent) : QComboBox(parent), table_(new QTableView(this))
{
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->setVisible(false);
    table_->setShowGrid(false);
    table_->setWordWrap(false);
    setView(table_);
    // Long lists (projects, employees) show a screenful at once.
    setMaxVisibleItems(kVisibleRows);
    setPickOnly(true);
    connect(this, &QComboBox::activated, this, [this] { emit valueChosen(value()); });
}

void LookupCombo::setLookupModel(QAbstractItemModel *model, int keyColumn, int displayColumn)
{
    keyColumn_ = keyColumn;
    setModel(model);
    setModelColumn(displayColumn >= 0 ? displayColumn : keyColumn);
    // Starts with no row chosen, so value() stays invalid until setValue or the user picks a row.
    setCurrentIndex(-1);
}

void LookupCombo::setPickOnly(bool pickOnly)
{
    setEditable(!pickOnly);
    if (!pickOnly) {
        setInsertPolicy(QComboBox::NoInsert);
        connect(lineEdit(), &QLineEdit::editingFinished, this, [this] {
            // Picking from the list already emits through activated; this emits only for typed
            // text that no row matches.
            if (currentIndex() < 0 || currentText() != itemText(currentIndex()))
                emit valueChosen(value());
        });
    }
}

int LookupCombo::rowOfKey(const QVariant &v) const
{
    QAbstractItemModel *m = model();
    // A null or invalid key never matches a row, even if the key column holds empty values.
    if (!m || !v.isValid() || v.isNull())
        return -1;
    const QString key = v.toString();
    for (int r = 0; r < m->rowCount(); ++r) {
        const QVariant k = m->data(m->index(r, keyColumn_), Qt::EditRole);
        // Keys are compared as text, so the integer 12 matches "12", and "abc" matches "ABC".
        if (k.toString().compare(key, Qt::CaseInsensitive) == 0)
            return r;
    }
    return -1;
}

QVariant LookupCombo::value() const
{
    const int r = currentIndex();
    if (isEditable()) {
        // Typed text that differs from the chosen row's is the value itself.
        if (r < 0 || currentText() != itemText(r))
            return currentText().isEmpty() ? QVariant() : QVariant(currentText());
    }
    return r < 0 ? QVariant() : chosenValue(keyColumn_);
}

QVariant LookupCombo::chosenValue(int column) const
{
    const int r = currentIndex();
    QAbstractItemModel *m = model();
    if (r < 0 || !m)
        return {};
    return m->data(m->index(r, column), Qt::EditRole);
}

void LookupCombo::setValue(const QVariant &v)
{
    const int r = rowOfKey(v);
    setCurrentIndex(r);
    // With no matching row, an editable box shows v as text, and a null v shows as empty.
    if (r < 0 && isEditable())
        setEditText(v.isNull() ? QString() : v.toString());
}

void LookupCombo::showPopup()
{
    // The list is as wide as its columns, whatever the width of the box.
    table_->resizeColumnsToContents();
    int width = 0;
    for (int c = 0; c < table_->model()->columnCount(); ++c) {
        if (!table_->isColumnHidden(c))
            width += table_->columnWidth(c);
    }
    // Adds the scroll bar's width plus a small margin. For example, columns of 60 and 140 with a
    // 17-pixel scroll bar give a width of 221.
    table_->setMinimumWidth(width + table_->verticalScrollBar()->sizeHint().width() + 4);
    QComboBox::showPopup();
}

}  // namespace lumbra::ui
