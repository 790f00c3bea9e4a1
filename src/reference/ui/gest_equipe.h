#pragma once

#include "data/record_writer.h"
#include "reference/crews.h"
#include "widgets/messages.h"

#include <QString>
#include <QWidget>

class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;

namespace lumbra::ui {

class DataGrid;
class LookupCombo;
class RecordForm;
class RecordNavigator;
class RecordTableModel;

/// "Gestion des équipes": one crew at a time with, for each of its six roles, the
/// employee (AVANTAGE employees), the activity and the share; the AVANTAGE
/// employees beside it, from which a role button assigns the selected employee
/// (or frees the role when it is taken); and the crew list print "Liste_equipe".
class TGest_equipe : public QWidget {
    Q_OBJECT
public:
    explicit TGest_equipe(QWidget *parent = nullptr);
    ~TGest_equipe() override;

    /// The role button of role: assigns the employee selected in the employee grid
    /// to the current crew's role, or frees the role when it holds an employee.
    void toggleRole(reference::CrewRole role);
    /// EPNUM of the employee selected in the employee grid; empty when none.
    QString selectedEmployee() const;

    /// The crew list, through the report output rule (preview or designer).
    void print();
    /// The crew list written to a PDF file, no dialog. False when nothing to print.
    bool printToPdf(const QString &file);

private:
    void buildModels();
    void buildLayout();
    void loadEmployees();

    MessageBoxInteraction interaction_;
    data::RecordWriter writer_;
    RecordTableModel *crews_ = nullptr;
    RecordTableModel *activities_ = nullptr;
    QStandardItemModel *employeeList_ = nullptr;   ///< the grid: No., Nom, Prénom
    QStandardItemModel *employeeChoice_ = nullptr; ///< the drop-downs: Nom, Prénom, No., Adresse
    RecordForm *form_ = nullptr;
    DataGrid *crewGrid_ = nullptr;
    RecordNavigator *navigator_ = nullptr;
    QTableView *employeeGrid_ = nullptr;
    QLineEdit *employeeSearch_ = nullptr;
};

}  // namespace lumbra::ui
