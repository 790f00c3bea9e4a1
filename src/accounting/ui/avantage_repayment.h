#pragma once

#include "accounting/payables.h"

#include <QString>

#include <vector>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

namespace lumbra::ui {

class TAvantage;

/// The group of TAvantage holding an employee's open receivables, shown by MaJCaR:
/// the grid, "Montant à rembourser sur cette paie :", the box Edit1 and "$$$$".
class AvantageRepaymentPart {
public:
    AvantageRepaymentPart(TAvantage &screen, QVBoxLayout *layout);

    QGroupBox *group() const { return group_; }
    /// Starts a repayment session for the employee and the pay deduction.
    void start(const QString &employee, int deduction, const QString &amountText);
    /// "$$$$": repays the selected receivable with the amount of Edit1.
    void repay();

    double total() const { return total_; }
    const QString &closingText() const { return closingText_; }

private:
    void fill();

    TAvantage &screen_;
    QGroupBox *group_ = nullptr;
    QTableWidget *grid_ = nullptr;
    QLineEdit *amount_ = nullptr;
    QPushButton *button_ = nullptr;
    QString employee_;
    int deduction_ = 0;
    std::vector<accounting::OpenReceivable> rows_;
    double total_ = 0;
    QString closingText_;
};

}  // namespace lumbra::ui
