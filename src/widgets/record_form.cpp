/*
 * Keeps widgets in step with one field each of the model's current row. Each bind method connects
 * the widget's change signal to write(), which calls setValue on the model. It then records a
 * Binding whose show function puts a value back into the widget. refresh walks the bindings,
 * showing values and setting enabled/read-only state, and runs on every current-row, state, reset
 * or current-row data change. The showing_ flag stops the widgets' own change signals from writing
 * back while refresh fills them. An event filter on text boxes turns keys on locked rows into an
 * edit request and switches number boxes to edit text on focus.
 */
#include "widgets/record_form.h"

#include "widgets/date_edit.h"
#include "widgets/lookup_combo.h"
#include "widgets/messages.h"
#include "widgets/record_table_model.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QEvent>

namespace lumbra::ui {

namespace {

/// Marks a text box this form made read-only (its own read-only state stays).
constexpr const char *kLockedByForm = "lumbraLockedByForm";

// The property records that this function set read-only, so unlocking only undoes its own lock. A
// box made read-only by its caller never gets the property and stays read-only.
void lockBox(QLineEdit *edit, bool locked)
{
    if (locked && !edit->isReadOnly()) {
        edit->setReadOnly(true);
        edit->setProperty(kLockedByForm, true);
    } else if (!locked && edit->property(kLockedByForm).toBool()) {
        edit->setReadOnly(false);
        edit->setProperty(kLockedByForm, false);
    }
}

/// Whether key would change the text of a box.
bool changesText(const QKeyEvent *key)
{
    // Paste and cut are tested first because they carry Ctrl, which the next test rejects as a
    // shortcut. Backspace and Delete have no printable text, so they are named outright.
    if (key->matches(QKeySequence::Paste) || key->matches(QKeySequence::Cut))
        return true;
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    if (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete)
        return true;
    return !key->text().isEmpty() && key->text().front().isPrint();
}

}  // namespace

RecordForm::RecordForm(RecordTableModel *model, QObject *parent) : QObject(parent), model_(model)
{
    connect(model, &RecordTableModel::currentRowChanged, this, &RecordForm::refresh);
    // A text box still being typed in gives its text before the row is written or
    // left (a click on "Enregistrer" does not take the focus from it).
    connect(model, &RecordTableModel::commitEditors, this, [this] {
        // Modified is cleared before emitting so the editingFinished handlers write once. A second
        // commitEditors finds nothing modified and sends nothing.
        for (const Binding &b : bindings_) {
            auto *edit = qobject_cast<QLineEdit *>(b.widget.data());
            if (edit && edit->isModified()) {
                edit->setModified(false);
                emit edit->editingFinished();
            }
        }
    });
    connect(model, &RecordTableModel::stateChanged, this, &RecordForm::refresh);
    connect(model, &QAbstractItemModel::modelReset, this, &RecordForm::refresh);
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &from, const QModelIndex &to) {
                // Only a change covering the current row is shown again. Edits to other rows leave
                // the editors alone.
                const int row = model_->currentRow();
                if (row >= from.row() && row <= to.row())
                    refresh();
            });
}

bool RecordForm::fieldWritable(const QString &field) const
{
    if (!model_ || model_->isReadOnly() || model_->currentRow() < 0)
        return false;
    // A field with no column in the model counts as writable whenever the model is and a row is
    // current.
    const int c = model_->columnOf(field);
    return c < 0 || !model_->column(c).readOnly;
}

void RecordForm::add(QWidget *widget, const QString &field,
                     std::function<void(const QVariant &)> show)
{
    bindings_.push_back({field, widget, std::move(show)});
    // Only text boxes get the filter, for the locked-row keys and number focus handling in
    // eventFilter.
    if (qobject_cast<QLineEdit *>(widget))
        widget->installEventFilter(this);
    // Refreshing at once shows the current value in the new widget and sets its enabled state.
    refresh();
}

void RecordForm::setRowLocked(std::function<bool(int row)> locked)
{
    rowLocked_ = std::move(locked);
    refresh();
}

bool RecordForm::isCurrentRowLocked() const
{
    const int row = model_ ? model_->currentRow() : -1;
    // With no lock function set, no row is locked.
    return row >= 0 && rowLocked_ && rowLocked_(row);
}

bool RecordForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched->property(kLockedByForm).toBool()
        && changesText(static_cast<QKeyEvent *>(event))) {
        // The rules say why the row cannot change (one message for one key).
        if (model_)
            model_->edit();
        // Returning true swallows the key, so the box text never changes. model_->edit() lets the
        // model's rules refuse the edit and say why.
        return true;
    }
    if (event->type() == QEvent::FocusIn && model_) {
        // A number box is typed without its grouping and currency sign.
        auto *edit = qobject_cast<QLineEdit *>(watched);
        // numberEdits_ holds only number boxes, and a box already typed in is left as typed. For
        // example, focusing a box showing "1 341.50 $" makes it "1341.50".
        const auto found = numberEdits_.constFind(edit);
        if (edit && found != numberEdits_.constEnd() && !edit->isModified())
            edit->setText(found->editText(model_->value(model_->currentRow(), found->field)));
    }
    return QObject::eventFilter(watched, event);
}

void RecordForm::refresh()
{
    // The guard also stops refresh from re-entering itself when a show function's widget signal
    // leads back to a model signal.
    if (!model_ || showing_)
        return;
    showing_ = true;
    const int row = model_->currentRow();
    const bool locked = isCurrentRowLocked();
    for (const Binding &b : bindings_) {
        if (!b.widget)
            continue;
        // With no current row, every widget gets an invalid QVariant and shows empty.
        b.show(row >= 0 ? model_->value(row, b.field) : QVariant());
        const bool writable = fieldWritable(b.field);
        // A locked row's text boxes stay readable and selectable; its lists and
        // check boxes cannot be opened.
        if (auto *edit = qobject_cast<QLineEdit *>(b.widget.data())) {
            // A text box of a locked row stays enabled but read-only, so its text can still be
            // selected and copied. Only a field that is not writable disables it.
            edit->setEnabled(writable);
            lockBox(edit, locked && writable);
        } else {
            b.widget->setEnabled(writable && !locked);
        }
    }
    showing_ = false;
}

void RecordForm::write(const QString &field, const QVariant &value)
{
    if (showing_ || !model_)
        return;
    // setValue returns false when the model refuses the value; refresh then puts the stored value
    // back into the widget.
    if (!model_->setValue(model_->currentRow(), field, value))
        refresh();
}

void RecordForm::bindLineEdit(QLineEdit *edit, const QString &field)
{
    if (const int width = model_->schemaWidth(field); width > 0)
        edit->setMaxLength(width);
    connect(edit, &QLineEdit::editingFinished, this, [this, edit, field] {
        // editingFinished also fires when focus leaves an unchanged box. The comparison keeps that
        // from starting an edit of the row.
        if (edit->text() != model_->value(model_->currentRow(), field).toString())
            write(field, edit->text());
    });
    add(edit, field, [edit](const QVariant &v) { edit->setText(v.toString()); });
}

void RecordForm::bindMasked(QLineEdit *edit, const QString &field, const QString &inputMask,
                            QLineEdit::EchoMode echo)
{
    edit->setInputMask(inputMask);
    edit->setEchoMode(echo);
    bindLineEdit(edit, field);
}

void RecordForm::bindNumber(QLineEdit *edit, const ColumnSpec &spec)
{
    edit->setAlignment(Qt::AlignRight);
    const QString field = spec.field;
    // The box reads as the column shows its values ("1 341.50 $"); while the clerk is
    // in it, it holds the value to type over ("1341.50").
    const auto shown = [edit, spec](const QVariant &v) {
        return edit->hasFocus() ? spec.editText(v) : spec.display(v);
    };
    connect(edit, &QLineEdit::editingFinished, this, [this, edit, spec, shown] {
        const QVariant current = model_->value(model_->currentRow(), spec.field);
        // Text matching either form of the current value means nothing was typed. For example, a
        // box left showing "1 341.50 $" writes nothing and just switches to the form that fits the
        // focus.
        if (edit->text() == spec.editText(current) || edit->text() == spec.display(current)) {
            edit->setText(shown(current));
            return;
        }
        const QVariant v = spec.parse(edit->text());
        if (!v.isValid()) {
            // Refused as typed: nothing is written and the box shows the value again.
            showMessage(edit, spec.problem(edit->text()));
            refresh();
            return;
        }
        write(spec.field, v);
        // The value is read back from the model after the write, so the box shows what the row now
        // holds rather than what was typed.
        if (model_)
            edit->setText(shown(model_->value(model_->currentRow(), spec.field)));
    });
    edit->installEventFilter(this);
    // Kept for the FocusIn handling in eventFilter, which needs the column's edit format.
    numberEdits_.insert(edit, spec);
    add(edit, field, [edit, shown](const QVariant &v) { edit->setText(shown(v)); });
}

void RecordForm::bindDate(DateEdit *edit, const QString &field)
{
    connect(edit, &DateEdit::valueChanged, this, [this, field](const QDate &d) {
        // An empty picker writes a null QDate-typed value, emptying the field.
        write(field, d.isValid() ? QVariant(d) : QVariant(QMetaType(QMetaType::QDate)));
    });
    add(edit, field, [edit](const QVariant &v) {
        // A default ColumnSpec turned into a date column lends its parser. Values stored as text
        // or as dates therefore both reach the picker as a QDate, or as an invalid date when they
        // do not parse.
        ColumnSpec spec;
        spec.date();
        const QVariant parsed = spec.parse(spec.editText(v));
        edit->setValue(parsed.typeId() == QMetaType::QDate ? parsed.toDate() : QDate());
    });
}

void RecordForm::bindCheck(QCheckBox *box, const QString &field, const QVariant &checked,
                           const QVariant &unchecked)
{
    // toggled also fires when refresh calls setChecked. write returns early during refresh, so
    // that does not write back.
    connect(box, &QCheckBox::toggled, this, [this, field, checked, unchecked](bool on) {
        write(field, on ? checked : unchecked);
    });
    ColumnSpec spec;
    spec.check(checked, unchecked);
    add(box, field, [box, spec](const QVariant &v) { box->setChecked(spec.isChecked(v)); });
}

void RecordForm::bindRadio(QButtonGroup *group, const QString &field, const QVariantList &values)
{
    connect(group, &QButtonGroup::idClicked, this, [this, field, values](int id) {
        // Ids outside values write nothing. Buttons added to a QButtonGroup without an explicit id
        // get negative ids, so they are ignored.
        if (id >= 0 && id < values.size())
            write(field, values.at(id));
    });
    // The group is a list of widgets, not one: enable state follows the first button.
    QWidget *first = group->buttons().isEmpty() ? nullptr : group->buttons().first();
    auto show = [group, values](const QVariant &v) {
        // The last matching value wins. With no match, found is -1, group->button(-1) is null, and
        // the checked button is cleared instead.
        int found = -1;
        for (int i = 0; i < values.size(); ++i) {
            if (values.at(i).toString() == v.toString())
                found = i;
        }
        QAbstractButton *b = group->button(found);
        if (b) {
            b->setChecked(true);
        } else if (QAbstractButton *on = group->checkedButton()) {
            // No value: no button is checked.
            group->setExclusive(false);
            on->setChecked(false);
            group->setExclusive(true);
        }
    };
    // Only the first button's binding shows values. The other buttons get do-nothing show
    // functions so refresh still enables and disables each of them.
    bindings_.push_back({field, first, show});
    for (QAbstractButton *b : group->buttons()) {
        if (b != first)
            bindings_.push_back({field, b, [](const QVariant &) {}});
    }
    refresh();
}

void RecordForm::bindCombo(QComboBox *combo, const QString &field,
                           const std::vector<Choice> &choices)
{
    combo->clear();
    for (const Choice &c : choices)
        combo->addItem(c.label, c.value);
    // activated fires only on a user's choice, not on setCurrentIndex from refresh, so showing a
    // value never writes it.
    connect(combo, &QComboBox::activated, this,
            [this, combo, field](int i) { write(field, combo->itemData(i)); });
    add(combo, field, [combo](const QVariant &v) {
        int found = -1;
        for (int i = 0; i < combo->count(); ++i) {
            if (combo->itemData(i).toString() == v.toString())
                found = i;
        }
        // A value not in the list gives -1, which shows the box with nothing selected.
        combo->setCurrentIndex(found);
    });
}

void RecordForm::bindLookup(LookupCombo *combo, const QString &field)
{
    connect(combo, &LookupCombo::valueChosen, this,
            [this, field](const QVariant &v) { write(field, v); });
    // Only valueChosen writes. setValue from refresh is expected not to emit it, like the other
    // bindings whose refresh path is guarded.
    add(combo, field, [combo](const QVariant &v) { combo->setValue(v); });
}

}  // namespace lumbra::ui
