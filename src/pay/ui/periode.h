#pragma once

#include "pay/periods.h"

#include <QComboBox>
#include <QDialog>

class QLabel;
class QPushButton;

namespace lumbra::ui {

class DateEdit;

/// The end-date list of TPeriode: filled again at every drop-down with the AVANTAGE
/// pay calendar's dates, continued into the next year (pay::periodEndChoices), each
/// once.
class PeriodEndCombo : public QComboBox {
    Q_OBJECT
public:
    explicit PeriodEndCombo(QWidget *parent = nullptr);
    /// Refills the list (keeping the chosen date when still offered).
    void fill();
    void showPopup() override;
};

/// "Partir une nouvelle période": the new period's start and end; "Démarrer"
/// closes the current period and starts the new one, tells what it did, then the
/// window closes, whether the start was done or refused.
class TPeriode : public QDialog {
    Q_OBJECT
public:
    explicit TPeriode(QWidget *parent = nullptr);

    DateEdit *startDate() const { return start_; }
    PeriodEndCombo *endDate() const { return end_; }
    /// "Démarrer": the period start, its messages, then the window closes.
    void start();
    /// Whether the last "Démarrer" started the period.
    bool started() const { return started_; }
    /// The closing message of a period started from start to end.
    static QString periodStartedMessage(const QString &start, const QString &end,
                                        const pay::PeriodStartCounts &counts);

private:
    DateEdit *start_ = nullptr;
    PeriodEndCombo *end_ = nullptr;
    QLabel *cumulativesDone_ = nullptr;
    QLabel *historyDone_ = nullptr;
    bool started_ = false;
};

}  // namespace lumbra::ui
