#pragma once

#include "data/record_writer.h"
#include "pay/pay_computation.h"
#include "widgets/messages.h"

#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStandardItemModel;
class QTableView;

namespace lumbra::ui {

class DataGrid;
class RecordNavigator;
class RecordTableModel;

/// "Gestion financière - Paie forestière": the pay of the current period, employee
/// by employee: his pay rows (one per contract) with their footers, his work lines
/// with the rate list, advances and desired amounts, vacation, the twenty revenues
/// and deductions, insured hours and weeks. Every change goes through the pay
/// operations, which recompute the pay row; the screen shows what they stored.
class TPaie_for : public QWidget {
    Q_OBJECT
public:
    explicit TPaie_for(QWidget *parent = nullptr);
    ~TPaie_for() override;

    /// Reads the captions of the revenues and deductions from AVANTAGE and shows the
    /// first employee.
    void InitPaie_for();

    /// The employee chosen in the picker after "Ajouter": the enrolment.
    void enrol(const QString &epnum);
    /// "Supprimer": asks, then deletes the employee's pay, lines and enrolment.
    void deleteCurrentEmployee();
    bool goToEmployee(const QString &epnum);
    QString currentEmployee() const;
    /// ID of the current pay row; 0 when none.
    qint64 currentPayRow() const;
    bool goToPayRow(const QString &contract);

    /// "Duplicata" of the current work line.
    void duplicateLine();
    /// A click on row `rateRow` of the rate list.
    void pickRate(int rateRow);
    /// "Agence 1" to "Agence 3": opens the current line's project picker with the
    /// shortcut CONSTANT.RECH_PROJn typed in (the line keeps its project until a code
    /// is chosen).
    void typeAgencyProject(int n);
    /// "Vider vacance".
    void emptyVacation();

    /// Where the deduction double-click (repayment of invoices in AVANTAGE) plugs in:
    /// given the employee, the deduction number and the amount typed in its box,
    /// returns the amount and the text recorded, or nothing when cancelled. Without it
    /// the double-click does nothing.
    using RepaymentHook = std::function<std::optional<std::pair<double, QString>>(
        const QString &, int, const QString &)>;
    void setRepaymentHook(RepaymentHook hook) { repayment_ = std::move(hook); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

public:
    /// Where the "K" import of timesheets plugs in; the button shows only with it.
    void setImportHook(std::function<void()> hook);

signals:
    /// The number of employees of the period ("Nb.paie: "), after each change.
    void payCountChanged(int count);

private:
    void buildModels();
    void buildLayout();
    QWidget *buildEmployeeArea();
    QWidget *buildPayArea();
    QWidget *buildLineArea();
    QWidget *buildEntryArea();
    QWidget *buildAdvanceArea();
    /// Shows the revenue and deduction boxes that have a name, less those whose
    /// flag character is "N".
    void showSlots(const QString &flagRev, const QString &flagDed);
    /// The navigator's "Premier": the employee's own slots only, advances grid hidden.
    void showFirstEmployeeSlots();
    /// Boxes the recomputation fills: read-only, with a hint saying why.
    void showOwnedSlots();
    void showLineFlags();
    void setLineFlag(const QString &field, bool on);
    void pickLedgerAccount(int row);
    void employeeChanged();
    void refreshPay();
    void showPayRow();
    void showFooters();
    void lineChanged();
    void enterPayValue(const QString &column, QLineEdit *box);
    void enterDesired(pay::DesiredFor side, QLineEdit *box);
    void enterHours();
    void enterWeeks(int weeks);
    void enterMemo();
    void chooseEmployee();
    void runOperation(const std::function<void()> &operation);
    void repayInvoices(int k);
    QWidget *buildLedgerArea();
    void showLedgerAccounts();
    void enterLedgerAccount(const QString &field, QLineEdit *box);
    void activityChosen(int row);

    MessageBoxInteraction interaction_;
    data::RecordWriter writer_;
    pay::PayContext context_;
    bool selecting_ = true;  ///< false while a new employee is being added
    RepaymentHook repayment_;

    RecordTableModel *employees_ = nullptr;
    RecordTableModel *payRows_ = nullptr;
    RecordTableModel *lines_ = nullptr;
    RecordTableModel *rates_ = nullptr;
    RecordTableModel *cumulatives_ = nullptr;
    RecordTableModel *projects_ = nullptr;
    RecordTableModel *activities_ = nullptr;
    RecordTableModel *contracts_ = nullptr;

    DataGrid *employeeGrid_ = nullptr;
    RecordNavigator *employeeNavigator_ = nullptr;
    QString bookmark_;  ///< EPNUM of the bookmarked employee
    DataGrid *payGrid_ = nullptr;
    DataGrid *lineGrid_ = nullptr;
    QTableView *rateGrid_ = nullptr;
    DataGrid *cumulativeGrid_ = nullptr;
    QGroupBox *cumulativeBox_ = nullptr;
    QLineEdit *search_ = nullptr;
    QLabel *employeeInfo_ = nullptr;
    QLabel *salaireHomme_ = nullptr;
    QLabel *machine_ = nullptr;
    std::array<QLineEdit *, 3> advances_{};
    std::array<QLineEdit *, 3> desired_{};
    QLineEdit *vacAcc_ = nullptr;
    QLineEdit *cumVacAc_ = nullptr;
    QLineEdit *vacPay_ = nullptr;
    QLineEdit *vacPayP_ = nullptr;
    QLineEdit *vacAccPr_ = nullptr;
    QLineEdit *vacRate_ = nullptr;
    QLineEdit *hours_ = nullptr;
    QLabel *payHoursCaption_ = nullptr;
    QLineEdit *payHours_ = nullptr;  ///< NB_HRE_CHO of the pay row (hours option)
    QCheckBox *last_ = nullptr;      ///< "Dernière"
    QCheckBox *postponed_ = nullptr;
    QCheckBox *repeating_ = nullptr;
    QComboBox *weeks_ = nullptr;
    QLineEdit *memo_ = nullptr;
    std::array<QLineEdit *, pay::kSlots> revenues_{};
    std::array<QLabel *, pay::kSlots> revenueCaptions_{};
    std::array<QLineEdit *, pay::kSlots> deductions_{};
    std::array<QLabel *, pay::kSlots> deductionCaptions_{};
    QGroupBox *revenueGroup_ = nullptr;
    QGroupBox *deductionGroup_ = nullptr;
    QScrollArea *slotScroll_ = nullptr;
    QMap<QString, QString> owned_;  ///< columns of the pay row the recomputation sets
    QGroupBox *ledger_ = nullptr;
    /// "Salaire", "B.M", "Vacances", "Taux de base", "Machine".
    std::array<QLineEdit *, 5> ledgerBoxes_{};
    QPointer<QLineEdit> lastAccountBox_;
    QStandardItemModel *accountList_ = nullptr;
    QTableView *accountView_ = nullptr;
    QPushButton *import_ = nullptr;
    std::function<void()> importHook_;
    QLabel *revenueTotal_ = nullptr;
    QLabel *deductionTotal_ = nullptr;
    QStringList revenueNames_;
    QStringList deductionNames_;
};

}  // namespace lumbra::ui
