#pragma once

#include <QDialog>

namespace lumbra::ui {

/// "Lumbra - Fermeture d'année": the year being closed, what the closing does and
/// in which order to work, and the button that closes the year after a question.
/// The window closes after the button, whatever the answer.
class TFiche_ferm : public QDialog {
    Q_OBJECT
public:
    explicit TFiche_ferm(QWidget *parent = nullptr);

    /// The button: asks, closes the year on Yes, then closes the window.
    void closeTheYear();
};

}  // namespace lumbra::ui
