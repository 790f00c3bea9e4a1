/*
 * Runs the AccèsD bank deposit screen. The clerk edits the originator record, picks the creation
 * and funds dates, writes the salary file or a supplier file from the waiting payments chosen in
 * the grid, validates the deposit, and reviews or prints the detail of the last file. originator_
 * and detail_ share writer_. chosen_ keeps the waiting payments' BNUMs in the order they were
 * selected, and the supplier file and the validation both read it. Each file write first posts any
 * unsaved originator edits and then reloads the detail and its total.
 */
#include "accounting/ui/accesd.h"
#include "app/text.h"

#include "accounting/deposit_file.h"
#include "app/formats.h"
#include "app/paths.h"
#include "app/settings.h"
#include "data/data_module.h"
#include "reports/report.h"
#include "reports/ui/report_runner.h"
#include "widgets/close_guard.h"
#include "widgets/data_grid.h"
#include "widgets/record_form.h"
#include "widgets/record_table_model.h"
#include "widgets/screen_frame.h"
#include "widgets/title_strip.h"

#include <QCalendarWidget>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

// Resources of a static library are registered by hand, outside any namespace.
static void initDepositReportResources()
{
    Q_INIT_RESOURCE(deposit_reports);
}

namespace lumbra::ui {

namespace {

/// The print of the detail's template (built into the program, overridable in RTM).
constexpr char kDetailTemplate[] = "detail_depot";

// Sets the object name so the button can be found by name.
QPushButton *button(const char *caption, const char *name, QWidget *parent)
{
    auto *b = new QPushButton(u(caption), parent);
    b->setObjectName(u(name));
    return b;
}

}  // namespace

// Builds a fresh report on each call, so it carries the originator values stored at that moment.
// The resources are registered first so the built-in template can be found.
std::unique_ptr<reports::Report> depositDetailReport(QSqlDatabase pay)
{
    initDepositReportResources();
    const accounting::DepositOriginator o = accounting::readOriginator(pay);
    auto report = std::make_unique<reports::Report>(u(kDetailTemplate));
    report->setDatabase(pay);
    report->setParameter(u("NO_SEQUENT"), o.noSequent);
    report->setParameter(u("NOM_ORGAN"), o.nomOrgan);
    report->setParameter(u("NO_CIE"), o.noCie);
    report->setParameter(u("NO_FOLIO"), o.noFolio);
    return report;
}

// interaction_ is declared before writer_, so it already exists when newWriter receives it.
// Reordering these members would hand the writer an unbuilt object.
TAccesD::TAccesD(QWidget *parent)
    : QWidget(parent),
      interaction_(this),
      writer_(data::TDataModule1::instance().newWriter(interaction_))
{
    setWindowTitle(u("Accès D Dépot "));

    originator_ = new RecordTableModel(writer_, this);
    originator_->setTable(u("VkAccesD"));
    // Messages from the originator model are parented on this screen.
    originator_->setMessageParent(this);

    detail_ = new RecordTableModel(writer_, this);
    detail_->setTable(u("VkAccesD_liste"));
    detail_->setOrderBy(u("ID"));
    detail_->setColumns({ColumnSpec(u("NOM_EMPL"), u("Nom")).chars(30),
                         ColumnSpec(u("TRANSIT"), u("Transit")).chars(10),
                         ColumnSpec(u("FOLIO"), u("Folio")).chars(12),
                         ColumnSpec(u("MONTANT"), u("$$$")).money(),
                         ColumnSpec(u("NAS"), u("N.A.S")).chars(19)});
    // The detail is only displayed and totalled here; its rows come from the files that are
    // written.
    detail_->setReadOnly(true);

    // Four columns matching the headers below. loadWaitingPayments fills them and keeps each
    // payment's BNUM on column 0.
    waiting_ = new QStandardItemModel(0, 4, this);
    waiting_->setHorizontalHeaderLabels({u("Date"), u("Fournisseur"), u("Montant"),
                                         u("Description")});

    // Only originator_ is guarded: detail_ is read-only and waiting_ is not a record model.
    guardEditsOnClose(this, {originator_});
    // The layout must exist before the loads below, because reloadDetail writes total_ and the
    // waiting rows need waitingView_ and the selection tracking set up in buildLayout.
    buildLayout();
    originator_->select();
    reloadDetail();
    loadWaitingPayments();
}

TAccesD::~TAccesD() = default;

void TAccesD::buildLayout()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 8);
    root->addWidget(titleStrip(u("Accès D Dépot "), this));

    auto *top = new QHBoxLayout;
    top->setContentsMargins(8, 4, 8, 0);

    // The originator settings.
    auto *settingsBox = new QGroupBox(u("Information sur l'entreprise"), this);
    auto *settingsLayout = new QVBoxLayout(settingsBox);
    auto *fields = new QFormLayout;
    auto *form = new RecordForm(originator_, this);
    // Each entry binds one originator field to a line edit with a fixed object name, in display
    // order.
    const struct {
        const char *label, *field, *name;
    } boxes[] = {{"No. de l'organisme", "NO_COMPTE", "noCompteEdit"},
                 {"No. séq.", "NO_SEQUENT", "noSequentEdit"},
                 {"Nom abrégé de la cie.", "NOM_ABREG", "nomAbregEdit"},
                 {"Nom complet", "NOM_ORGAN", "nomOrganEdit"},
                 {"No. transit de la compagnie", "NO_TRANSIT", "noTransitEdit"},
                 {"No. folio cie", "NO_FOLIO", "noFolioEdit"},
                 {"No. cie.", "NO_CIE", "noCieEdit"}};
    for (const auto &b : boxes) {
        auto *edit = new QLineEdit(settingsBox);
        edit->setObjectName(u(b.name));
        form->bindLineEdit(edit, u(b.field));
        fields->addRow(u(b.label), edit);
    }
    settingsLayout->addLayout(fields);
    addNavigator(settingsLayout, originator_, u("originatorNavigator"), settingsBox);
    top->addWidget(settingsBox, 2);

    // The two dates, each with its Julian day.
    const auto calendarBox = [this](const char *caption, const char *name, QCalendarWidget *&cal,
                                    QLabel *&day, const char *dayCaption) {
        auto *box = new QGroupBox(u(caption), this);
        auto *layout = new QVBoxLayout(box);
        cal = new QCalendarWidget(box);
        cal->setObjectName(u(name));
        cal->setSelectedDate(QDate::currentDate());
        day = new QLabel(box);
        day->setObjectName(u(name) + u("Day"));
        layout->addWidget(cal);
        layout->addWidget(day);
        QCalendarWidget *c = cal;
        QLabel *l = day;
        const QString text = u(dayCaption);
        connect(cal, &QCalendarWidget::selectionChanged, this,
                [this, c, l, text] { showJulian(c, l, text); });
        // Fills the label once, because selectionChanged only fires on later changes.
        showJulian(cal, day, text);
        return box;
    };
    top->addWidget(calendarBox("Date de création du fichier", "createdCalendar", created_,
                               createdDay_, "Jour no .:"),
                   1);
    top->addWidget(calendarBox("Date de disponibilité des fonds", "fundsCalendar", funds_,
                               fundsDay_, "Jour no. :"),
                   1);
    root->addLayout(top);

    // Where the files go, and the salary file.
    auto *files = new QHBoxLayout;
    files->setContentsMargins(8, 4, 8, 0);
    files->addWidget(new QLabel(u("Dossier des fichiers :"), this));
    // Starts at the Lumbra data path, in native separators. chooseFolder can replace it.
    folder_ = new QLineEdit(QDir::toNativeSeparators(settings().lumbraDataPath), this);
    folder_->setObjectName(u("folderEdit"));
    files->addWidget(folder_, 1);
    QPushButton *browse = button("...", "folderButton", this);
    connect(browse, &QPushButton::clicked, this, &TAccesD::chooseFolder);
    files->addWidget(browse);
    QPushButton *salary = button("Liste de dépôt salaire", "salaryButton", this);
    connect(salary, &QPushButton::clicked, this, &TAccesD::writeSalaryFile);
    files->addWidget(salary);
    root->addLayout(files);

    auto *pages = new QTabWidget(this);
    pages->setObjectName(u("pages"));

    auto *waitingPage = new QWidget(pages);
    auto *waitingLayout = new QVBoxLayout(waitingPage);
    waitingView_ = new QTableView(waitingPage);
    waitingView_->setObjectName(u("waitingGrid"));
    waitingView_->setModel(waiting_);
    waitingView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // MultiSelection toggles a row on each click without Ctrl, so the clerk can build the list one
    // payment at a time.
    waitingView_->setSelectionMode(QAbstractItemView::MultiSelection);
    waitingView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    waitingView_->verticalHeader()->setVisible(false);
    waitingView_->horizontalHeader()->setStretchLastSection(true);
    waitingLayout->addWidget(waitingView_, 1);
    auto *actions = new QHBoxLayout;
    QPushButton *supplierFile = button("Création du fichier", "supplierFileButton", waitingPage);
    connect(supplierFile, &QPushButton::clicked, this, &TAccesD::writeSupplierFile);
    QPushButton *validate = button("Validation finale du dépôt", "validateButton", waitingPage);
    connect(validate, &QPushButton::clicked, this, &TAccesD::validateDeposit);
    reference_ = new QLineEdit(waitingPage);
    reference_->setObjectName(u("Edit2"));
    actions->addWidget(supplierFile);
    actions->addWidget(validate);
    actions->addWidget(new QLabel(u("Référence :"), waitingPage));
    actions->addWidget(reference_);
    actions->addStretch(1);
    waitingLayout->addLayout(actions);
    pages->addTab(waitingPage, u("Liste des transactions à déposer"));

    auto *detailPage = new QWidget(pages);
    auto *detailLayout = new QVBoxLayout(detailPage);
    auto *grid = new DataGrid(detailPage);
    grid->setObjectName(u("detailGrid"));
    grid->setRecordModel(detail_);
    grid->fitColumns();
    detailLayout->addWidget(grid, 1);
    total_ = new QLabel(detailPage);
    total_->setObjectName(u("totalLabel"));
    detailLayout->addWidget(total_);
    pages->addTab(detailPage, u("Détail du dépôt"));
    root->addWidget(pages, 1);
    // Called after setModel, because the view's selection model only exists from then on.
    followSelection();

    QPushButton *print = button("Imprimer", "printButton", this);
    connect(print, &QPushButton::clicked, this, &TAccesD::printDetail);
    addButtonRow(root, this, {print}, u("X"));
}

QString TAccesD::outputFolder() const
{
    // Surrounding blanks are dropped before the folder is joined with a file name.
    return folder_->text().trimmed();
}

void TAccesD::showJulian(QCalendarWidget *calendar, QLabel *label, const QString &caption)
{
    // The label shows the caption followed by the Julian day of the selected date.
    label->setText(caption + accounting::julianDate(calendar->selectedDate()));
}

void TAccesD::loadWaitingPayments()
{
    // chosen_ is emptied with the rows because its BNUMs pointed at the rows being dropped.
    waiting_->removeRows(0, waiting_->rowCount());
    chosen_.clear();
    guarded(this, [this] {
        for (const accounting::WaitingPayment &w :
             accounting::waitingSupplierPayments(settings().avantagePath)) {
            QList<QStandardItem *> row;
            for (const QString &text : {fmt::dateText(w.date), w.supplierName,
                                        fmt::money(w.amount), w.description})
                row << new QStandardItem(text);
            // Column 2 holds the amount, so it is right-aligned. The BNUM rides on column 0 under
            // Qt::UserRole for followSelection to read back.
            row[2]->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            row[0]->setData(w.bnum, Qt::UserRole);
            waiting_->appendRow(row);
        }
    });
}

// selectionChanged reports one index per cell, so only column-0 indexes are counted, once per row.
// Removals are applied before additions. Example: select B then A to get [B, A]; deselect B to get
// [A]; reselect B to get [A, B].
void TAccesD::followSelection()
{
    // The file takes the payments in the order the clerk chose them.
    connect(waitingView_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection &selected, const QItemSelection &deselected) {
                for (const QModelIndex &i : deselected.indexes()) {
                    if (i.column() == 0)
                        chosen_.removeAll(waiting_->item(i.row())->data(Qt::UserRole).toString());
                }
                for (const QModelIndex &i : selected.indexes()) {
                    const QString bnum = waiting_->item(i.row())->data(Qt::UserRole).toString();
                    if (i.column() == 0 && !chosen_.contains(bnum))
                        chosen_ << bnum;
                }
            });
}

// Returns true when nothing is being edited. Otherwise it returns the result of posting, and
// callers stop on false so a file never carries settings that failed to save.
bool TAccesD::settleSettings()
{
    // The settings being typed are the ones the file carries.
    return originator_->state() == data::RecordSet::State::Browse || originator_->post();
}

// The name is read as Latin-1 and joined to the output folder. Once write returns, the detail is
// reloaded so the grid and total show the new file, and the message names the file reported back.
void TAccesD::writeFile(const char *name, const FileWriter &write)
{
    if (!settleSettings())
        return;
    guarded(this, [&] {
        const accounting::DepositFileResult r =
            write(paths::join(outputFolder(), QString::fromLatin1(name)));
        reloadDetail();
        showMessage(this, accounting::depositFileDoneMessage(r.file));
    });
}

void TAccesD::writeSalaryFile()
{
    // The salary file takes both calendar dates but no chosen payments.
    writeFile(accounting::kSalaryDepositFileName, [this](const QString &file) {
        return accounting::createSalaryDepositFile(data::TDataModule1::instance().pay(),
                                                   settings().avantagePath, file,
                                                   created_->selectedDate(),
                                                   funds_->selectedDate());
    });
}

void TAccesD::writeSupplierFile()
{
    // The supplier file also takes chosen_, in the order the clerk selected the payments.
    writeFile(accounting::kSupplierDepositFileName, [this](const QString &file) {
        return accounting::createSupplierDepositFile(data::TDataModule1::instance().pay(),
                                                     settings().avantagePath, file,
                                                     created_->selectedDate(),
                                                     funds_->selectedDate(), chosen_);
    });
}

// Pending originator edits are posted first, as for the files.
void TAccesD::validateDeposit()
{
    if (!settleSettings())
        return;
    guarded(this, [this] {
        accounting::validateDeposit(data::TDataModule1::instance().pay(),
                                    settings().avantagePath, chosen_, reference_->text());
        // The selection is cleared before the reload, and the reload also empties chosen_ and
        // lists the payments still waiting.
        waitingView_->clearSelection();
        loadWaitingPayments();
    });
}

void TAccesD::chooseFolder()
{
    const QString folder = QFileDialog::getExistingDirectory(this, u("Dossier des fichiers"),
                                                             outputFolder());
    // A cancelled dialog returns an empty string, and the current folder is kept.
    if (!folder.isEmpty())
        folder_->setText(QDir::toNativeSeparators(folder));
}

void TAccesD::reloadDetail()
{
    detail_->select();
    // Sums MONTANT over every detail row. For example 100.25 + 50.00 gives "Montant total du dépôt
    // : " followed by 150.25 in the money format.
    double total = 0;
    for (int row = 0; row < detail_->rowCount(); ++row)
        total += detail_->value(row, u("MONTANT")).toDouble();
    total_->setText(u("Montant total du dépôt : ") + fmt::money(total));
}

void TAccesD::printDetail()
{
    guarded(this, [this] {
        std::unique_ptr<reports::Report> report =
            depositDetailReport(data::TDataModule1::instance().pay());
        reports::ReportRunner::run(*report, this);
    });
}

}  // namespace lumbra::ui
