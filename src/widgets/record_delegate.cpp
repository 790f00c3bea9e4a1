/*
 * Picks, fills and reads back the cell editors of a grid whose model is a RecordTableModel. Other
 * models get the plain QStyledItemDelegate behaviour. createEditor chooses the widget from the
 * column's ColumnSpec. setEditorData fills the widget from the cell's edit value. setModelData
 * reads the widget back and calls setData only when the value is accepted and differs from the
 * cell's. Refused values show a message through showMessage and return early, so the cell keeps
 * what it held.
 */
#include "widgets/record_delegate.h"

#include "widgets/date_edit.h"
#include "widgets/lookup_combo.h"
#include "widgets/messages.h"
#include "widgets/record_table_model.h"

#include <QComboBox>
#include <QLineEdit>

namespace lumbra::ui {

namespace {

// Null when the index belongs to another model; every method below then falls back to the base
// delegate.
const RecordTableModel *recordModel(const QModelIndex &index)
{
    return qobject_cast<const RecordTableModel *>(index.model());
}

// Turns a stored value, whether text or a date, into a QDate by writing it as edit text and
// reading it back through the column's parser. Anything that does not parse to a date gives an
// invalid QDate, which the DateEdit shows as empty.
QDate asDate(const ColumnSpec &spec, const QVariant &v)
{
    const QVariant parsed = spec.parse(spec.editText(v));
    return parsed.typeId() == QMetaType::QDate ? parsed.toDate() : QDate();
}

}  // namespace

RecordDelegate::RecordDelegate(QObject *parent) : QStyledItemDelegate(parent)
{
}

QWidget *RecordDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                      const QModelIndex &index) const
{
    const RecordTableModel *model = recordModel(index);
    if (!model)
        return QStyledItemDelegate::createEditor(parent, option, index);
    const ColumnSpec &spec = model->column(index.column());
    // The order sets which editor a column gets: a choice list wins over a look-up model, which
    // wins over the date format. The plain line edit is the fallback.
    if (!spec.choiceList.empty()) {
        auto *combo = new QComboBox(parent);
        for (const Choice &c : spec.choiceList)
            combo->addItem(c.label, c.value);
        return combo;
    }
    if (spec.lookupModel) {
        auto *combo = new LookupCombo(parent);
        combo->setLookupModel(spec.lookupModel, spec.lookupKeyColumn);
        // A clerk types the code; the list completes it and refuses what it lacks.
        combo->setPickOnly(false);
        return combo;
    }
    if (spec.format == ColumnFormat::Date)
        return new DateEdit(parent);
    auto *edit = new QLineEdit(parent);
    edit->setFrame(false);
    // Numbers are right-aligned and not length-limited. Only a text column with a positive schema
    // width gets that width as its maximum length.
    if (spec.isNumeric())
        edit->setAlignment(Qt::AlignRight);
    else if (const int width = model->schemaWidth(spec.field); width > 0)
        edit->setMaxLength(width);
    return edit;
}

void RecordDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const RecordTableModel *model = recordModel(index);
    if (!model) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    const ColumnSpec &spec = model->column(index.column());
    const QVariant v = index.data(Qt::EditRole);
    // The look-up test comes before the plain list test, so a look-up editor takes its own branch
    // even if it is also a list.
    if (auto *lookup = qobject_cast<LookupCombo *>(editor)) {
        lookup->setValue(v);
    } else if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        int found = -1;
        // The last item whose data matches as text is chosen. With no match, found stays -1 and
        // the list shows nothing selected, which setModelData then treats as "no change".
        for (int i = 0; i < combo->count(); ++i) {
            if (combo->itemData(i).toString() == v.toString())
                found = i;
        }
        combo->setCurrentIndex(found);
    } else if (auto *date = qobject_cast<DateEdit *>(editor)) {
        date->setValue(asDate(spec, v));
    } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        line->setText(spec.editText(v));
    }
}

void RecordDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                  const QModelIndex &index) const
{
    const RecordTableModel *records = recordModel(index);
    if (!records) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    const ColumnSpec &spec = records->column(index.column());
    QVariant value;
    if (auto *lookup = qobject_cast<LookupCombo *>(editor)) {
        value = lookup->value();
        // A code the list does not hold would be stored empty: refuse it, naming the
        // column, and keep what the cell held. An empty box refuses only to empty a
        // cell that held a code.
        const int row = lookup->rowOfKey(value);
        const bool emptied = !value.isValid() || value.toString().trimmed().isEmpty();
        if (row < 0) {
            if (!emptied || !index.data(Qt::EditRole).toString().isEmpty()) {
                showMessage(editor, QStringLiteral("La valeur saisie n'existe pas dans la liste "
                                                   "« %1 ».")
                                        .arg(spec.caption));
            }
            return;
        }
        // The code as the list spells it, whatever the case typed.
        value = spec.lookupModel->data(spec.lookupModel->index(row, spec.lookupKeyColumn),
                                       Qt::EditRole);
    } else if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        // Nothing selected, as when setEditorData found no matching item: the cell is left
        // untouched.
        if (combo->currentIndex() < 0)
            return;
        value = combo->currentData();
    } else if (auto *date = qobject_cast<DateEdit *>(editor)) {
        // A cleared date is stored as a null QDate-typed value, not an invalid QVariant, so the
        // cell stays a date column holding no date.
        value = date->value().isValid() ? QVariant(date->value())
                                        : QVariant(QMetaType(QMetaType::QDate));
    } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        // Text equal to the cell's own edit text means the user typed nothing, so no setData is
        // sent and the row does not go into edit.
        if (line->text() == spec.editText(index.data(Qt::EditRole)))
            return;  // unchanged: no edit starts
        value = spec.parse(line->text());
        if (!value.isValid()) {
            showMessage(editor, spec.problem(line->text()));
            return;
        }
    } else {
        return;
    }
    const QVariant before = index.data(Qt::EditRole);
    // Equality alone is not enough, because a null string and an empty string compare equal.
    // Null-ness must match too before the write is skipped.
    if (value == before && value.isNull() == before.isNull())
        return;
    model->setData(index, value, Qt::EditRole);
}

}  // namespace lumbra::ui
