/*
 * Runs the forest-pay screen. The employee list on the left drives every other pane: choosing an
 * employee reloads his work lines, his advance cumulatives and his pay rows for the current period
 * end, then recomputes his current pay row. Typed boxes are written through pay functions wrapped
 * in guarded. Most of these writes go through runOperation, which then calls refreshPay to
 * reselect the pay rows, return to the same contract and repaint the advance, vacation, revenue
 * and deduction boxes. InitPaie_for must run after construction, because it loads the pay context
 * and slot captions that showSlots and showOwnedSlots read. One writer_ serves every model and
 * write, and owned_, selecting_, bookmark_ and lastAccountBox_ carry state from one handler to the
 * next.
 */
#include "pay/ui/paie_for.h"
#include "app/text.h"

#include "app/formats.h"
#include "app/settings.h"
#include "data/data_module.h"
#include "pay/pay_context.h"
#include "pay/pay_entry.h"
#include "pay/pay_rules_work.h"
#include "pay/pay_store.h"
#include "pay/sheet_operations.h"
#include "reference/activities.h"
#include "reference/avantage_files_lookups.h"
#include "reference/projects.h"
#include "reference/ui/screen_support.h"
#include "widgets/data_grid.h"
#include "widgets/lookup_combo.h"
#include "widgets/record_navigator.h"
#include "widgets/record_table_model.h"
#include "widgets/screen_frame.h"
#include "widgets/title_strip.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace lumbra::ui {

using pay::DesiredFor;
using pay::kSlots;

namespace {

// The advance columns in the order worker, machine, contractor. Index i here matches advances_[i],
// sides[i] and desiredSides[i] in buildAdvanceArea, and showPayRow reads the columns back by the
// same index.
const char *const kAdvanceColumns[3] = {"AVANCE_H", "AVANCE_M", "AVANCE_C"};

/// A box showing an amount with two decimals and "." as separator.
QString amountText(double value)
{
    // The picture "0.00" turns 12.5 into 12.50 and 0 into 0.00. showPayRow uses it for every
    // advance, vacation and slot box, so with no current pay row each box shows 0.00.
    return fmt::picture(value, u("0.00"));
}

// The tooltip of a deduction box that the recomputation does not set. showOwnedSlots puts it back
// whenever a deduction stops being owned.
QString kRepaymentHint()
{
    return QStringLiteral("Double-Click pour remboursement des factures");
}

/// A picker's list: at least fifteen rows and every column whole.
void fitPicker(QTableView *view)
{
    // Columns are sized to their contents first, so the width sum below covers every column whole.
    view->resizeColumnsToContents();
    // The width starts from both frame edges plus the vertical scroll bar, which appears as soon
    // as the list holds more than the fifteen visible rows.
    int width = view->frameWidth() * 2 + view->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < view->model()->columnCount(); ++c)
        width += view->columnWidth(c);
    const int rows = 15;
    // The height is the header plus fifteen default rows plus both frame edges. For example, a
    // 24-pixel header, 20-pixel rows and a 1-pixel frame give 24 + 300 + 2 = 326 pixels.
    const int height = view->horizontalHeader()->sizeHint().height()
                       + rows * view->verticalHeader()->defaultSectionSize()
                       + view->frameWidth() * 2;
    // This sets a minimum, not a fixed size, so the dialog can still be enlarged.
    view->setMinimumSize(width, height);
}

// Amount boxes are named after the column they show. The revenue and deduction slots rely on this:
// they pass box->objectName() to enterPayValue as the column to write.
QLineEdit *amountBox(const QString &name, QWidget *parent, int width = 80)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setMaximumWidth(width);
    box->setAlignment(Qt::AlignRight);
    return box;
}

}  // namespace

// writer_ is created from interaction_. Every model built in buildModels and every pay write in
// this screen goes through this one writer.
TPaie_for::TPaie_for(QWidget *parent)
    : QWidget(parent),
      interaction_(this),
      writer_(data::TDataModule1::instance().newWriter(interaction_))
{
    setWindowTitle(u("Gestion financière - Paie forestière"));
    // The models are built before the layout because the grids, navigators and pickers created
    // there attach to them.
    buildModels();
    buildLayout();
}

TPaie_for::~TPaie_for() = default;

void TPaie_for::buildModels()
{
    // Ordered by EPNOM, so the search box on column 0 of the grid matches the first letters of the
    // name.
    employees_ = new RecordTableModel(writer_, this);
    employees_->setTable(u("Emp_pay"));
    employees_->setOrderBy(u("EPNOM"));
    // Widths in characters: the screen fits 1366 pixels without scrolling sideways.
    employees_->setColumns({ColumnSpec(u("EPNOM"), u("Nom")).chars(14),
                            ColumnSpec(u("EPNUM"), u("No.")).chars(5)});
    // The grid never edits employees. They are added only through chooseEmployee and enrol and
    // removed only through deleteCurrentEmployee.
    employees_->setReadOnly(true);
    employees_->setMessageParent(this);

    // payRows_ gets no table or query here. employeeChanged sets its query each time the employee
    // changes.
    payRows_ = new RecordTableModel(writer_, this);
    payRows_->setColumns({ColumnSpec(u("CONTRAT"), u("Contrat")).chars(10),
                          ColumnSpec(u("GBRUTHOM"), u("G.Brut.H")).money().chars(11),
                          ColumnSpec(u("GBRUTMAC"), u("G.Brut M")).money().chars(11),
                          ColumnSpec(u("GBRUTCON"), u("G.Brut C")).money().chars(11),
                          ColumnSpec(u("CUM_AV_H"), u("Cum.av.h")).money().chars(11),
                          ColumnSpec(u("CUM_AV_M"), u("Cum.av.m")).money().chars(11),
                          ColumnSpec(u("CUM_AV_C"), u("Cum.av.c")).money().chars(11),
                          ColumnSpec(u("NB_HRE_CHO"), u("H.ass")).quantity().chars(5)});
    // A pay row is drawn in red when its three gross amounts and three advances add up to zero or
    // less. For example, gross 0 with an advance of -50 totals -50 and turns red, while a row with
    // 10.00 of machine gross stays plain. The advance columns are summed even though they are not
    // shown as grid columns.
    payRows_->setCellStyle([](const RowView &row, int) {
        const double total = row.number(u("GBRUTHOM")) + row.number(u("GBRUTMAC"))
                             + row.number(u("GBRUTCON")) + row.number(u("AVANCE_H"))
                             + row.number(u("AVANCE_M")) + row.number(u("AVANCE_C"));
        return total <= 0 ? CellStyle{QColor(Qt::red), {}} : CellStyle{};
    });

    // The pickers of the work-line grid: a code the list lacks is refused.
    const auto lookup = [this](const data::BoundSql &sql, std::vector<ColumnSpec> columns) {
        auto *model = new RecordTableModel(writer_, this);
        model->setQuery(sql.sql, sql.values);
        model->setColumns(std::move(columns));
        model->setReadOnly(true);
        return model;
    };
    // Each picker is a read-only list on a fixed query. InitPaie_for selects all three before the
    // first employee's lines are loaded.
    projects_ = lookup(reference::projectsQuery(false),
                       {{u("PROJET"), u("Projet")}, {u("NOMPROJ"), u("Nom")},
                        {u("CONTRAT"), u("Contrat")}});
    activities_ = lookup(reference::activitiesQuery(),
                         {{u("CODE_ACT"), u("Code")}, {u("NOM_ACT"), u("Nom")},
                          {u("CONTRAT"), u("Contrat")}});
    contracts_ = lookup(pay::contractsQuery(), {{u("CONUM"), u("Contrat")}, {u("CONOM"), u("Nom")}});

    // lines_ gets its query and table in employeeChanged. Each lookup points at column 0 of its
    // picker list, which holds the code.
    lines_ = new RecordTableModel(writer_, this);
    lines_->setColumns({ColumnSpec(u("PROJET"), u("Projet")).lookup(projects_, 0).chars(11),
                        ColumnSpec(u("CODE_ACT"), u("Activité")).lookup(activities_, 0),
                        ColumnSpec(u("CONTRAT"), u("No.contrat")).lookup(contracts_, 0),
                        ColumnSpec(u("QUANTITE"), u("Qte")).quantity().chars(7),
                        ColumnSpec(u("TAUX"), u("Taux")).rate().chars(7),
                        ColumnSpec(u("TYPE_ACT"), u("T")).chars(2),
                        ColumnSpec(u("MONTANT"), u("$$$")).money().chars(10).readOnlyColumn(),
                        ColumnSpec(u("NO_FEUILLE"), u("N.feuille")).chars(10).readOnlyColumn()});
    // A line whose RETARDE flag is set is drawn in red, so postponed lines stand out in the grid.
    lines_->setCellStyle([](const RowView &row, int) {
        return row.flag(u("RETARDE")) ? CellStyle{QColor(Qt::red), {}} : CellStyle{};
    });
    lines_->setMessageParent(this);

    // rates_ gets its query in lineChanged, from the current line's activity. pickRate reads
    // DESCRIP, TAUX_CLAS and TYPE_ACT from it by name, so those three columns must stay in the
    // query.
    rates_ = new RecordTableModel(writer_, this);
    rates_->setColumns({{u("DESCRIP"), u("Description")},
                        ColumnSpec(u("TAUX_CLAS"), u("Taux")).picture(u("0.000")),
                        {u("TYPE_ACT"), u("Type")}});
    rates_->setReadOnly(true);

    // The query is set in employeeChanged, and emptyVacation reselects it after clearing the
    // vacation.
    cumulatives_ = new RecordTableModel(writer_, this);
    cumulatives_->setColumns({{u("NO_CONTRAT"), u("Contrat")},
                              ColumnSpec(u("AVANCE_H"), u("Homme")).money(),
                              ColumnSpec(u("AVANCE_M"), u("Machine")).money(),
                              ColumnSpec(u("AVANCE_C"), u("Contrat")).money(),
                              ColumnSpec(u("VAC_ACC_C"), u("Vac.acc.")).money(),
                              ColumnSpec(u("VAC_PAYE_C"), u("Vac.payées")).money()});
}

void TPaie_for::buildLayout()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 4);
    root->setSpacing(2);
    root->addWidget(titleStrip(u("Paie forestière"), this));
    // Three columns that fit a 1366 × 768 screen: the employees; the pay rows, work
    // lines, advances and vacation; the revenues and deductions.
    auto *body = new QHBoxLayout;
    body->setContentsMargins(6, 2, 6, 0);
    body->setSpacing(6);
    root->addLayout(body, 1);
    body->addWidget(buildEmployeeArea(), 0);
    auto *middle = new QVBoxLayout;
    middle->setSpacing(2);
    middle->addWidget(buildPayArea(), 2);
    middle->addWidget(buildLineArea(), 4);
    middle->addWidget(buildAdvanceArea(), 0);
    body->addLayout(middle, 1);
    body->addWidget(buildEntryArea(), 0);

    auto *duplicate = new QPushButton(u("Duplicata"), this);
    duplicate->setObjectName(u("duplicate"));
    duplicate->setToolTip(u("Fait une copie de la ligne active"));
    connect(duplicate, &QPushButton::clicked, this, [this] { duplicateLine(); });
    auto *ledger = new QPushButton(u("G.L"), this);
    ledger->setObjectName(u("ledgerToggle"));
    ledger->setToolTip(u("Compte de G.L"));
    // The pane reloads the employee's accounts each time it is opened, so it never shows a
    // previous employee's values. Hiding it, by this button or by a double-click, writes nothing.
    connect(ledger, &QPushButton::clicked, this, [this] {
        ledger_->setVisible(!ledger_->isVisible());
        if (ledger_->isVisible())
            showLedgerAccounts();
    });
    // The button stays hidden until setImportHook gives it a hook. After the hook runs, the
    // employee list is reselected and every pane is rebuilt for the current employee.
    import_ = new QPushButton(u("K"), this);
    import_->setObjectName(u("importK"));
    import_->hide();
    connect(import_, &QPushButton::clicked, this, [this] {
        if (importHook_)
            importHook_();
        employees_->select();
        employeeChanged();
    });
    auto *advance = new QPushButton(u("Avance"), this);
    advance->setObjectName(u("advanceToggle"));
    connect(advance, &QPushButton::clicked, this,
            [this] { cumulativeBox_->setVisible(!cumulativeBox_->isVisible()); });
    addButtonRow(root, this, {duplicate, advance, ledger, import_}, u("&X"));
}

QWidget *TPaie_for::buildEmployeeArea()
{
    auto *box = new QGroupBox(u("Employés"), this);
    box->setMaximumWidth(230);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(4, 4, 4, 4);
    search_ = new QLineEdit(box);
    search_->setObjectName(u("employeeSearch"));
    search_->setToolTip(u("Entrez les premières lettres du nom recherché"));
    layout->addWidget(search_);
    employeeGrid_ = new DataGrid(box);
    employeeGrid_->setObjectName(u("employeeGrid"));
    employeeGrid_->setRecordModel(employees_);
    employeeGrid_->setSearchEdit(search_);
    // The search runs on column 0, the name, which matches the EPNOM order of the model.
    employeeGrid_->setSearchColumn(0);
    employeeGrid_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(employeeGrid_, 1);

    employeeNavigator_ = new RecordNavigator(box);
    employeeNavigator_->setObjectName(u("employeeNavigator"));
    employeeNavigator_->setButtons(RecordNavigator::First | RecordNavigator::Prior
                                   | RecordNavigator::Next | RecordNavigator::Last);
    employeeNavigator_->setModel(employees_);
    // Only First does more than move. It narrows the revenue and deduction slots to the employee's
    // own flags and hides the cumulatives. Moving any other way keeps every named slot visible.
    connect(employeeNavigator_, &RecordNavigator::clicked, this,
            [this](RecordNavigator::Button which) {
                if (which == RecordNavigator::First)
                    showFirstEmployeeSlots();
            });
    auto *moves = new QHBoxLayout;
    moves->setSpacing(2);
    moves->addWidget(employeeNavigator_);
    auto *mark = new QToolButton(box);
    mark->setObjectName(u("setBookmark"));
    mark->setText(u("Signet"));
    mark->setToolTip(u("Mémorise l'employé affiché"));
    // The bookmark holds the employee number, not the row, so it still finds him after the list is
    // reselected. While the bookmark is empty, Retour does nothing.
    connect(mark, &QToolButton::clicked, this, [this] { bookmark_ = currentEmployee(); });
    auto *back = new QToolButton(box);
    back->setObjectName(u("gotoBookmark"));
    back->setText(u("Retour"));
    back->setToolTip(u("Revient à l'employé mémorisé"));
    connect(back, &QToolButton::clicked, this, [this] {
        if (!bookmark_.isEmpty())
            goToEmployee(bookmark_);
    });
    moves->addWidget(mark);
    moves->addWidget(back);
    moves->addStretch(1);
    layout->addLayout(moves);

    auto *buttons = new QHBoxLayout;
    auto *add = new QPushButton(u("Ajouter"), box);
    add->setObjectName(u("addEmployee"));
    auto *remove = new QPushButton(u("Supprimer"), box);
    remove->setObjectName(u("deleteEmployee"));
    buttons->addWidget(add);
    buttons->addWidget(remove);
    layout->addLayout(buttons);
    connect(add, &QPushButton::clicked, this, [this] { chooseEmployee(); });
    connect(remove, &QPushButton::clicked, this, [this] { deleteCurrentEmployee(); });
    employeeInfo_ = new QLabel(box);
    employeeInfo_->setObjectName(u("employeeInfo"));
    employeeInfo_->setWordWrap(true);
    layout->addWidget(employeeInfo_);

    auto *employee = new QGridLayout;
    employee->addWidget(new QLabel(u("Nb. hre ass."), box), 0, 0);
    hours_ = amountBox(u("NB_HRS_ASS"), box);
    employee->addWidget(hours_, 0, 1);
    connect(hours_, &QLineEdit::editingFinished, this, [this] { enterHours(); });
    employee->addWidget(new QLabel(u("Nb de semaine"), box), 1, 0);
    // The item data, not the index, is the week count written: index 0 carries 1 and index 2
    // carries 3.
    weeks_ = new QComboBox(box);
    weeks_->setObjectName(u("NB_SEMAINE"));
    weeks_->addItem(u("Une (1)"), 1);
    weeks_->addItem(u("Deux(2)"), 2);
    weeks_->addItem(u("Autre(3)"), 3);
    employee->addWidget(weeks_, 1, 1);
    // activated fires only on a choice made by the clerk, not on the setCurrentIndex in
    // employeeChanged. Showing an employee therefore never writes his week count back.
    connect(weeks_, &QComboBox::activated, this,
            [this](int index) { enterWeeks(weeks_->itemData(index).toInt()); });
    employee->addWidget(new QLabel(u("Mémo personnalisé"), box), 2, 0, 1, 2);
    memo_ = new QLineEdit(box);
    memo_->setObjectName(u("MEMO_PAIE"));
    employee->addWidget(memo_, 3, 0, 1, 2);
    connect(memo_, &QLineEdit::editingFinished, this, [this] { enterMemo(); });
    layout->addLayout(employee);
    connect(employees_, &RecordTableModel::currentRowChanged, this, [this] { employeeChanged(); });
    return box;
}

QWidget *TPaie_for::buildPayArea()
{
    auto *box = new QGroupBox(u("Paie"), this);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(2);
    payGrid_ = new DataGrid(box);
    payGrid_->setObjectName(u("payGrid"));
    payGrid_->setRecordModel(payRows_);
    // Footer sums go on columns 1 to 6, the three gross columns and the three cumulative advance
    // columns. Column 0 (the contract) and column 7 (the hours) get no sum.
    for (int c = 1; c <= 6; ++c)
        payGrid_->setFooterSum(c);
    // The footer turns green when the current employee's TPS flag is set. showFooters repaints the
    // viewport, so the colour follows each change of employee.
    payGrid_->setFooterStyle([this](int) {
        const bool tps = employees_->currentRow() >= 0
                         && employees_->value(employees_->currentRow(), u("TPS")).toBool();
        return tps ? CellStyle{{}, QColor(0x00, 0xFF, 0x00)} : CellStyle{};
    });
    layout->addWidget(payGrid_, 1);
    auto *totals = new QHBoxLayout;
    totals->addWidget(new QLabel(u("Salaire homme:"), box));
    salaireHomme_ = new QLabel(box);
    salaireHomme_->setObjectName(u("salaireHomme"));
    totals->addWidget(salaireHomme_);
    totals->addWidget(new QLabel(u("machine :"), box));
    machine_ = new QLabel(box);
    machine_->setObjectName(u("machine"));
    totals->addWidget(machine_);
    totals->addStretch(1);
    // The insured hours of each pay row are typed here under the hours option.
    payHoursCaption_ = new QLabel(u("H.ass"), box);
    payHours_ = amountBox(u("NB_HRE_CHO"), box);
    payHours_->setToolTip(u("Heures assurables de cette paie"));
    connect(payHours_, &QLineEdit::editingFinished, this,
            [this] { enterPayValue(u("NB_HRE_CHO"), payHours_); });
    totals->addWidget(payHoursCaption_);
    totals->addWidget(payHours_);
    // These stay hidden until InitPaie_for reads the hours option from the pay context.
    payHoursCaption_->hide();
    payHours_->hide();
    layout->addLayout(totals);
    // Moving to another pay row repaints its advance, vacation and slot boxes and their read-only
    // state.
    connect(payRows_, &RecordTableModel::currentRowChanged, this, [this] { showPayRow(); });
    return box;
}

QWidget *TPaie_for::buildLineArea()
{
    auto *box = new QGroupBox(u("Saisie du travail réalisé"), this);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(2);
    lineGrid_ = new DataGrid(box);
    lineGrid_->setObjectName(u("lineGrid"));
    lineGrid_->setRecordModel(lines_);
    // "Agence 1" to "Agence 3" type their prefix into the project picker.
    lineGrid_->setContextMenuPolicy(Qt::ActionsContextMenu);
    layout->addWidget(lineGrid_, 3);
    auto *under = new QHBoxLayout;
    under->setSpacing(4);
    addNavigator(under, lines_, u("lineNavigator"), box);
    postponed_ = new QCheckBox(u("Retardé"), box);
    postponed_->setObjectName(u("RETARDE"));
    postponed_->setToolTip(u("Permet de retarder le paiement de la ligne"));
    repeating_ = new QCheckBox(u("Répétitif"), box);
    repeating_->setObjectName(u("PAYE"));
    repeating_->setToolTip(u("Permet de rendre cette ligne répétitive"));
    // clicked fires only on the clerk's click, not on the setChecked in showLineFlags. Showing a
    // line therefore never writes its flags.
    connect(postponed_, &QCheckBox::clicked, this,
            [this](bool on) { setLineFlag(u("RETARDE"), on); });
    connect(repeating_, &QCheckBox::clicked, this,
            [this](bool on) { setLineFlag(u("PAYE"), on); });
    under->addWidget(postponed_);
    under->addWidget(repeating_);
    // Each agency gets a button and a context-menu action on the line grid. Both call
    // typeAgencyProject with the same agency number n.
    for (int n = 1; n <= 3; ++n) {
        auto *agency = new QPushButton(u("Agence %1").arg(n), box);
        agency->setObjectName(u("agency%1").arg(n));
        connect(agency, &QPushButton::clicked, this, [this, n] { typeAgencyProject(n); });
        under->addWidget(agency);
        auto *action = new QAction(u("Agence %1").arg(n), lineGrid_);
        connect(action, &QAction::triggered, this, [this, n] { typeAgencyProject(n); });
        lineGrid_->addAction(action);
    }
    under->addStretch(1);
    layout->addLayout(under);
    // The rate list is read-only and selects single rows. It is picked by a click, or by Enter
    // through eventFilter.
    rateGrid_ = new QTableView(box);
    rateGrid_->setObjectName(u("rateGrid"));
    rateGrid_->setModel(rates_);
    rateGrid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    rateGrid_->setSelectionMode(QAbstractItemView::SingleSelection);
    rateGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    rateGrid_->verticalHeader()->setVisible(false);
    rateGrid_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    rateGrid_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    rateGrid_->setWordWrap(false);
    // Rows are the font height plus 6 pixels, so more rates fit in the space left under the line
    // grid.
    rateGrid_->verticalHeader()->setDefaultSectionSize(rateGrid_->fontMetrics().height() + 6);
    rateGrid_->setToolTip(u("Entrée ou un clic choisit le taux pour la ligne"));
    // Watched so that Enter picks the current rate instead of reaching the table.
    rateGrid_->installEventFilter(this);
    layout->addWidget(rateGrid_, 2);
    connect(rateGrid_, &QTableView::clicked, this,
            [this](const QModelIndex &index) { pickRate(index.row()); });
    connect(lines_, &RecordTableModel::currentRowChanged, this, [this] { lineChanged(); });
    // Only changes that cover the CODE_ACT column react. The rules may replace the line's contract
    // to fit the activity, then the rate list is reloaded for the new code. A change to QUANTITE
    // or TAUX alone falls outside the range and leaves the contract alone.
    connect(lines_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &from, const QModelIndex &to) {
                const int column = lines_->columnOf(u("CODE_ACT"));
                if (from.column() <= column && column <= to.column()) {
                    activityChosen(from.row());
                    lineChanged();  // the rate list follows the line's activity
                }
            });
    // A saved or deleted line changed its pay row (the rules recomputed it).
    connect(lines_, &RecordTableModel::rowPosted, this, [this] {
        // The flags are re-read from the saved line before the pay row is reselected and redrawn.
        showLineFlags();
        refreshPay();
    });
    // A deleted line gets no rowPosted here, so the pay is redrawn on the model's removal of the
    // row.
    connect(lines_, &QAbstractItemModel::rowsRemoved, this, [this] { refreshPay(); });
    return box;
}

QWidget *TPaie_for::buildAdvanceArea()
{
    auto *area = new QWidget(this);
    auto *layout = new QHBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *advances = new QGroupBox(u("Avances"), area);
    auto *a = new QGridLayout(advances);
    a->setContentsMargins(4, 2, 4, 2);
    a->setVerticalSpacing(1);
    const char *const sides[3] = {"Homme", "Machine", "Contrat"};
    const char *const hints[3] = {"Inscrire le montant à verser à l'employé",
                                  "Inscrire le montant à verser à la machine",
                                  "Inscrire le montant à verser au travailleur autonome"};
    const DesiredFor desiredSides[3] = {DesiredFor::Worker, DesiredFor::Machine,
                                        DesiredFor::Contractor};
    a->addWidget(new QLabel(u("Versée ou reprise"), advances), 0, 1);
    a->addWidget(new QLabel(u("Montant désiré"), advances), 0, 2);
    // Row i pairs an advance box, written straight to column kAdvanceColumns[i], with a box for
    // the desired amount on side desiredSides[i].
    for (int i = 0; i < 3; ++i) {
        a->addWidget(new QLabel(u(sides[i]), advances), i + 1, 0);
        advances_[i] = amountBox(u("advance_") + u(kAdvanceColumns[i]), advances);
        a->addWidget(advances_[i], i + 1, 1);
        const QString column = u(kAdvanceColumns[i]);
        QLineEdit *box = advances_[i];
        // The column and the box are captured by value, because the lambda outlives this iteration
        // of the loop.
        connect(box, &QLineEdit::editingFinished, this,
                [this, column, box] { enterPayValue(column, box); });
        desired_[i] = amountBox(u("desired_%1").arg(i), advances);
        desired_[i]->setToolTip(u(hints[i]));
        // A desired amount is an instruction, not a stored value. Its box starts at 0, and
        // enterDesired sets it back to 0 each time it is left.
        desired_[i]->setText(u("0"));
        a->addWidget(desired_[i], i + 1, 2);
        QLineEdit *want = desired_[i];
        const DesiredFor side = desiredSides[i];
        connect(want, &QLineEdit::editingFinished, this,
                [this, side, want] { enterDesired(side, want); });
    }
    layout->addWidget(advances);

    auto *vacation = new QGroupBox(u("Vacances"), area);
    auto *v = new QGridLayout(vacation);
    v->setContentsMargins(4, 2, 4, 2);
    v->setVerticalSpacing(1);
    vacAcc_ = amountBox(u("VACACC"), vacation);
    vacAcc_->setReadOnly(true);
    vacAcc_->setToolTip(u("Montant de vacance calculé pour ce contrat"));
    cumVacAc_ = amountBox(u("CUM_VAC_AC"), vacation);
    cumVacAc_->setReadOnly(true);
    vacPay_ = amountBox(u("VACPAY"), vacation);
    vacPay_->setToolTip(u("Permet de saisir un montant de vacance de l'année courante"));
    vacPayP_ = amountBox(u("VACPAY_P"), vacation);
    vacPayP_->setToolTip(u("Permet de saisir un montant de vacance de l'année précédente"));
    vacAccPr_ = amountBox(u("VAC_ACC_PR"), vacation);
    vacAccPr_->setReadOnly(true);
    vacRate_ = amountBox(u("EPOURVAC"), vacation);
    vacRate_->setReadOnly(true);
    vacRate_->setToolTip(u("Taux de vacance de la fiche AVANTAGE"));
    // Six caption/box pairs laid out in two columns. Entry r (0 to 5) goes to grid row r / 2 and
    // columns (r % 2) * 2 and the next one, so r = 3, "Année précédente", lands in row 1, columns
    // 2 and 3.
    const std::pair<const char *, QLineEdit *> rows[] = {
        {"à payer", vacAcc_},          {"Cumul. à payer", cumVacAc_},
        {"Paie de vacance", vacPay_},  {"Année précédente", vacPayP_},
        {"Solde an. préc.", vacAccPr_}, {"Taux", vacRate_}};
    int r = 0;
    for (const auto &[caption, box] : rows) {
        v->addWidget(new QLabel(u(caption), vacation), r / 2, (r % 2) * 2);
        v->addWidget(box, r / 2, (r % 2) * 2 + 1);
        ++r;
    }
    // Placed in row 3, below the three rows filled by the loop.
    last_ = new QCheckBox(u("Dernière"), vacation);
    last_->setObjectName(u("REMARQUE2"));
    v->addWidget(last_, 3, 0, 1, 2);
    // Checking the box writes the flag on the current pay row and recomputes it. showPayRow sets
    // the box from REMARQUE2 and disables it when no pay row is current, so id is 0 only in an
    // unusual state.
    connect(last_, &QCheckBox::clicked, this, [this](bool on) {
        const qint64 id = currentPayRow();
        if (id != 0)
            runOperation([&] { pay::setLastVacationPay(writer_, id, on); });
    });
    connect(vacPay_, &QLineEdit::editingFinished, this,
            [this] { enterPayValue(u("VACPAY"), vacPay_); });
    connect(vacPayP_, &QLineEdit::editingFinished, this,
            [this] { enterPayValue(u("VACPAY_P"), vacPayP_); });
    layout->addWidget(vacation);
    layout->addStretch(1);
    return area;
}

QWidget *TPaie_for::buildEntryArea()
{
    auto *area = new QWidget(this);
    auto *layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    // The revenues above the deductions, their names whole: when twenty of each are
    // named they scroll up and down, never sideways.
    auto *slotPane = new QWidget;
    auto *others = new QVBoxLayout(slotPane);
    others->setContentsMargins(0, 0, 0, 0);
    others->setSpacing(4);
    for (int side = 0; side < 2; ++side) {
        const bool revenue = side == 0;
        auto *group = new QGroupBox(revenue ? u("Revenus supplémentaires ")
                                            : u("Déductions supplémentaires"),
                                    slotPane);
        auto *g = new QGridLayout(group);
        g->setContentsMargins(4, 2, 4, 2);
        g->setVerticalSpacing(1);
        // Slot k (1 to kSlots) sits in grid row k - 1, with a box named AUTRDk or AUTDk. That name
        // is the column enterPayValue writes when the box is left.
        for (int k = 1; k <= kSlots; ++k) {
            auto *caption = new QLabel(group);
            QLineEdit *box = amountBox((revenue ? u("AUTRD%1") : u("AUTD%1")).arg(k), group, 72);
            g->addWidget(caption, k - 1, 0);
            g->addWidget(box, k - 1, 1);
            // Taken from the box's own name, so the written column always matches the name built
            // on the line above.
            const QString column = box->objectName();
            connect(box, &QLineEdit::editingFinished, this,
                    [this, column, box] { enterPayValue(column, box); });
            if (revenue) {
                revenueCaptions_[k - 1] = caption;
                revenues_[k - 1] = box;
            } else {
                // Deduction boxes are watched so that a double-click opens an invoice repayment
                // for that slot.
                box->setToolTip(kRepaymentHint());
                box->installEventFilter(this);
                deductionCaptions_[k - 1] = caption;
                deductions_[k - 1] = box;
            }
        }
        QLabel *total = new QLabel(group);
        total->setObjectName(revenue ? u("revenueTotal") : u("deductionTotal"));
        total->setAlignment(Qt::AlignRight);
        // The total sits under the last slot. The stretched row below it keeps the slots packed at
        // the top when the group is taller than they need.
        g->addWidget(total, kSlots, 1);
        g->setRowStretch(kSlots + 1, 1);
        (revenue ? revenueTotal_ : deductionTotal_) = total;
        // The deduction group itself is watched as well: a double-click on its free space
        // recomputes the current pay row.
        if (!revenue)
            group->installEventFilter(this);
        (revenue ? revenueGroup_ : deductionGroup_) = group;
        others->addWidget(group);
    }
    others->addStretch(1);
    // Sideways scrolling is off. InitPaie_for widens the scroll area to the longest caption, so
    // the names are never cut.
    slotScroll_ = new QScrollArea(area);
    slotScroll_->setObjectName(u("slotScroll"));
    slotScroll_->setWidget(slotPane);
    slotScroll_->setWidgetResizable(true);
    slotScroll_->setFrameShape(QFrame::NoFrame);
    slotScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(slotScroll_, 1);

    // Hidden until the Avance button toggles it. Choosing First in the employee navigator hides it
    // again.
    cumulativeBox_ = new QGroupBox(u("Cumulatifs"), area);
    auto *c = new QVBoxLayout(cumulativeBox_);
    c->setContentsMargins(4, 2, 4, 2);
    cumulativeGrid_ = new DataGrid(cumulativeBox_);
    cumulativeGrid_->setObjectName(u("cumulativeGrid"));
    cumulativeGrid_->setRecordModel(cumulatives_);
    c->addWidget(cumulativeGrid_);
    auto *empty = new QPushButton(u("Vider vacance"), cumulativeBox_);
    empty->setObjectName(u("emptyVacation"));
    connect(empty, &QPushButton::clicked, this, [this] { emptyVacation(); });
    c->addWidget(empty);
    cumulativeBox_->hide();
    layout->addWidget(cumulativeBox_);
    layout->addWidget(buildLedgerArea());
    return area;
}

QWidget *TPaie_for::buildLedgerArea()
{
    ledger_ = new QGroupBox(u("Compte de G.L"), this);
    ledger_->setObjectName(u("ledger"));
    ledger_->setToolTip(u("Double-cliquer pour fermer"));
    auto *g = new QGridLayout(ledger_);
    g->setContentsMargins(4, 2, 4, 2);
    // The two arrays must stay in step by index. Index 3 (TAUX) is shown only, and
    // pickLedgerAccount and eventFilter treat indexes 0 to 2 as the account boxes.
    const char *const captions[5] = {"Salaire", "B.M", "Vacances", "Taux de base", "Machine"};
    const char *const fields[5] = {"EGLS", "EGLB", "EGLV", "TAUX", "Eunion"};
    for (int i = 0; i < 5; ++i) {
        // Five boxes in two columns: box i goes to row i / 2, so i = 4 (Eunion) sits alone in row
        // 2, column 0.
        g->addWidget(new QLabel(u(captions[i]), ledger_), i / 2, (i % 2) * 2);
        auto *box = new QLineEdit(ledger_);
        box->setObjectName(u("ledger_") + u(fields[i]));
        box->setMaximumWidth(90);
        g->addWidget(box, i / 2, (i % 2) * 2 + 1);
        ledgerBoxes_[i] = box;
        const QString field = u(fields[i]);
        // The base rate gets no event filter and no editingFinished, so it is never written from
        // here.
        if (field == QLatin1String("TAUX")) {
            // The employee's base rate, as his AVANTAGE record gave it: shown only.
            box->setReadOnly(true);
            continue;
        }
        // Watched so that focusing one of the first three boxes makes it the target of an account
        // picked from the list.
        box->installEventFilter(this);
        connect(box, &QLineEdit::editingFinished, this,
                [this, field, box] { enterLedgerAccount(field, box); });
    }
    // The chart of accounts, to pick the account of the box last left.
    accountList_ = screen_support::listModel({u("Compte"), u("Nom"), u("Type")}, ledger_);
    // Enter on this list, or a double-click, writes the chosen account into the box last focused.
    accountView_ = new QTableView(ledger_);
    accountView_->setObjectName(u("ledgerAccounts"));
    screen_support::setUpListView(accountView_);
    accountView_->setModel(accountList_);
    accountView_->setToolTip(u("Entrée ou un double-clic inscrit le compte dans la case choisie"));
    accountView_->installEventFilter(this);
    connect(accountView_, &QTableView::doubleClicked, this,
            [this](const QModelIndex &index) { pickLedgerAccount(index.row()); });
    // The list spans all four columns in row 3, under the five boxes.
    g->addWidget(accountView_, 3, 0, 1, 4);
    // Watched so that a double-click on the frame closes the pane.
    ledger_->installEventFilter(this);
    ledger_->hide();
    return ledger_;
}

// Fills the five boxes from the employee's AVANTAGE record and refills the chart list.
// setModified(false) stops editingFinished from writing back the text just loaded. The TAUX box is
// then overwritten from the pay employee record, and left blank when no employee is current.
void TPaie_for::showLedgerAccounts()
{
    QVariantMap accounts;
    QList<reference::LedgerAccount> chart;
    // If guarded fails, accounts and chart stay empty, so the boxes are cleared and the list comes
    // up empty.
    guarded(this, [&] {
        accounts = pay::employeeAccounts(settings().avantagePath, currentEmployee());
        chart = reference::avantageLookups().accounts();
    });
    const char *const fields[5] = {"EGLS", "EGLB", "EGLV", "TAUX", "Eunion"};
    for (int i = 0; i < 5; ++i) {
        ledgerBoxes_[i]->setText(accounts.value(u(fields[i])).toString());
        ledgerBoxes_[i]->setModified(false);
    }
    const int row = employees_->currentRow();
    ledgerBoxes_[3]->setText(row >= 0 ? fmt::rate(employees_->value(row, u("TAUX")).toDouble())
                                      : QString());
    // The list is rebuilt from nothing on each opening, so accounts added elsewhere appear next
    // time.
    accountList_->removeRows(0, accountList_->rowCount());
    for (const reference::LedgerAccount &a : chart)
        screen_support::appendRow(accountList_, {a.lnum, a.lnom, a.ltyp});
    accountView_->resizeColumnsToContents();
}

// Writes the chosen account number into the last focused account box and saves it.
void TPaie_for::pickLedgerAccount(int row)
{
    // Nothing happens until an account box has had focus, or when the row is outside the list.
    if (row < 0 || row >= accountList_->rowCount() || !lastAccountBox_)
        return;
    QLineEdit *box = lastAccountBox_;
    box->setText(accountList_->item(row, 0)->text());
    // Marked as modified so that enterLedgerAccount writes it rather than returning early.
    // eventFilter only ever sets lastAccountBox_ to one of the first three boxes, so the loop
    // below finds its field.
    box->setModified(true);
    const char *const fields[3] = {"EGLS", "EGLB", "EGLV"};
    for (int i = 0; i < 3; ++i) {
        if (ledgerBoxes_[i] == box)
            enterLedgerAccount(u(fields[i]), box);
    }
}

// Writes one ledger field of the current employee's AVANTAGE record when its box was edited.
void TPaie_for::enterLedgerAccount(const QString &field, QLineEdit *box)
{
    const QString epnum = currentEmployee();
    // An unchanged box writes nothing.
    if (epnum.isEmpty() || !box->isModified())
        return;
    // The flag is cleared before writing, so a second editingFinished (Return, then the focus
    // leaving) does not write the same value twice.
    box->setModified(false);
    const QString value = box->text().trimmed();
    // Eunion takes the machine. When guarded reports failure, the box is emptied so that it does
    // not show an account that was not written.
    if (field == QLatin1String("Eunion")) {
        // The machine must be an AVANTAGE employee, else nothing is written.
        if (!guarded(this, [&] { pay::setMachine(settings().avantagePath, epnum, value); }))
            box->clear();
        return;
    }
    // A failed write leaves the typed text in the box.
    guarded(this, [&] { pay::setLedgerAccount(settings().avantagePath, epnum, field, value); });
}

// Stores the hook the import button runs.
void TPaie_for::setImportHook(std::function<void()> hook)
{
    importHook_ = std::move(hook);
    // The button is shown only while a non-empty hook is set, so an empty function hides it again.
    import_->setVisible(bool(importHook_));
}

// Asks the rules for the contract that fits the line's current contract and activity.
void TPaie_for::activityChosen(int row)
{
    if (row < 0)
        return;
    QString contract;
    guarded(this, [&] {
        contract = pay::contractForChosenActivity(writer_.database(),
                                                  lines_->value(row, u("CONTRAT")).toString(),
                                                  lines_->value(row, u("CODE_ACT")).toString());
    });
    // An empty answer, or a failure under guarded, leaves the line's contract as it was.
    if (!contract.isEmpty())
        lines_->setValue(row, u("CONTRAT"), contract);
}

// Loads the pay context and the names of the revenue and deduction slots, then everything that
// depends on them. If guarded fails, the names stay empty and showSlots hides every slot.
void TPaie_for::InitPaie_for()
{
    guarded(this, [this] {
        context_ = pay::payContext(writer_);
        const QString folder = settings().avantagePath;
        revenueNames_ = pay::otherRevenueCaptions(folder);
        deductionNames_ = pay::otherDeductionCaptions(folder);
    });
    // value() returns an empty text for a slot past the end of the list, so a list shorter than
    // kSlots leaves the remaining captions blank.
    for (int k = 1; k <= kSlots; ++k) {
        revenueCaptions_[k - 1]->setText(revenueNames_.value(k - 1));
        deductionCaptions_[k - 1]->setText(deductionNames_.value(k - 1));
    }
    // As wide as the longest name, so that none is cut.
    QWidget *slotPane = slotScroll_->widget();
    // The pane is sized after the captions are set, so its minimum width includes the longest
    // name, plus the vertical scroll bar.
    slotPane->adjustSize();
    slotScroll_->setMinimumWidth(slotPane->minimumSizeHint().width()
                                 + slotScroll_->verticalScrollBar()->sizeHint().width());
    payHoursCaption_->setVisible(context_.hoursOption);
    payHours_->setVisible(context_.hoursOption);
    // The pickers are selected before the employees, so the first employee's lines show their
    // codes against loaded lists.
    for (RecordTableModel *list : {projects_, activities_, contracts_})
        list->select();
    employees_->select();
    employeeChanged();
    emit payCountChanged(pay::payCount(writer_.database()));
}

// Returns an empty text when no employee row is current. Callers test isEmpty to skip their work.
QString TPaie_for::currentEmployee() const
{
    const int row = employees_->currentRow();
    return row >= 0 ? employees_->value(row, u("EPNUM")).toString() : QString();
}

// Returns 0 when no pay row is current. Every caller treats 0 as "no pay row".
qint64 TPaie_for::currentPayRow() const
{
    const int row = payRows_->currentRow();
    return row >= 0 ? payRows_->value(row, u("ID")).toLongLong() : 0;
}

// Makes the first row with exactly this employee number current. Returns false when the number is
// absent and leaves the current row unchanged.
bool TPaie_for::goToEmployee(const QString &epnum)
{
    for (int r = 0; r < employees_->rowCount(); ++r) {
        if (employees_->value(r, u("EPNUM")).toString() == epnum)
            return employees_->setCurrentRow(r);
    }
    return false;
}

// Makes current the first pay row whose contract matches, ignoring case. Returns false when the
// contract is absent.
bool TPaie_for::goToPayRow(const QString &contract)
{
    for (int r = 0; r < payRows_->rowCount(); ++r) {
        if (payRows_->value(r, u("CONTRAT")).toString().compare(contract, Qt::CaseInsensitive) == 0)
            return payRows_->setCurrentRow(r);
    }
    return false;
}

// Rebuilds every pane from the current employee, in order: work lines and cumulatives, then the
// employee boxes, then the pay rows, and last the recomputation. With no employee, epnum is empty,
// the line grid refuses new rows and the boxes show empty or zero values.
void TPaie_for::employeeChanged()
{
    const QString epnum = currentEmployee();
    // Work lines and pay rows are both limited to the current period end.
    const QString end = pay::currentPeriodEnd(writer_.database());
    const data::BoundSql lines = pay::workLinesQuery(epnum, end);
    lines_->setQuery(lines.sql, lines.values, u("Tra_real"));
    // The lambda reads the employee when a line is created, not now, so a new line always carries
    // whoever is current at that moment.
    lines_->recordSet().setNewRecordValues([this] {
        return QVariantMap{{u("EPNUM"), currentEmployee()}};
    });
    // No employee means no owner for a new line, so inserting is turned off.
    lines_->setInsertAllowed(!epnum.isEmpty());
    lines_->select();
    const data::BoundSql cumulatives = pay::advanceCumulativesQuery(epnum);
    cumulatives_->setQuery(cumulatives.sql, cumulatives.values);
    cumulatives_->select();

    const int row = employees_->currentRow();
    const auto value = [&](const char *field) {
        return row >= 0 ? employees_->value(row, u(field)) : QVariant();
    };
    employeeInfo_->setText(row < 0 ? QString()
                                   : u("%1\n%2\n%3\n%4\nNAS: %5\nTaux: %6")
                                         .arg(value("EPNOM").toString(), value("EPNUM").toString(),
                                              value("EADR").toString(), value("EVIL").toString(),
                                              value("EPNAS").toString(),
                                              fmt::rate(value("TAUX").toDouble())));
    // One-off revenues and deductions go in any slot that has a name; only the
    // navigator's "Premier" narrows them to the employee's own.
    showSlots(QString(), QString());
    hours_->setText(fmt::quantity(value("NB_HRS_ASS").toDouble()));
    // findData gives -1 for a stored week count other than 1, 2 or 3, and max then shows the first
    // item without writing it.
    weeks_->setCurrentIndex(std::max(0, weeks_->findData(value("NB_SEMAINE").toInt())));
    memo_->setText(value("MEMO_PAIE").toString());
    vacAccPr_->setText(amountText(value("VAC_ACC_PR").toDouble()));
    vacRate_->setText(fmt::rate(value("EPOURVAC").toDouble()));

    // After the select, the first recomputation goes through runOperation. That ends in refreshPay
    // and showPayRow, so the boxes show the recomputed values. With no pay row, showPayRow alone
    // sets the boxes back to zero.
    const data::BoundSql payRows = pay::payRowsQuery(epnum, end);
    payRows_->setQuery(payRows.sql, payRows.values);
    payRows_->select();
    // Moving to an employee recomputes his current pay row.
    if (const qint64 id = currentPayRow(); id != 0)
        runOperation([this, id] { pay::SderpMaj(writer_, id); });
    else
        showPayRow();
}

// Shows or hides each revenue and deduction slot.
void TPaie_for::showSlots(const QString &flagRev, const QString &flagDed)
{
    // An empty flag text hides nothing.
    const auto shown = [](const QString &flags, int k) {
        // Reads one character per slot: slot k shows unless character k - 1 is "N", and a flag
        // text shorter than k shows it. For example, "ONO" shows slots 1 and 3, hides slot 2, and
        // shows slot 4 onward.
        return flags.mid(k - 1, 1) != QLatin1String("N");
    };
    for (int k = 1; k <= kSlots; ++k) {
        // A slot without a caption is hidden whatever its flag says.
        const bool revenue = !revenueNames_.value(k - 1).isEmpty() && shown(flagRev, k);
        const bool deduction = !deductionNames_.value(k - 1).isEmpty() && shown(flagDed, k);
        revenues_[k - 1]->setVisible(revenue);
        revenueCaptions_[k - 1]->setVisible(revenue);
        deductions_[k - 1]->setVisible(deduction);
        deductionCaptions_[k - 1]->setVisible(deduction);
    }
}

void TPaie_for::showFirstEmployeeSlots()
{
    const int row = employees_->currentRow();
    if (row < 0)
        return;
    showSlots(employees_->value(row, u("EFLAGREV")).toString(),
              employees_->value(row, u("EFLAGDED")).toString());
    cumulativeBox_->hide();
}

// Reselects the pay rows, then redraws them.
void TPaie_for::refreshPay()
{
    const QString contract =
        payRows_->currentRow() >= 0 ? payRows_->value(payRows_->currentRow(), u("CONTRAT")).toString()
                                    : QString();
    // The current row is remembered by contract, not by row, because the reselect can reorder or
    // drop rows. If the contract is gone, goToPayRow returns false and the row that select left
    // current stays.
    payRows_->select();
    if (!contract.isEmpty())
        goToPayRow(contract);
    // Always redrawn, even when no contract was current, so the boxes follow the reselected model.
    showPayRow();
    emit payCountChanged(pay::payCount(writer_.database()));
}

// Repaints every pay box from the current pay row. With no pay row, every value reads 0.0 and the
// advance and desired boxes are disabled.
void TPaie_for::showPayRow()
{
    const int row = payRows_->currentRow();
    const auto value = [&](const QString &field) {
        return row >= 0 ? payRows_->value(row, field).toDouble() : 0.0;
    };
    for (int i = 0; i < 3; ++i)
        advances_[i]->setText(amountText(value(u(kAdvanceColumns[i]))));
    vacAcc_->setText(amountText(value(u("VACACC"))));
    cumVacAc_->setText(amountText(value(u("CUM_VAC_AC"))));
    vacPay_->setText(amountText(value(u("VACPAY"))));
    vacPayP_->setText(amountText(value(u("VACPAY_P"))));
    // The totals add every slot, visible or hidden, so an amount in a slot hidden by flags still
    // counts.
    double revenues = 0;
    double deductions = 0;
    for (int k = 1; k <= kSlots; ++k) {
        const double r = value(pay::revenueColumn(k));
        const double d = value(pay::deductionColumn(k));
        revenues_[k - 1]->setText(amountText(r));
        deductions_[k - 1]->setText(amountText(d));
        revenues += r;
        deductions += d;
    }
    revenueTotal_->setText(amountText(revenues));
    deductionTotal_->setText(amountText(deductions));
    payHours_->setText(fmt::plain(value(u("NB_HRE_CHO"))));
    last_->setChecked(row >= 0 && pay::isLastVacationPay(payRows_->value(row, u("REMARQUE2"))));
    last_->setEnabled(row >= 0);
    // Runs after the texts are set, so the read-only state and tooltips match the row just shown.
    showOwnedSlots();
    const bool enabled = row >= 0;
    for (QLineEdit *box : advances_)
        box->setEnabled(enabled);
    for (QLineEdit *box : desired_)
        box->setEnabled(enabled);
    showFooters();
}

void TPaie_for::showOwnedSlots()
{
    // What the recomputation sets cannot be typed: the box says why.
    owned_.clear();
    // owned_ maps a column to the reason the recomputation sets it. It is cleared first, so with
    // no pay row, or a failed query, every box can be typed except the vacation slot.
    if (const qint64 id = currentPayRow(); id != 0)
        guarded(this, [&] { owned_ = pay::ownedPayColumns(writer_, id); });
    for (int k = 1; k <= kSlots; ++k) {
        const QString revenue = pay::revenueColumn(k);
        // Revenue slot context_.posVac is read-only even when owned_ does not name it. Its hint
        // then falls back to "vacances de la période".
        const bool computed = owned_.contains(revenue) || k == context_.posVac;
        revenues_[k - 1]->setReadOnly(computed);
        revenues_[k - 1]->setToolTip(computed ? pay::ownedColumnHint(
                                                    owned_.value(revenue, u("vacances de la période")))
                                              : QString());
        const QString deduction = pay::deductionColumn(k);
        deductions_[k - 1]->setReadOnly(owned_.contains(deduction));
        deductions_[k - 1]->setToolTip(owned_.contains(deduction)
                                           ? pay::ownedColumnHint(owned_.value(deduction))
                                           : kRepaymentHint());
    }
}

// Shows the man and machine totals of the current employee, computed from the database with the
// pay context.
void TPaie_for::showFooters()
{
    const pay::PayFooter f = pay::payFooter(writer_.database(), currentEmployee(), context_);
    salaireHomme_->setText(fmt::money(f.salaireHomme));
    machine_->setText(fmt::money(f.machine));
    // The viewport is repainted so that the footer colour set in buildPayArea follows the current
    // employee.
    payGrid_->viewport()->update();
}

// Reloads the rates of the current line's activity. With no line, the code is empty and the list
// holds whatever the query gives for an empty code.
void TPaie_for::lineChanged()
{
    const int row = lines_->currentRow();
    const QString code = row >= 0 ? lines_->value(row, u("CODE_ACT")).toString() : QString();
    const data::BoundSql rates = reference::ratesOfActivityQuery(code);
    // The first rate is made current after the select, so Enter in the list picks it without a
    // click.
    rates_->setQuery(rates.sql, rates.values, u("TAUX"));
    rates_->select();
    // On its first rate, so that Enter there picks it.
    if (rates_->rowCount() > 0)
        rateGrid_->setCurrentIndex(rates_->index(0, 0));
    showLineFlags();
}

void TPaie_for::showLineFlags()
{
    const int row = lines_->currentRow();
    postponed_->setEnabled(row >= 0);
    repeating_->setEnabled(row >= 0);
    postponed_->setChecked(row >= 0 && lines_->value(row, u("RETARDE")).toBool());
    repeating_->setChecked(row >= 0 && lines_->value(row, u("PAYE")).toBool());
}

// Sets a flag on the current line and saves the line at once.
void TPaie_for::setLineFlag(const QString &field, bool on)
{
    const int row = lines_->currentRow();
    if (row < 0)
        return;
    // If the write or the save fails, the boxes are reset from the line, so they never show a flag
    // that was not saved.
    if (!lines_->setValue(row, field, on) || !lines_->post())
        showLineFlags();
}

// refreshPay runs whether or not the operation succeeded, so the boxes always come back to what
// the database holds.
void TPaie_for::runOperation(const std::function<void()> &operation)
{
    guarded(this, operation);
    refreshPay();
}

// Writes one typed amount into the current pay row and recomputes it.
void TPaie_for::enterPayValue(const QString &column, QLineEdit *box)
{
    const qint64 id = currentPayRow();
    // QLineEdit::setText clears the modified flag, so boxes only repainted by showPayRow are
    // ignored here. Only text the clerk typed is written.
    if (id == 0 || !box->isModified())
        return;
    // Cleared before parsing, so a refused value is not tried again on the next editingFinished.
    box->setModified(false);
    // A vacation payout is never negative; a refusal is told and nothing written.
    const bool payout = column == QLatin1String("VACPAY") || column == QLatin1String("VACPAY_P");
    const fmt::AmountSign sign = payout ? fmt::AmountSign::NotNegative : fmt::AmountSign::Any;
    const std::optional<double> amount = fmt::parseAmount(box->text(), sign);
    // Clearing a box is not treated as zero: the box is repainted from the pay row and nothing is
    // said. Any other text that cannot be read is reported first.
    if (!amount) {
        if (!box->text().trimmed().isEmpty())
            showMessage(box, fmt::amountProblem(box->text(), u("Montant"), sign));
        showPayRow();
        return;
    }
    // The lambda takes its captures by reference, which holds because runOperation calls it before
    // returning.
    runOperation([&] { pay::setPayRowEntries(writer_, id, {{column, *amount}}); });
}

// Applies a desired amount for one side of the current pay row.
void TPaie_for::enterDesired(DesiredFor side, QLineEdit *box)
{
    const qint64 id = currentPayRow();
    // Nothing while a new employee is being added.
    if (id != 0 && selecting_) {
        // Text is applied only if it was typed and is not empty. A negative or unreadable amount
        // is reported and nothing is written.
        if (box->isModified() && !box->text().trimmed().isEmpty()) {
            const auto amount = fmt::parseAmount(box->text(), fmt::AmountSign::NotNegative);
            if (amount)
                runOperation([&] { pay::applyDesired(writer_, id, side, *amount); });
            else
                showMessage(box, fmt::amountProblem(box->text(), u("Montant désiré"),
                                                    fmt::AmountSign::NotNegative));
        }
    }
    // Whatever happened, the box goes back to 0 and unmodified, ready for the next amount.
    box->setModified(false);
    box->setText(u("0"));
}

// Writes the employee's insured hours.
void TPaie_for::enterHours()
{
    if (!hours_->isModified() || currentEmployee().isEmpty())
        return;
    hours_->setModified(false);
    // Unreadable hours are dropped without a message, unlike amounts. The box keeps the text typed
    // until the employee is shown again.
    const std::optional<double> hours = fmt::parseNumber(hours_->text());
    if (!hours)
        return;
    const QString epnum = currentEmployee();
    runOperation([&] { pay::setInsuredHours(writer_, epnum, *hours); });
    // The employee list is reselected so that its NB_HRS_ASS value matches what was written.
    employees_->select();
}

// Writes the week count chosen in the combo for the current employee, then reselects the list.
void TPaie_for::enterWeeks(int weeks)
{
    const QString epnum = currentEmployee();
    if (epnum.isEmpty())
        return;
    guarded(this, [&] { pay::setWeeks(writer_, settings().avantagePath, epnum, weeks); });
    employees_->select();
}

// Writes the memo only for a current employee and only when it was edited.
void TPaie_for::enterMemo()
{
    const int row = employees_->currentRow();
    if (row < 0 || !memo_->isModified())
        return;
    memo_->setModified(false);
    const QString epnum = currentEmployee();
    guarded(this, [&] { pay::setPayMemo(writer_, epnum, memo_->text()); });
    employees_->select();
}

// Lets the clerk pick an AVANTAGE employee to add to the pay.
void TPaie_for::chooseEmployee()
{
    // selecting_ is false while the dialog is open, so enterDesired applies nothing until a way
    // out of this method sets it back.
    selecting_ = false;
    QDialog picker(this);
    picker.setWindowTitle(u("Employés AVANTAGE"));
    auto *layout = new QVBoxLayout(&picker);
    auto *list = screen_support::listModel({u("Nom"), u("Prénom"), u("No."), u("Adresse")}, &picker);
    guarded(this, [&] {
        // The list is sorted by number only when the settings say so. stable_sort keeps AVANTAGE's
        // own order among equal numbers.
        QList<reference::AvantageEmployee> employees = reference::avantageLookups().employees();
        // By number when the settings say the pay is typed by employee number.
        if (pay::employeesByNumber(writer_.database()))
            std::stable_sort(employees.begin(), employees.end(),
                             [](const auto &a, const auto &b) { return a.epnum < b.epnum; });
        for (const reference::AvantageEmployee &e : employees)
            screen_support::appendRow(list, {e.epnom, e.epnom2, e.epnum, e.eadr});
    });
    auto *view = new QTableView(&picker);
    view->setObjectName(u("employeePicker"));
    screen_support::setUpListView(view);
    view->setModel(list);
    // Called after the model is set, because fitPicker sizes the columns to their contents.
    fitPicker(view);
    layout->addWidget(view);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &picker);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &picker, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &picker, &QDialog::reject);
    connect(view, &QTableView::doubleClicked, &picker, &QDialog::accept);
    // Accepted only with a current cell. Column 2 of the list holds the employee number.
    if (picker.exec() == QDialog::Accepted && view->currentIndex().isValid())
        enrol(list->item(view->currentIndex().row(), 2)->text());
    selecting_ = true;
}

// Adds the employee to the pay through the rules.
void TPaie_for::enrol(const QString &epnum)
{
    std::optional<pay::Enrolment> result;
    guarded(this, [&] { result = pay::enrolEmployee(writer_, settings().avantagePath, epnum); });
    // Set here as well, so the flag is true again even when enrol is called from outside
    // chooseEmployee.
    selecting_ = true;
    // A failure under guarded, or a refusal, leaves the list and the current employee as they
    // were.
    if (!result || *result == pay::Enrolment::Declined)
        return;
    employees_->select();
    goToEmployee(epnum);
    emit payCountChanged(pay::payCount(writer_.database()));
}

// Deletes the current employee from the pay after a yes/no question, then rebuilds the panes and
// updates the pay count.
void TPaie_for::deleteCurrentEmployee()
{
    const QString epnum = currentEmployee();
    if (epnum.isEmpty() || !askYesNo(this, pay::deleteEmployeeQuestion()))
        return;
    guarded(this, [&] { pay::deleteEmployee(writer_, epnum); });
    employees_->select();
    employeeChanged();
    emit payCountChanged(pay::payCount(writer_.database()));
}

// Copies the current work line.
void TPaie_for::duplicateLine()
{
    const int row = lines_->currentRow();
    if (row < 0 || !lines_->post())
        return;
    // The line is saved first, so that a pending edit goes into the copy and the line has an ID.
    // If the save fails, nothing is copied.
    const qint64 id = lines_->value(lines_->currentRow(), u("ID")).toLongLong();
    guarded(this, [&] { pay::duplicateWorkLine(writer_, id); });
    lines_->select();
    refreshPay();
}

// Applies a rate from the list to the current work line.
void TPaie_for::pickRate(int rateRow)
{
    const int row = lines_->currentRow();
    if (row < 0 || rateRow < 0 || rateRow >= rates_->rowCount() || !lines_->post())
        return;
    // As in duplicateLine, the line was saved above before its ID is read. pickRate in the rules
    // then writes the description, rate and type onto the saved line.
    const qint64 id = lines_->value(lines_->currentRow(), u("ID")).toLongLong();
    guarded(this, [&] {
        pay::pickRate(writer_, id, rates_->value(rateRow, u("DESCRIP")).toString(),
                      rates_->value(rateRow, u("TAUX_CLAS")).toDouble(),
                      rates_->value(rateRow, u("TYPE_ACT")).toString());
    });
    lines_->select();
    refreshPay();
}

// Enter on the rate list or on the account list picks the current row, and the key is consumed.
// FocusIn on an account box records it as the target. A double-click closes the ledger, recomputes
// from the deduction group, or repays invoices from a deduction box.
bool TPaie_for::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (enter && watched == rateGrid_) {
            pickRate(rateGrid_->currentIndex().row());
            return true;
        }
        if (enter && watched == accountView_) {
            pickLedgerAccount(accountView_->currentIndex().row());
            return true;
        }
    }
    // Only the first three boxes become targets, since TAUX is not watched and Eunion takes a
    // machine, not an account.
    if (event->type() == QEvent::FocusIn) {
        for (int i = 0; i < 3; ++i) {
            if (watched == ledgerBoxes_[i])
                lastAccountBox_ = ledgerBoxes_[i];
        }
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == ledger_) {
            ledger_->hide();
            return true;
        }
        // A double-click on the group itself, outside its boxes, recomputes the current pay row,
        // if there is one. A double-click on a deduction box is handled by the loop below.
        if (watched == deductionGroup_) {
            if (const qint64 id = currentPayRow(); id != 0)
                runOperation([this, id] { pay::SderpMaj(writer_, id); });
            return true;
        }
        for (int k = 1; k <= kSlots; ++k) {
            if (watched == deductions_[k - 1]) {
                repayInvoices(k);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Records an invoice repayment against deduction slot k of the current pay row.
void TPaie_for::repayInvoices(int k)
{
    // The repayment itself is recorded in AVANTAGE by the receivables window, which
    // installs the hook; without it there is nothing to record.
    const qint64 id = currentPayRow();
    // Nothing happens without a hook or without a current pay row.
    if (!repayment_ || id == 0)
        return;
    // A deduction set by the recomputation is refused, with its reason, before the hook is called.
    if (const QString column = pay::deductionColumn(k); owned_.contains(column)) {
        showMessage(this, pay::ownedColumnMessage(column, owned_.value(column)));
        return;
    }
    const auto repaid = repayment_(currentEmployee(), k, deductions_[k - 1]->text());
    if (!repaid)
        return;
    // The typed text is read after the hook returns. Text that cannot be read counts as 0, and the
    // pair returned by the hook goes to applyRepayment with it.
    const double typed = fmt::parseNumber(deductions_[k - 1]->text()).value_or(0.0);
    runOperation([&] {
        pay::applyRepayment(writer_, id, k, typed, {repaid->first, repaid->second},
                            settings().lumbraDataPath);
    });
    // The employee list is reselected after the repayment, since applyRepayment is given the data
    // path as well as the pay row.
    employees_->select();
}

// Opens the PROJET cell of the current line and starts the agency's prefix in its picker.
void TPaie_for::typeAgencyProject(int n)
{
    const int row = lines_->currentRow();
    if (row < 0)
        return;
    QString prefix;
    // If guarded fails, the prefix stays empty and the editor opens with no text.
    guarded(this, [&] { prefix = pay::agencySearch(writer_.database(), n); });
    // The shortcut starts the code in the picker; the clerk completes it there.
    const QModelIndex cell = lines_->index(row, lines_->columnOf(u("PROJET")));
    lineGrid_->setFocus();
    lineGrid_->setCurrentIndex(cell);
    lineGrid_->edit(cell);
    // The editor is looked for among the viewport's children. If it is not a LookupCombo, the cell
    // stays open without a prefix.
    auto *picker = lineGrid_->viewport()->findChild<LookupCombo *>();
    if (!picker)
        return;
    picker->setEditText(prefix);
    picker->setFocus();
}

// Empties the current employee's vacation through the rules.
void TPaie_for::emptyVacation()
{
    const QString epnum = currentEmployee();
    if (epnum.isEmpty())
        return;
    runOperation([&] { pay::emptyVacation(writer_, epnum); });
    // Besides the pay row redrawn by runOperation, the lines and cumulatives are reselected, since
    // emptying the vacation can change both.
    lines_->select();
    cumulatives_->select();
}

}  // namespace lumbra::ui
