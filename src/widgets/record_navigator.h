#pragma once

#include <QFlags>
#include <QMap>
#include <QPointer>
#include <QWidget>

// QPointer needs the whole class.
#include "widgets/record_table_model.h"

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

signals:
    /// A button's action ran (after it ran).
    void clicked(lumbra::ui::RecordNavigator::Button which);

private:
    void updateButtons();

    QPointer<RecordTableModel> model_;
    QMap<Button, QToolButton *> buttons_;
    int pageSize_ = 20;
};

}  // namespace lumbra::ui

Q_DECLARE_OPERATORS_FOR_FLAGS(lumbra::ui::RecordNavigator::Buttons)
