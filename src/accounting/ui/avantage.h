#pragma once

#include <QDialog>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

class QVBoxLayout;

namespace lumbra::ui {

class AvantageTransferPart;
class AvantageRepaymentPart;

/// "Gestion des transacrions dans AVANTAGE": the transfer of the period's pay into
/// AVANTAGE (group "Transfert de la paie dans Avantage") and, opened through
/// MaJCaR, the repayment of an employee's receivables through his pay. Each part
/// builds its own group; only one shows at a time.
class TAvantage : public QDialog {
    Q_OBJECT
public:
    explicit TAvantage(QWidget *parent = nullptr);
    ~TAvantage() override;

    AvantageTransferPart &transferPart() { return *transfer_; }
    AvantageRepaymentPart &repaymentPart() { return *repayment_; }

    /// Repayment through pay: shows the employee's open receivables modally with
    /// amountText in the amount box. Returns the total repaid and the closing text,
    /// or nothing when nothing was repaid.
    std::optional<std::pair<double, QString>> MaJCaR(const QString &employee, int deduction,
                                                     const QString &amountText);

private:
    std::unique_ptr<AvantageTransferPart> transfer_;
    std::unique_ptr<AvantageRepaymentPart> repayment_;
};

}  // namespace lumbra::ui
