#pragma once

#include "widgets/column_spec.h"

#include <QHash>
#include <QLineEdit>
#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;

namespace lumbra::ui {

class DateEdit;
class LookupCombo;
class RecordTableModel;

/// Editors bound to fields of the current row of a RecordTableModel: each shows the
/// field's value when the current row changes and writes what the user types into
/// the row (starting its edit; the navigator's "Enregistrer", Enter in a grid, or
/// moving to another row posts it). Text boxes take the schema's width as their
/// maximum length; editors are read-only when the model or the field is.
///
///     auto *form = new RecordForm(constants, this);
///     form->bindLineEdit(ui->codeEdit, "CODE");
///     form->bindNumber(ui->rateEdit, ColumnSpec("TAUX", {}).picture("0.000"));
///     form->bindDate(ui->startEdit, "DATE_D_MEM");
///     form->bindCheck(ui->corde, "APP_CORDE", "O", "N");
///     form->bindRadio(ui->vacation, "POS_VAC", {"1", "2", …});   // button id → value
///     form->bindCombo(ui->type, "TYPE_ACT", {{"H", "H - Homme"}, {"M", "M - Machine"}});
///     form->bindLookup(ui->contract, "CONTRAT");
class RecordForm : public QObject {
    Q_OBJECT
public:
    explicit RecordForm(RecordTableModel *model, QObject *parent = nullptr);

    RecordTableModel *model() const { return model_; }

    /// A text box (its echo mode and input mask are the caller's: a password box
    /// shows "*" with QLineEdit::Password).
    void bindLineEdit(QLineEdit *edit, const QString &field);
    /// A text box with an input mask or hidden input ("*" for each character).
    void bindMasked(QLineEdit *edit, const QString &field, const QString &inputMask,
                    QLineEdit::EchoMode echo = QLineEdit::Normal);
    /// A number box shown through the column's format ("1 341.50 $") and, while it has
    /// the focus, as its editable text ("1341.50"); typed text is read as the column
    /// reads it, a refusal told in French with nothing written.
    void bindNumber(QLineEdit *edit, const ColumnSpec &spec);
    /// A date picker; text dates are stored "yyyy/mm/dd".
    void bindDate(DateEdit *edit, const QString &field);
    /// A check box storing checked / unchecked.
    void bindCheck(QCheckBox *box, const QString &field, const QVariant &checked = true,
                   const QVariant &unchecked = false);
    /// A group of radio buttons: the button with id i stores values[i].
    void bindRadio(QButtonGroup *group, const QString &field, const QVariantList &values);
    /// A fixed list of values with their labels.
    void bindCombo(QComboBox *combo, const QString &field, const std::vector<Choice> &choices);
    /// A look-up list storing its key column.
    void bindLookup(LookupCombo *combo, const QString &field);

    /// Shows the current row's values again in every bound editor.
    void refresh();

    /// Rows shown read-only whatever the model allows (a locked record): text boxes
    /// become read-only, the other editors disabled. A key that would change a text
    /// box asks the row to go into edit, so the record rules' refusal shows once for
    /// each key.
    void setRowLocked(std::function<bool(int row)> locked);
    /// Whether the current row is shown read-only.
    bool isCurrentRowLocked() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Binding {
        QString field;
        QPointer<QWidget> widget;
        std::function<void(const QVariant &)> show;
    };
    void add(QWidget *widget, const QString &field, std::function<void(const QVariant &)> show);
    /// Writes value into the current row; refreshes the editor when refused.
    void write(const QString &field, const QVariant &value);
    bool fieldWritable(const QString &field) const;

    QPointer<RecordTableModel> model_;
    std::vector<Binding> bindings_;
    std::function<bool(int row)> rowLocked_;
    QHash<const QObject *, ColumnSpec> numberEdits_;
    bool showing_ = false;
};

}  // namespace lumbra::ui
