#pragma once

#include <QComboBox>
#include <QDialog>

class QDateEdit;
class QLabel;
class QPushButton;

namespace lumbra::ui {

/// The end-date list of TPeriode: filled again from the AVANTAGE pay calendar at
/// every drop-down, so it always holds the calendar's 52 dates once.
class PeriodEndCombo : public QComboBox {
    Q_OBJECT
public:
    explicit PeriodEndCombo(QWidget *parent = nullptr);
    /// Refills the list (keeping the chosen date when still offered).
    void fill();
    void showPopup() override;
};

/// "Partir une nouvelle période": the new period's start and end; "Démarrer"
/// closes the current period and starts the new one, then the window closes,
/// whether the start was done or refused.
class TPeriode : public QDialog {
    Q_OBJECT
public:
    explicit TPeriode(QWidget *parent = nullptr);

    QDateEdit *startDate() const { return start_; }
    PeriodEndCombo *endDate() const { return end_; }
    /// "Démarrer": the period start, its messages, then the window closes.
    void start();
    /// Whether the last "Démarrer" started the period.
    bool started() const { return started_; }

private:
    QDateEdit *start_ = nullptr;
    PeriodEndCombo *end_ = nullptr;
    QLabel *cumulativesDone_ = nullptr;
    QLabel *historyDone_ = nullptr;
    bool started_ = false;
};

}  // namespace lumbra::ui
