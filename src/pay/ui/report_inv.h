#pragma once

#include "pay/measurement_report.h"

#include <QDialog>

#include <array>

class QLabel;
class QPushButton;

namespace lumbra::ui {

/// "Report du mesurage et débardage sans coupe à l'inventaire": one row per source
/// (solid/apparent, stems, skidding without cutting, board feet) with its counts and
/// its "Reporter" button, enabled only when every unreported record of the row passes
/// the checks. The checks run when the window opens, one message per failing record.
class TReport_inv : public QDialog {
    Q_OBJECT
public:
    explicit TReport_inv(QWidget *parent = nullptr);
    ~TReport_inv() override;

    static constexpr int kRows = 4;
    /// Row of source, in the window's order.
    static int row(pay::ReportSource source);

    QPushButton *reportButton(pay::ReportSource source) const;
    QLabel *unreportedCount(pay::ReportSource source) const;
    QLabel *reportedCount(pay::ReportSource source) const;
    /// "Numéro de la feuille reportée": the record being reported.
    QLabel *currentRecord() const { return current_; }

    /// Runs the opening checks (done once when the window is first shown).
    void runChecks();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void report(pay::ReportSource source);

    struct Row {
        QLabel *unreported = nullptr;
        QLabel *reported = nullptr;
        QPushButton *button = nullptr;
        int reportedSoFar = 0;
    };
    std::array<Row, kRows> rows_;
    QLabel *current_ = nullptr;
    bool checked_ = false;
};

}  // namespace lumbra::ui
