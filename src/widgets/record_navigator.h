#pragma once

#include <QFlags>
#include <QMap>
#include <QPointer>
#include <QWidget>

// QPointer needs the whole class.
#include "widgets/record_table_model.h"

class QShortcut;
class QToolButton;

namespace lumbra::ui {

/// The row of buttons that moves through and edits the rows of a RecordTableModel:
/// "Premier", "Précédent", "Suivant", "Dernier", "Ajouter", "Supprimer", "Modifier",
/// "Enregistrer", "Annuler", "Rafraîchir", and optionally "Page précédente" /
/// "Page suivante". Each button is enabled only when its action can run (moves
/// when there is somewhere to go, Save/Cancel while a row is in edit, Add/Delete
/// where the model allows them).
///
///     auto *nav = new RecordNavigator(this);
///     nav->setButtons(RecordNavigator::Prior | RecordNavigator::Next | RecordNavigator::Insert
///                     | RecordNavigator::Delete | RecordNavigator::Edit
///                     | RecordNavigator::Post | RecordNavigator::Cancel);
///     nav->setModel(rates);
class RecordNavigator : public QWidget {
    Q_OBJECT
public:
    enum Button {
        First = 0x1,
        PriorPage = 0x2,
        Prior = 0x4,
        Next = 0x8,
        NextPage = 0x10,
        Last = 0x20,
        Insert = 0x40,
        Delete = 0x80,
        Edit = 0x100,
        Post = 0x200,
        Cancel = 0x400,
        Refresh = 0x800,
    };
    Q_DECLARE_FLAGS(Buttons, Button)
    static constexpr Buttons kStandard{First | Prior | Next | Last | Insert | Delete | Edit | Post
                                       | Cancel | Refresh};

    explicit RecordNavigator(QWidget *parent = nullptr);

    void setModel(RecordTableModel *model);
    RecordTableModel *model() const { return model_; }
    /// Which buttons show (kStandard by default; the page moves are off).
    void setButtons(Buttons buttons);
    /// Rows moved by the page buttons.
    void setPageSize(int rows) { pageSize_ = rows; }
    /// The button, for tests and for screens that add behaviour to it.
    QToolButton *button(Button which) const { return buttons_.value(which); }

    /// Runs the action of a button (as a click does, when it is enabled).
    void trigger(Button which);
    /// A new row goes at the end rather than before the current one (rows shown in
    /// the order they were entered).
    void setInsertAppends(bool append) { insertAppends_ = append; }

    /// What Esc does: drops the row in edit, after asking when it holds typed values
    /// (the box being typed in included). False when nothing was in edit or the
    /// clerk answered "Non".
    bool cancelEdit();

protected:
    bool event(QEvent *event) override;

signals:
    /// A button's action ran (after it ran).
    void clicked(lumbra::ui::RecordNavigator::Button which);

private:
    void updateButtons();
    /// Puts the keys on scope: they answer while the focus is in it.
    void bindKeys(QWidget *scope);
    void keyPressed(Button which);
    void escapePressed();

    QPointer<RecordTableModel> model_;
    QMap<Button, QToolButton *> buttons_;
    Buttons shown_ = kStandard;
    int pageSize_ = 20;
    bool insertAppends_ = false;
    QPointer<QWidget> keyScope_;
    QList<QPointer<QShortcut>> shortcuts_;
    QPointer<QShortcut> escape_;
};

/// The question Esc asks before typed values are dropped.
QString dropEditQuestion();

/// Asks dropEditQuestion() when typed is true; "Oui" (or nothing typed) cancels the
/// row in edit of model. False when the clerk answered "Non".
bool confirmDropEdit(RecordTableModel *model, QWidget *parent, bool typed);

}  // namespace lumbra::ui

Q_DECLARE_OPERATORS_FOR_FLAGS(lumbra::ui::RecordNavigator::Buttons)
