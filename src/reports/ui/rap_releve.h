#pragma once

#include "data/record_writer.h"
#include "pay/statements/pay_statements.h"
#include "widgets/messages.h"

#include <QDialog>

class QButtonGroup;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace lumbra::ui {

class DataGrid;
class RecordTableModel;

/// "Gestion financière - Liste de dépôt et relevé de paie forestière": the deposit
/// list, the cheque list and the forestry pay statements of the current period,
/// printed or as one PDF per employee, in the chosen order, for every employee or
/// those chosen in the list, with a general remark. Opened modally.
class TRap_releve : public QDialog {
    Q_OBJECT
public:
    explicit TRap_releve(QWidget *parent = nullptr);
    ~TRap_releve() override;

    /// "Imprimer la liste des dépôts" / "Imprimer la liste des chèques ".
    void printList(pay::PayList list);
    /// "Imprimer les relevés de paie forestière".
    void printStatements();
    /// "Imprimer les relevés de paie forestière en PDF": one file per selected employee
    /// in the PDF folder of the data path. Returns the files written.
    QStringList printStatementsToPdf();

    /// "Ordre de présentation".
    pay::PresentationOrder order() const;
    /// "Sélection": every employee, or the rows selected in the list (none when none
    /// is selected). The list's selection is cleared afterwards.
    pay::EmployeeSelection takeSelection();

    QPushButton *depositButton() const { return depositButton_; }
    QPushButton *chequeButton() const { return chequeButton_; }
    QPushButton *statementButton() const { return statementButton_; }
    QPushButton *pdfButton() const { return pdfButton_; }
    QButtonGroup *orderGroup() const { return orderGroup_; }
    QButtonGroup *selectionGroup() const { return selectionGroup_; }
    DataGrid *employeeGrid() const { return grid_; }
    QLineEdit *searchBox() const { return search_; }
    QPlainTextEdit *remarkBox() const { return remark_; }

private:
    void showChoiceList(bool on);
    /// Fills TEMP_DEP with the statements of the selection; false on failure (shown).
    bool fillStatements();

    MessageBoxInteraction interaction_;
    data::RecordWriter writer_;
    RecordTableModel *employees_ = nullptr;
    DataGrid *grid_ = nullptr;
    QLineEdit *search_ = nullptr;
    QPlainTextEdit *remark_ = nullptr;
    QButtonGroup *orderGroup_ = nullptr;
    QButtonGroup *selectionGroup_ = nullptr;
    QPushButton *depositButton_ = nullptr;
    QPushButton *chequeButton_ = nullptr;
    QPushButton *statementButton_ = nullptr;
    QPushButton *pdfButton_ = nullptr;
};

}  // namespace lumbra::ui
