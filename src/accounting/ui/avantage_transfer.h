#pragma once

class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace lumbra::ui {

class DateEdit;
class TAvantage;

/// The group "Transfert de la paie dans Avantage" of TAvantage: the cheque date, the
/// first cheque number (AVANTAGE's next one on opening), the transfer button and a
/// progress bar of the employees. The window closes once the transfer is done.
class AvantageTransferPart {
public:
    AvantageTransferPart(TAvantage &screen, QVBoxLayout *layout);

    DateEdit *chequeDate() const { return wwDBDateTimePicker1; }
    QLineEdit *firstCheque() const { return No_cheq_d; }
    QPushButton *transferButton() const { return SpeedButton1; }
    QProgressBar *progress() const { return ProgressBar1; }

    /// "Transfert des paies dans AVANTAGE". Returns whether the transfer was done.
    bool transfer();

private:
    TAvantage &screen_;
    DateEdit *wwDBDateTimePicker1 = nullptr;
    QLineEdit *No_cheq_d = nullptr;
    QPushButton *SpeedButton1 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
};

}  // namespace lumbra::ui
