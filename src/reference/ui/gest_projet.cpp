/*
 * Runs the project screen: projects of the pay database with their cutting rights, plus owner,
 * property and prescription look-ups read from the geomatics database through a second reader that
 * uses a silent interaction. The constructor builds the models, then the layout (which binds grids
 * and combos to those models and wires every signal), then fills the contract list and selects the
 * look-ups and projects. Each move, post or reset of the projects model reloads the cutting rights
 * of the current project through projectMoved. Choosing an owner reloads its properties, choosing
 * a property lists its prescriptions, and choosing a code writes it into the current project and
 * then assigns the owner and property. Most actions first post pending project edits and stop when
 * posting fails; the database work runs inside guarded(this, ...).
 */
#include "reference/ui/gest_projet.h"
#include "app/text.h"

#include "data/data_module.h"
#include "data/schema.h"
#include "reference/avantage_files_lookups.h"
#include "reference/prints.h"
#include "reference/projects.h"
#include "reference/species.h"
#include "reference/ui/screen_support.h"
#include "widgets/title_strip.h"
#include "reports/report.h"
#include "reports/ui/report_runner.h"
#include "widgets/close_guard.h"
#include "widgets/data_grid.h"
#include "widgets/lookup_combo.h"
#include "widgets/record_navigator.h"
#include "widgets/screen_frame.h"
#include "widgets/record_table_model.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace lumbra::ui {

namespace {

// Passed to makeReport by print and printToPdf as the template base name and the pipeline name of
// the project list.
const QString kTemplate = QStringLiteral("Liste_projets");
const QString kPipeline = QStringLiteral("projets");

// Columns of the look-up models, by position.
constexpr int kOwnerName = 0;
// These positions follow the setColumns order in buildModels: NO_ACT is column 1 of owners_ and
// Id_prop is column 5 of properties_, so reordering those columns means changing these constants
// too.
constexpr int kOwnerNoAct = 1;
constexpr int kPropertyId = 5;

}  // namespace

// Members are built in declaration order, and interaction_ and geoInteraction_ are declared before
// the writers that take them, so each exists when its writer is built; moving them below the
// writers would hand over unconstructed objects.
TGest_projet::TGest_projet(QWidget *parent)
    : QWidget(parent),
      interaction_(this),
      writer_(data::TDataModule1::instance().newWriter(interaction_)),
      geoReader_(data::TDataModule1::instance().geomatics(), geoInteraction_,
                 data::RecordRules::global(), &db::geomaticsSchema())
{
    setWindowTitle(u("Gestion des projets"));
    // Models come before the layout because the grids and combos are bound to them there, and
    // guardEditsOnClose needs rights_ and projects_ to exist.
    buildModels();
    buildLayout();
    guardEditsOnClose(this, {rights_, projects_});
    // Fills contracts_, which the CONTRAT column of projects_ shows through its look-up.
    loadContracts();
    species_->select();
    owners_->select();
    ownerCombo_->setCurrentIndex(-1);  // no owner until one is chosen
    projects_->select();
    // Called once by hand so the rights grid is loaded for whatever row is current after the first
    // select; an empty code is used when there is no row.
    projectMoved();
}

TGest_projet::~TGest_projet() = default;

void TGest_projet::buildModels()
{
    // Two columns, contract number then name; the CONTRAT column of projects_ matches on column 0.
    contracts_ = screen_support::listModel({u("Contrat"), u("Nom")}, this);

    const data::BoundSql species = reference::speciesQuery();
    // Read-only species list; the CODEARB column of rights_ looks its value up in column 0.
    species_ = new RecordTableModel(writer_, this);
    species_->setQuery(species.sql, species.values);
    species_->setColumns({{u("CODEARB"), u("Code")}, {u("ARBRE"), u("Description")}});
    species_->setReadOnly(true);

    // False lists every project, which matches onlyWithoutContract_ starting false;
    // setOnlyWithoutContract rebuilds this query with the flag.
    const data::BoundSql projects = reference::projectsQuery(false);
    projects_ = new RecordTableModel(writer_, this);
    projects_->setQuery(projects.sql, projects.values, u("PROJET"));
    // REPORT_I is shown as a check box stored as "O" or "N"; CONTRAT is shown through the
    // contracts_ look-up.
    projects_->setColumns({
        ColumnSpec(u("PROJET"), u("Code")),
        ColumnSpec(u("NOMPROJ"), u("Nom")),
        ColumnSpec(u("NO_ACT"), u("Act.")),
        ColumnSpec(u("CONTRAT"), u("Contrat")).lookup(contracts_, 0),
        ColumnSpec(u("REPORT_I"), u("Report Inv.")).check(u("O"), u("N")),
    });
    projects_->setMessageParent(this);

    // No query is set here: projectMoved sets one for each project.
    rights_ = new RecordTableModel(writer_, this);
    rights_->setColumns({
        ColumnSpec(u("CODEARB"), u("Essence")).lookup(species_, 0),
        ColumnSpec(u("PRIX"), u("Prix")).picture(u("0.00")),
        ColumnSpec(u("VOL_ESTIME"), u("Vol.est.")).picture(u("0.00")),
    });
    rights_->setMessageParent(this);
    // A new cutting right belongs to the project shown.
    rights_->recordSet().setNewRecordValues(
        [this] { return QVariantMap{{u("PROJET"), currentProject()}}; });

    const data::BoundSql owners = reference::ownersQuery();
    // Owners and properties are read through geoReader_ with the geomatics schema, and both are
    // marked read-only.
    owners_ = new RecordTableModel(geoReader_, this, &db::geomaticsSchema());
    owners_->setQuery(owners.sql, owners.values);
    owners_->setColumns({{u("NOM_PROD"), u("Nom")},
                         {u("NO_ACT"), u("No.Act")},
                         {u("NO_PROD"), u("No. prod")},
                         {u("ADRESSE"), u("Adresse")},
                         {u("MUNICIP"), u("Ville")},
                         {u("CODE_POST"), u("Code postal")},
                         {u("TEL_RES"), u("Tél.")}});
    owners_->setReadOnly(true);

    // Stays empty until ownerChosen sets a query for the chosen owner.
    properties_ = new RecordTableModel(geoReader_, this, &db::geomaticsSchema());
    properties_->setColumns({{u("NO_PROP"), u("No.prop")},
                             {u("Unite_c"), u("Cadastre")},
                             {u("RANG"), u("Rang")},
                             {u("LOT"), u("Lot")},
                             {u("Municip"), u("Municipalite")},
                             {u("Id_prop"), u("Id")}});
    properties_->setReadOnly(true);
}

void TGest_projet::loadContracts()
{
    // Each contract becomes one row of two texts, its number then its name.
    guarded(this, [this] {
        for (const reference::AvantageContract &c : reference::avantageLookups().contracts())
            screen_support::appendRow(contracts_, {c.conum, c.conom});
    });
}

void TGest_projet::buildLayout()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 8);
    root->addWidget(titleStrip(u("Gestion des projets"), this));

    // Owner, property and prescription: what a new project is made from.
    auto *ownerBox = new QGroupBox(u("Propriétaire et propriété forestière"), this);
    auto *ownerLayout = new QGridLayout(ownerBox);
    // The hint spans all six grid columns above the owner, property and code fields.
    auto *hint = new QLabel(reference::project_texts::kChooseOwner, ownerBox);
    QFont bold = hint->font();
    bold.setBold(true);
    hint->setFont(bold);
    ownerLayout->addWidget(hint, 0, 0, 1, 6);

    ownerLayout->addWidget(new QLabel(u("Propriétaire :"), ownerBox), 1, 0);
    ownerCombo_ = new LookupCombo(ownerBox);
    ownerCombo_->setObjectName(u("ownerCombo"));
    // The combo's value is the owner's NO_ACT, which ownerChosen reads; chosenOwnerName reads the
    // NOM_PROD column of the same row.
    ownerCombo_->setLookupModel(owners_, kOwnerNoAct, kOwnerName);
    ownerCombo_->setMinimumWidth(220);
    ownerLayout->addWidget(ownerCombo_, 1, 1);

    ownerLayout->addWidget(new QLabel(u("Propriété :"), ownerBox), 1, 2);
    propertyCombo_ = new LookupCombo(ownerBox);
    propertyCombo_->setObjectName(u("propertyCombo"));
    // The value is the Id_prop column, which chosenProperty returns; column 0 (NO_PROP) is the
    // other column passed.
    propertyCombo_->setLookupModel(properties_, kPropertyId, 0);
    propertyCombo_->setMinimumWidth(120);
    // The id is kept as the value but hidden in the drop-down, when that drop-down is a table
    // view.
    if (auto *view = qobject_cast<QTableView *>(propertyCombo_->view()))
        view->setColumnHidden(kPropertyId, true);
    ownerLayout->addWidget(propertyCombo_, 1, 3);

    ownerLayout->addWidget(new QLabel(u("Code du projet :"), ownerBox), 1, 4);
    // Editable so a code can be typed, and NoInsert keeps typed text out of the prescription list.
    codeCombo_ = new QComboBox(ownerBox);
    codeCombo_->setObjectName(u("projectCodeCombo"));
    codeCombo_->setEditable(true);
    codeCombo_->setInsertPolicy(QComboBox::NoInsert);
    codeCombo_->setMinimumWidth(220);
    codeCombo_->setToolTip(u("Les prescriptions de la propriété choisie; un autre code peut "
                             "être tapé"));
    ownerLayout->addWidget(codeCombo_, 1, 5);

    auto *transfer = new QPushButton(u("Transferer à ce nouveau propriétaire"), ownerBox);
    transfer->setObjectName(u("transferButton"));
    ownerLayout->addWidget(transfer, 2, 5);
    ownerLayout->setColumnStretch(1, 2);
    ownerLayout->setColumnStretch(5, 2);
    auto *ownerRow = new QHBoxLayout;
    ownerRow->setContentsMargins(8, 4, 8, 0);
    ownerRow->addWidget(ownerBox);
    root->addLayout(ownerRow);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(8, 0, 8, 0);
    root->addLayout(body, 1);

    auto *projectBox = new QGroupBox(u("Projets"), this);
    auto *projectLayout = new QVBoxLayout(projectBox);
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(u("Rechercher un code "), projectBox));
    searchCode_ = new QLineEdit(projectBox);
    searchCode_->setObjectName(u("searchCode"));
    searchRow->addWidget(searchCode_);
    searchRow->addWidget(new QLabel(u("un nom "), projectBox));
    searchName_ = new QLineEdit(projectBox);
    searchName_->setObjectName(u("searchName"));
    searchRow->addWidget(searchName_);
    projectLayout->addLayout(searchRow);
    withoutContract_ = new QCheckBox(u("Afficher seulement les projets sans contrat"), projectBox);
    withoutContract_->setObjectName(u("withoutContract"));
    projectLayout->addWidget(withoutContract_);
    projectGrid_ = new DataGrid(projectBox);
    projectGrid_->setObjectName(u("projectGrid"));
    projectGrid_->setRecordModel(projects_);
    projectGrid_->fitColumns();
    projectLayout->addWidget(projectGrid_, 1);
    addNavigator(projectLayout, projects_, u("projectNavigator"), projectBox);
    body->addWidget(projectBox, 3);

    auto *rightBox = new QGroupBox(u("Droit de coupe"), this);
    auto *rightLayout = new QVBoxLayout(rightBox);
    rightGrid_ = new DataGrid(rightBox);
    rightGrid_->setObjectName(u("rightGrid"));
    rightGrid_->setRecordModel(rights_);
    rightLayout->addWidget(rightGrid_, 1);
    addNavigator(rightLayout, rights_, u("rightNavigator"), rightBox);
    body->addWidget(rightBox, 2);

    auto *printButton = new QPushButton(u("&Imprimer la liste des projets"), this);
    printButton->setObjectName(u("printButton"));
    auto *deleteButton = new QPushButton(u("Élimination complète du projet"), this);
    deleteButton->setObjectName(u("deleteButton"));
    addButtonRow(root, this, {printButton, deleteButton});

    // All three reload the rights: a new current row, a posted row whose code may have changed,
    // and a reset after select.
    connect(projects_, &RecordTableModel::currentRowChanged, this, [this] { projectMoved(); });
    connect(projects_, &RecordTableModel::rowPosted, this, [this] { projectMoved(); });
    connect(projects_, &QAbstractItemModel::modelReset, this, [this] { projectMoved(); });
    // Entering the cutting rights saves the project first, so they belong to a stored code.
    connect(rightGrid_, &DataGrid::entered, this, [this] { projects_->post(); });
    // The check box drives the filter; setOnlyWithoutContract also sets the box itself when called
    // directly.
    connect(withoutContract_, &QCheckBox::toggled, this, &TGest_projet::setOnlyWithoutContract);
    connect(ownerCombo_, &LookupCombo::valueChosen, this, [this] { ownerChosen(); });
    connect(propertyCombo_, &LookupCombo::valueChosen, this, [this] { propertyChosen(); });
    // The code used is the item's data, the prescription number, not the whole displayed line.
    connect(codeCombo_, &QComboBox::activated, this, [this](int index) {
        chooseProjectCode(codeCombo_->itemData(index).toString());
    });
    connect(transfer, &QPushButton::clicked, this, &TGest_projet::transferToChosenOwner);
    connect(deleteButton, &QPushButton::clicked, this, &TGest_projet::deleteCurrentProject);
    connect(printButton, &QPushButton::clicked, this, &TGest_projet::print);
    // An empty text leaves the current row alone; otherwise the row findPrefix returns in that
    // column becomes current, and a negative result changes nothing.
    const auto search = [this](const QString &field, const QString &text) {
        if (text.isEmpty())
            return;
        const int row = projects_->findPrefix(projects_->columnOf(field), text);
        if (row >= 0)
            projects_->setCurrentRow(row);
    };
    // textEdited is emitted only for user typing, so setting the text in code starts no search.
    connect(searchCode_, &QLineEdit::textEdited, this,
            [search](const QString &text) { search(u("PROJET"), text); });
    connect(searchName_, &QLineEdit::textEdited, this,
            [search](const QString &text) { search(u("NOMPROJ"), text); });

    // Tab order runs from the owner fields down to the projects and then the cutting rights.
    setTabOrder(ownerCombo_, propertyCombo_);
    setTabOrder(propertyCombo_, codeCombo_);
    setTabOrder(codeCombo_, transfer);
    setTabOrder(transfer, searchCode_);
    setTabOrder(searchCode_, searchName_);
    setTabOrder(searchName_, withoutContract_);
    setTabOrder(withoutContract_, projectGrid_);
    setTabOrder(projectGrid_, rightGrid_);
}

QString TGest_projet::currentProject() const
{
    // No current row gives an empty code, which callers treat as no project.
    const int row = projects_->currentRow();
    return row < 0 ? QString() : projects_->value(row, u("PROJET")).toString();
}

QString TGest_projet::chosenProperty() const
{
    // Index -1, as after ownerChosen resets the combo, gives an empty id.
    return propertyCombo_->currentIndex() < 0 ? QString() : propertyCombo_->value().toString();
}

QString TGest_projet::chosenOwnerName() const
{
    // The NOM_PROD column of the owner row currently chosen in the combo.
    return ownerCombo_->chosenValue(kOwnerName).toString();
}

void TGest_projet::projectMoved()
{
    // The rights query is rebuilt and selected for the current code.
    const QString code = currentProject();
    const data::BoundSql rights = reference::cuttingRightsQuery(code);
    rights_->setQuery(rights.sql, rights.values, u("Droit_c"));
    rights_->select();
}

void TGest_projet::setOnlyWithoutContract(bool on)
{
    // A direct call whose value differs from the box only sets the box; toggled then calls back
    // with a matching value and the body runs once. Example: box off, call with true,
    // setChecked(true), toggled(true), second call proceeds, first returns.
    if (withoutContract_->isChecked() != on) {
        withoutContract_->setChecked(on);  // comes back here through toggled
        return;
    }
    // The flag is set before posting, so a failed post must restore it along with the box.
    onlyWithoutContract_ = on;
    const data::BoundSql projects = reference::projectsQuery(on);
    // Pending project edits are posted before the query changes; on failure the box is put back
    // with its signals blocked so toggled does not call back in.
    if (!projects_->post()) {
        const QSignalBlocker block(withoutContract_);
        withoutContract_->setChecked(!on);
        onlyWithoutContract_ = !on;
        return;
    }
    // select resets the model, and the reset reloads the rights through projectMoved.
    projects_->setQuery(projects.sql, projects.values, u("PROJET"));
    projects_->select();
}

void TGest_projet::ownerChosen()
{
    // The value is the owner's NO_ACT; the property and code belonged to the previous owner, so
    // both are cleared.
    const QString noAct = ownerCombo_->value().toString();
    const data::BoundSql properties = reference::propertiesOfOwnerQuery(noAct);
    properties_->setQuery(properties.sql, properties.values);
    properties_->select();
    propertyCombo_->setCurrentIndex(-1);
    codeCombo_->clear();
}

void TGest_projet::propertyChosen()
{
    // Cleared first so that having no property leaves an empty list.
    codeCombo_->clear();
    const QString idProp = chosenProperty();
    if (idProp.isEmpty())
        return;
    // Each item shows the whole prescription line and keeps as data the text before the first
    // double space; a line without one keeps itself whole. Example: "P-07  text" gives the code
    // "P-07".
    guarded(this, [&] {
        const QStringList lines = reference::prescriptionLines(
            data::TDataModule1::instance().geomatics(), idProp);
        for (const QString &line : lines) {
            // The line starts with the prescription number, which becomes the code.
            codeCombo_->addItem(line, line.section(u("  "), 0, 0));
        }
    });
    // Nothing is preselected, so activated fires only on a choice made by the user.
    codeCombo_->setCurrentIndex(-1);
}

void TGest_projet::chooseProjectCode(const QString &code)
{
    // With no current project a record is inserted first; the code is then written and posted, and
    // any failure stops here before the owner is touched.
    if (code.isEmpty())
        return;
    if (projects_->currentRow() < 0 && !projects_->insertRecord(true))
        return;
    if (!projects_->setValue(projects_->currentRow(), u("PROJET"), code) || !projects_->post())
        return;
    const QString idProp = chosenProperty();
    // Without a property the owner's name and property would be blanked: keep them.
    if (idProp.isEmpty())
        return;
    // Read after the post, so the row id is that of the stored record, which is loaded from PROJET
    // through writer_.
    const qint64 id = projects_->rowId(projects_->currentRow());
    guarded(this, [&] {
        data::Record project = writer_.load(u("PROJET"), id);
        reference::assignProjectOwner(writer_, project, chosenOwnerName(), idProp);
    });
    // Re-selected because assignProjectOwner writes through writer_ rather than through the model.
    projects_->select();
}

void TGest_projet::transferToChosenOwner()
{
    // Needs a current project and pending edits posted; the transfer gets the chosen property and
    // owner name, then the list is re-selected to show the result.
    const QString project = currentProject();
    if (project.isEmpty() || !projects_->post())
        return;
    guarded(this, [&] {
        reference::transferProject(writer_, project, chosenProperty(), chosenOwnerName());
    });
    projects_->select();
}

void TGest_projet::deleteCurrentProject()
{
    const QString project = currentProject();
    // Same guards as the transfer; after the deletion the re-select moves the grid off the removed
    // project.
    if (project.isEmpty() || !projects_->post())
        return;
    guarded(this, [&] { reference::deleteProjectCompletely(writer_, project); });
    projects_->select();
}

void TGest_projet::print()
{
    // Posting first makes the report read stored values, and onlyWithoutContract_ makes it list
    // the same projects as the grid.
    if (!projects_->post())
        return;
    guarded(this, [this] {
        auto report = screen_support::makeReport(reference::projectListPrint(onlyWithoutContract_),
                                           kTemplate, kPipeline, writer_.database());
        reports::ReportRunner::run(*report, this);
    });
}

bool TGest_projet::printToPdf(const QString &file)
{
    if (!projects_->post())
        return false;
    // Stays false when printToPdf returns false or the guarded body does not reach its assignment.
    bool done = false;
    guarded(this, [&] {
        auto report = screen_support::makeReport(reference::projectListPrint(onlyWithoutContract_),
                                           kTemplate, kPipeline, writer_.database());
        done = reports::ReportRunner::printToPdf(*report, file);
    });
    return done;
}

}  // namespace lumbra::ui
