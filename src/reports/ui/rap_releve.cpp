/*
 * Builds the dialog that prints the deposit list, the cheque list and the forestry pay statements,
 * along with small helpers for its buttons and radio groups. Each print action first fills working
 * data from the data module for the chosen employees under a wait cursor. It then builds a report
 * in the chosen order and hands it to ReportRunner, with errors caught by guarded. Employees are
 * chosen in a read-only grid that is empty and disabled unless "Choix dans la liste" is checked.
 * takeSelection reads and then clears the grid's selection, so each action uses up the choice.
 */
#include "reports/ui/rap_releve.h"
#include "app/text.h"

#include "app/settings.h"
#include "data/data_module.h"
#include "reports/ui/report_runner.h"
#include "widgets/data_grid.h"
#include "widgets/record_table_model.h"
#include "widgets/screen_frame.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace lumbra::ui {

namespace {

QPushButton *button(const char *caption, const char *name, QWidget *parent)
{
    auto *b = new QPushButton(u(caption), parent);
    b->setObjectName(u(name));
    return b;
}

/// A titled group of exclusive choices, the first one checked.
QButtonGroup *radioGroup(const char *title, std::initializer_list<const char *> captions,
                         const char *name, QBoxLayout *into, QWidget *parent)
{
    auto *box = new QGroupBox(u(title), parent);
    box->setObjectName(u(name));
    auto *layout = new QVBoxLayout(box);
    auto *group = new QButtonGroup(box);
    // Ids follow caption order from 0, which order() and the selection code map back. The first
    // radio starts checked, so checkedId is not -1 at the start.
    int id = 0;
    for (const char *caption : captions) {
        auto *radio = new QRadioButton(u(caption), box);
        radio->setChecked(id == 0);
        group->addButton(radio, id++);
        layout->addWidget(radio);
    }
    into->addWidget(box);
    return group;
}

/// The wait cursor while an action runs.
class WaitCursor {
public:
    // The override cursor is restored on scope exit, even when the action throws, and nested
    // instances stack as Qt's override cursors do.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

}  // namespace

TRap_releve::TRap_releve(QWidget *parent)
    : QDialog(parent),
      interaction_(this),
      writer_(data::TDataModule1::instance().newWriter(interaction_))
{
    setWindowTitle(u("Gestion financière - Liste de dépôt et relevé de paie forestière"));
    auto *root = new QVBoxLayout(this);
    auto *columns = new QHBoxLayout;
    root->addLayout(columns, 1);

    auto *left = new QVBoxLayout;
    columns->addLayout(left);
    depositButton_ = button("Imprimer la liste des dépôts", "SpeedButton1", this);
    chequeButton_ = button("Imprimer la liste des chèques ", "SpeedButton4", this);
    statementButton_ = button("Imprimer les relevés de paie forestière", "SpeedButton2", this);
    pdfButton_ = button("Imprimer les relevés de paie forestière en PDF", "SpeedButton3", this);
    for (QPushButton *b : {depositButton_, chequeButton_, statementButton_, pdfButton_})
        left->addWidget(b);
    orderGroup_ = radioGroup("Ordre de présentation",
                             {"Numéro d'employé", "Nom d'employé", "Transit-Folio"},
                             "RadioGroup1", left, this);
    // Id 1, "Choix dans la liste", is the one that the idToggled handler and takeSelection test.
    selectionGroup_ = radioGroup("Sélection", {"Tous les employé", "Choix dans la liste"},
                                 "RadioGroup2", left, this);
    auto *remarkLabel = new QLabel(u("Remarque générale"), this);
    remark_ = new QPlainTextEdit(this);
    remark_->setObjectName(u("Memo1"));
    remarkLabel->setBuddy(remark_);
    left->addWidget(remarkLabel);
    left->addWidget(remark_, 1);

    // The AVANTAGE employees, as the pay database copies them at each opening.
    auto *right = new QVBoxLayout;
    columns->addLayout(right, 1);
    search_ = new QLineEdit(this);
    search_->setObjectName(u("search"));
    search_->setPlaceholderText(u("Rechercher un nom"));
    right->addWidget(search_);
    // A read-only model on the Employ table, read through the dialog's writer and sorted by name.
    employees_ = new RecordTableModel(writer_, this);
    employees_->setTable(u("Employ"));
    employees_->setOrderBy(u("EPNOM"));
    employees_->setColumns({{u("EPNUM"), u("No.")}, {u("EPNOM"), u("Nom")},
                            {u("EADR"), u("Adresse")}});
    employees_->setReadOnly(true);
    employees_->setMessageParent(this);
    grid_ = new DataGrid(this);
    grid_->setObjectName(u("wwDBGrid1"));
    grid_->setRecordModel(employees_);
    grid_->setMultiSelect(true);
    grid_->setSearchEdit(search_);
    // Text typed in search_ is looked up in column 1, the name.
    grid_->setSearchColumn(1);
    right->addWidget(grid_, 1);
    // Starts closed, matching "Tous les employé", which radioGroup checked.
    showChoiceList(false);

    addButtonRow(root, this);

    connect(depositButton_, &QPushButton::clicked, this,
            [this] { printList(pay::PayList::Deposits); });
    connect(chequeButton_, &QPushButton::clicked, this,
            [this] { printList(pay::PayList::Cheques); });
    connect(statementButton_, &QPushButton::clicked, this, &TRap_releve::printStatements);
    connect(pdfButton_, &QPushButton::clicked, this, &TRap_releve::printStatementsToPdf);
    // idToggled fires for the button turned off and for the one turned on. Reacting only to id 1
    // covers both directions, because its checked flag opens or closes the list.
    connect(selectionGroup_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (id == 1)
            showChoiceList(checked);
    });
}

TRap_releve::~TRap_releve() = default;

void TRap_releve::showChoiceList(bool on)
{
    // Closed, the list shows nobody; opened, every employee by name.
    employees_->setFilter(on ? QString() : u("0 = 1"));
    employees_->select();
    // Cleared on every switch, so rows picked before the list was closed are not used after it
    // reopens.
    grid_->clearSelection();
    grid_->setEnabled(on);
    search_->setEnabled(on);
    if (on)
        grid_->fitColumns();
}

pay::PresentationOrder TRap_releve::order() const
{
    // Ids are the ones radioGroup gave in caption order. Any other id, including -1, means number
    // order.
    switch (orderGroup_->checkedId()) {
    case 1:
        return pay::PresentationOrder::Name;
    case 2:
        return pay::PresentationOrder::TransitFolio;
    default:
        return pay::PresentationOrder::Number;
    }
}

pay::EmployeeSelection TRap_releve::takeSelection()
{
    if (selectionGroup_->checkedId() != 1)
        return pay::EmployeeSelection::everyone();
    // Only rows the clerk selected: the grid's current row alone is no choice.
    QStringList numbers;
    // Keys are read only when there is a real selection. With "Choix dans la liste" checked but no
    // row selected, only() receives an empty list.
    if (grid_->selectionModel() && grid_->selectionModel()->hasSelection()) {
        for (const QVariant &key : grid_->selectedKeys(u("EPNUM")))
            numbers << key.toString();
    }
    // Cleared after reading, so the next action needs a fresh choice.
    grid_->clearSelection();
    return pay::EmployeeSelection::only(numbers);
}

void TRap_releve::printList(pay::PayList list)
{
    guarded(this, [&] {
        // The sources are taken from the data module again for each action.
        const pay::StatementSources sources =
            pay::StatementSources::of(data::TDataModule1::instance());
        {
            // The wait cursor covers only the fill, so it is already restored when the report
            // window opens.
            const WaitCursor wait;
            pay::fillPayList(sources, list, takeSelection());
        }
        auto report = pay::payListReport(sources.db, list, order());
        reports::ReportRunner::run(*report, this);
    });
}

bool TRap_releve::fillStatements()
{
    // guarded's result tells whether the fill finished without a caught error. False stops both
    // statement actions before they build a report.
    return guarded(this, [&] {
        const WaitCursor wait;
        // The general remark is read at fill time and goes in with the statements.
        pay::fillStatements(pay::StatementSources::of(data::TDataModule1::instance()),
                                takeSelection(),
                                remark_->toPlainText());
    });
}

void TRap_releve::printStatements()
{
    if (!fillStatements())
        return;
    guarded(this, [&] {
        // Built on the data module's pay database, which fillStatements filled just before.
        auto report = pay::statementReport(data::TDataModule1::instance().pay(), order());
        reports::ReportRunner::run(*report, this);
    });
}

QStringList TRap_releve::printStatementsToPdf()
{
    QStringList files;
    if (!fillStatements())
        return files;
    guarded(this, [&] {
        const pay::StatementSources sources =
            pay::StatementSources::of(data::TDataModule1::instance());
        // In report design mode the statement report opens in the designer instead. No file is
        // written, so files stays empty and no message appears.
        if (settings().reportDesignFlag == 1) {
            auto report = pay::statementReport(sources.db, order());
            reports::ReportRunner::design(*report, this);
            return;
        }
        const WaitCursor wait;
        files = pay::writeStatementPdfs(
            sources, order(), [](reports::Report &report, const QString &file) {
                return reports::ReportRunner::printToPdf(report, file);
            });
    });
    // A message appears only when something was written. The folder it names is built here from
    // lumbraDataPath, not taken from the files.
    if (!files.isEmpty()) {
        showMessage(this, u("%1 relevé(s) écrit(s) dans le dossier « %2 ».")
                              .arg(files.size())
                              .arg(QDir::toNativeSeparators(
                                  QDir(settings().lumbraDataPath).filePath(u("PDF")))));
    }
    return files;
}

}  // namespace lumbra::ui
