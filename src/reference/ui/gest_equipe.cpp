/*
 * Edits crews one at a time: the crew grid moves the current row of crews_, the form beside it
 * binds that row's crew number and, for each role from crewRoles(), an employee drop-down, an
 * activity drop-down and a share box, and the AVANTAGE employee grid on the right supplies the
 * employee that a role button assigns. A role button first posts the crew, then loads the stored
 * EQUIPE record, toggles the role through reference::toggleCrewRole and reselects crews_ so the
 * grid and form show the result. The models must exist before the layout binds them, and the
 * employee grid must exist before the employees are loaded. Both print paths post pending crew
 * edits before building the crew list report.
 */
#include "reference/ui/gest_equipe.h"
#include "app/text.h"

#include "data/data_module.h"
#include "reference/activities.h"
#include "reference/avantage_files_lookups.h"
#include "reference/prints.h"
#include "reference/ui/screen_support.h"
#include "widgets/title_strip.h"
#include "reports/report.h"
#include "reports/ui/report_runner.h"
#include "widgets/close_guard.h"
#include "widgets/data_grid.h"
#include "widgets/lookup_combo.h"
#include "widgets/record_form.h"
#include "widgets/record_navigator.h"
#include "widgets/screen_frame.h"
#include "widgets/record_table_model.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace lumbra::ui {

namespace {

// Template and pipeline names handed to makeReport by both print() and printToPdf().
const QString kTemplate = QStringLiteral("Liste_equipe");
const QString kPipeline = QStringLiteral("equipes");

}  // namespace

TGest_equipe::TGest_equipe(QWidget *parent)
    : QWidget(parent),
      interaction_(this),
      writer_(data::TDataModule1::instance().newWriter(interaction_))
{
    // Order matters: buildLayout binds the models made by buildModels, and loadEmployees resizes
    // employeeGrid_, which only exists once buildLayout has run; form_->refresh comes after the
    // selects so the bound widgets read loaded rows.
    setWindowTitle(u("Gestion des équipes"));
    buildModels();
    buildLayout();
    loadEmployees();
    crews_->select();
    activities_->select();
    form_->refresh();
    // Only crews_ is guarded on close, since activities_ is read-only and the employee models are
    // plain lists.
    guardEditsOnClose(this, {crews_});
}

TGest_equipe::~TGest_equipe() = default;

void TGest_equipe::buildModels()
{
    const data::BoundSql crews = reference::crewsQuery();
    crews_ = new RecordTableModel(writer_, this);
    crews_->setQuery(crews.sql, crews.values, u("EQUIPE"));
    crews_->setColumns({ColumnSpec(u("EQUIPE"), u("Équipe")).chars(8)});
    crews_->setMessageParent(this);

    const data::BoundSql activities = reference::activitiesQuery();
    activities_ = new RecordTableModel(writer_, this);
    activities_->setQuery(activities.sql, activities.values);
    activities_->setColumns({{u("CODE_ACT"), u("Code")}, {u("NOM_ACT"), u("Nom")}});
    // The activities only feed the activity drop-downs of the roles, so they are never edited
    // here.
    activities_->setReadOnly(true);

    // The same employees in two column orders: the grid keeps No. in column 0, where
    // selectedEmployee reads it, and the drop-downs put Nom first with No. in column 2, the column
    // passed to setLookupModel for the employee lookups.
    employeeList_ = screen_support::listModel({u("No."), u("Nom"), u("Prénom")}, this);
    employeeChoice_ =
        screen_support::listModel({u("Nom"), u("Prénom"), u("No."), u("Adresse")}, this);
}

void TGest_equipe::loadEmployees()
{
    guarded(this, [this] {
        // Both models are filled in the same loop and order, so row r of each holds the same
        // employee.
        for (const reference::AvantageEmployee &e :
             reference::avantageLookups().employees()) {
            screen_support::appendRow(employeeList_, {e.epnum, e.epnom, e.epnom2});
            screen_support::appendRow(employeeChoice_, {e.epnom, e.epnom2, e.epnum, e.eadr});
        }
    });
    // Run after the rows are in, so the widths fit the loaded names.
    employeeGrid_->resizeColumnsToContents();
}

void TGest_equipe::buildLayout()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 8);
    root->addWidget(titleStrip(u("Gestion des équipes"), this));

    auto *body = new QHBoxLayout;
    body->setContentsMargins(8, 4, 8, 0);
    root->addLayout(body, 1);

    // The crews: a short list to move from one crew to another.
    auto *crewBox = new QGroupBox(u("Équipes"), this);
    auto *crewLayout = new QVBoxLayout(crewBox);
    crewGrid_ = new DataGrid(crewBox);
    crewGrid_->setObjectName(u("crewGrid"));
    crewGrid_->setRecordModel(crews_);
    crewGrid_->setMinimumWidth(120);
    crewGrid_->setMaximumWidth(160);
    crewLayout->addWidget(crewGrid_);
    body->addWidget(crewBox);

    // The current crew and its six roles.
    auto *crewForm = new QGroupBox(u("Équipe"), this);
    auto *formLayout = new QVBoxLayout(crewForm);

    // Bound to crews_, so every widget bound below shows and edits the current crew row.
    form_ = new RecordForm(crews_, this);
    auto *numberRow = new QHBoxLayout;
    numberRow->addWidget(new QLabel(u("Numéro d'équipe :"), crewForm));
    auto *number = new QLineEdit(crewForm);
    number->setObjectName(u("crewNumber"));
    number->setMaximumWidth(90);
    form_->bindLineEdit(number, u("EQUIPE"));
    numberRow->addWidget(number);
    numberRow->addStretch(1);
    formLayout->addLayout(numberRow);

    auto *roles = new QGridLayout;
    roles->setHorizontalSpacing(8);
    const QStringList headings = {u("Rôle"), u("Employé"), u("Activité"), u("Part")};
    for (int c = 0; c < headings.size(); ++c) {
        auto *heading = new QLabel(headings.at(c), crewForm);
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        roles->addWidget(heading, 0, c);
    }
    // Row 0 of the roles grid holds the headings, so the first role goes on row 1 and each next
    // role one row lower.
    int line = 1;
    for (const reference::CrewRoleColumns &role : reference::crewRoles()) {
        auto *button = new QPushButton(role.caption, crewForm);
        button->setObjectName(u("role_") + role.employeeColumn);
        button->setToolTip(u("Affecte à ce rôle l'employé choisi dans la liste des employés, "
                             "ou libère le rôle s'il est occupé"));
        button->setMinimumWidth(140);
        // The role is copied into a local so the lambda captures it by value rather than a
        // reference to the loop variable, which would not outlive the loop.
        const reference::CrewRole which = role.role;
        connect(button, &QPushButton::clicked, this, [this, which] { toggleRole(which); });
        roles->addWidget(button, line, 0);

        auto *employee = new LookupCombo(crewForm);
        employee->setObjectName(u("employee_") + role.employeeColumn);
        // Feeds the drop-down from employeeChoice_, with column 2 (No.) and column 0 (Nom) as the
        // columns passed.
        employee->setLookupModel(employeeChoice_, 2, 0);
        employee->setMinimumWidth(180);
        form_->bindLookup(employee, role.employeeColumn);
        roles->addWidget(employee, line, 1);

        auto *activity = new LookupCombo(crewForm);
        activity->setObjectName(u("activity_") + role.activityColumn);
        activity->setLookupModel(activities_, 0);
        activity->setMinimumWidth(90);
        form_->bindLookup(activity, role.activityColumn);
        roles->addWidget(activity, line, 2);

        auto *share = new QLineEdit(crewForm);
        share->setObjectName(u("share_") + role.shareColumn);
        share->setMaximumWidth(80);
        form_->bindNumber(share, ColumnSpec(role.shareColumn, u("Part")).number());
        roles->addWidget(share, line, 3);
        ++line;
    }
    // Only the employee column takes extra width when the form grows.
    roles->setColumnStretch(1, 1);
    formLayout->addLayout(roles);
    formLayout->addStretch(1);
    navigator_ = addNavigator(formLayout, crews_, u("crewNavigator"), crewForm);
    body->addWidget(crewForm, 2);

    // AVANTAGE's employees: the one selected goes into a role.
    auto *employeeBox = new QGroupBox(u("Employés AVANTAGE"), this);
    auto *employeeLayout = new QVBoxLayout(employeeBox);
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(u("Rechercher "), employeeBox));
    employeeSearch_ = new QLineEdit(employeeBox);
    employeeSearch_->setObjectName(u("employeeSearch"));
    employeeSearch_->setPlaceholderText(u("Nom de l'employé"));
    searchRow->addWidget(employeeSearch_);
    employeeLayout->addLayout(searchRow);
    employeeGrid_ = new QTableView(employeeBox);
    employeeGrid_->setObjectName(u("employeeGrid"));
    screen_support::setUpListView(employeeGrid_);
    employeeGrid_->setModel(employeeList_);
    employeeGrid_->setMinimumWidth(260);
    employeeLayout->addWidget(employeeGrid_);
    body->addWidget(employeeBox, 1);

    // textEdited fires only on user typing. Empty text leaves the selection where it was;
    // otherwise the first row whose Nom (column 1) starts with the text, ignoring case, is
    // selected and scrolled to, so typing "ga" selects the first name beginning with "Ga" or "GA".
    connect(employeeSearch_, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (text.isEmpty())
            return;
        for (int r = 0; r < employeeList_->rowCount(); ++r) {
            if (employeeList_->item(r, 1)->text().startsWith(text, Qt::CaseInsensitive)) {
                employeeGrid_->selectRow(r);
                employeeGrid_->scrollTo(employeeList_->index(r, 1));
                return;
            }
        }
    });

    auto *printButton = new QPushButton(u("&Imprimer la liste des équipes"), this);
    printButton->setObjectName(u("printButton"));
    connect(printButton, &QPushButton::clicked, this, &TGest_equipe::print);
    addButtonRow(root, this, {printButton});

    // Tabbing out of the crew grid goes straight to the crew number box.
    setTabOrder(crewGrid_, number);
}

QString TGest_equipe::selectedEmployee() const
{
    const QModelIndexList rows = employeeGrid_->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return {};
    // Only the first selected row counts; column 0 holds No., which toggleRole passes on.
    return employeeList_->item(rows.first().row(), 0)->text();
}

void TGest_equipe::toggleRole(reference::CrewRole role)
{
    const int row = crews_->currentRow();
    // With no current crew there is no row to give a role to.
    if (row < 0)
        return;
    // A crew typed but not saved is saved first, so the role goes to a stored row.
    if (!crews_->post())
        return;
    // The id is read after the post, so it names the stored row that writer_.load reads from
    // EQUIPE.
    const qint64 id = crews_->rowId(crews_->currentRow());
    guarded(this, [&] {
        data::Record crew = writer_.load(u("EQUIPE"), id);
        // An empty selectedEmployee() is passed as is when no employee is selected in the grid.
        reference::toggleCrewRole(writer_, crew, role, selectedEmployee());
    });
    // Reselecting reloads the crews so the form shows the role as toggleCrewRole stored it.
    crews_->select();
}

void TGest_equipe::print()
{
    // A failed post cancels the print, so the list never leaves out edits still pending in the
    // form.
    if (!crews_->post())
        return;
    guarded(this, [this] {
        auto report = screen_support::makeReport(reference::crewListPrint(), kTemplate, kPipeline,
                                           writer_.database());
        reports::ReportRunner::run(*report, this);
    });
}

bool TGest_equipe::printToPdf(const QString &file)
{
    // done stays false when the post fails or the guarded report step does not complete; otherwise
    // it takes ReportRunner::printToPdf's result.
    bool done = false;
    if (!crews_->post())
        return false;
    guarded(this, [&] {
        auto report = screen_support::makeReport(reference::crewListPrint(), kTemplate, kPipeline,
                                           writer_.database());
        done = reports::ReportRunner::printToPdf(*report, file);
    });
    return done;
}

}  // namespace lumbra::ui
