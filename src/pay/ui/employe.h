#pragma once

#include "data/record_writer.h"
#include "widgets/messages.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QStandardItemModel;
class QTableView;

namespace lumbra::ui {

class DataGrid;
class RecordForm;
class RecordTableModel;

/// "Gestion financière - Gestion des cumulatifs par contrat": the AVANTAGE employees
/// on the left; on the right the chosen employee's cumulatives per contract, in a
/// grid and in two tabs of edit boxes (gross and advances; the twenty supplementary
/// revenues and deductions, labelled by their AVANTAGE names).
class TEmploye : public QWidget {
    Q_OBJECT
public:
    explicit TEmploye(QWidget *parent = nullptr);
    ~TEmploye() override;

    QTableView *employeeGrid() const { return employeeGrid_; }
    RecordTableModel *cumulatives() const { return cumulatives_; }
    /// The edit box of a CUMULE amount column.
    QLineEdit *amountBox(const QString &column) const;
    /// EPNUM of the employee chosen on the left; empty when none.
    QString currentEmployee() const;
    /// Chooses the employee on the left (the cumulatives follow).
    void chooseEmployee(const QString &epnum);
    /// The label of supplementary revenue (or deduction) n, 1 to 20.
    QString supplementaryLabel(bool revenue, int n) const;

private:
    void buildLayout();
    QWidget *gainsTab();
    QWidget *amountsTab(const QList<std::pair<QString, QString>> &boxes, int columns);
    QLineEdit *newAmountBox(const QString &column, const QString &caption, QWidget *tab);
    /// The employee's cumulatives; reload reads them again even when shown.
    void loadCumulatives(bool reload = false);

    MessageBoxInteraction interaction_;
    data::RecordWriter writer_;
    QStandardItemModel *employees_ = nullptr;
    QStandardItemModel *contracts_ = nullptr;
    QTableView *employeeGrid_ = nullptr;
    RecordTableModel *cumulatives_ = nullptr;
    RecordForm *form_ = nullptr;
    QLabel *previousVacation_ = nullptr;
    QStringList revenueNames_;
    QStringList deductionNames_;
    QString shownEmployee_;
};

}  // namespace lumbra::ui
