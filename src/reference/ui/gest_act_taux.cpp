/*
 * Manages activities and their rates as a master-detail pair: rates_ follows the current row of
 * activities_ through CODE_ACT. The constructor fills a contract choice list from AVANTAGE, builds
 * the two grids and their navigators, and sets up and selects the models only if the record writer
 * is available. Rate columns are made typeable in showEvent and locked again in closeEvent. print
 * posts both models before building the report, and printToPdf builds the same report without a
 * dialog.
 */
#include "reference/ui/gest_act_taux.h"

#include "data/data_module.h"
#include "reference/activities.h"
#include "reference/avantage_files_lookups.h"
#include "reference/prints.h"
#include "reports/report.h"
#include "reports/sql_pipeline.h"
#include "reports/ui/report_runner.h"
#include "widgets/close_guard.h"
#include "widgets/data_grid.h"
#include "widgets/messages.h"
#include "widgets/title_strip.h"
#include "reference/ui/screen_support.h"
#include "widgets/record_navigator.h"
#include "widgets/screen_frame.h"
#include "widgets/record_table_model.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace lumbra::ui {

namespace {

// Pipeline name handed to screen_support::makeReport for every print of this screen.
const QString kPipeline = QStringLiteral("activites");

}  // namespace

TGest_act_taux::TGest_act_taux(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Gestion des activités et des taux"));

    contracts_ = new QStandardItemModel(0, 2, this);
    contracts_->setHorizontalHeaderLabels({QStringLiteral("Contrat"), QStringLiteral("Nom")});
    // Blank first row, so a CONTRAT cell can be emptied.
    contracts_->appendRow({new QStandardItem(), new QStandardItem()});
    guarded(this, [this] {
        for (const reference::AvantageContract &c : reference::avantageLookups().contracts()) {
            contracts_->appendRow({new QStandardItem(c.conum.trimmed()),
                                   new QStandardItem(c.conom.trimmed())});
        }
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(titleStrip(windowTitle(), this));

    auto *content = new QHBoxLayout;
    content->setContentsMargins(8, 4, 8, 0);
    auto *activityBox = new QGroupBox(QStringLiteral("Activités"), this);
    auto *av = new QVBoxLayout(activityBox);
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("Rechercher "), activityBox));
    search_ = new QLineEdit(activityBox);
    searchRow->addWidget(search_, 1);
    av->addLayout(searchRow);
    activityGrid_ = new DataGrid(activityBox);
    av->addWidget(activityGrid_, 1);
    // Created with no model; the model is attached once activities_ exists, and never when the
    // writer is missing.
    activityNav_ = addNavigator(av, nullptr, QStringLiteral("activityNavigator"), activityBox);
    content->addWidget(activityBox, 3);

    auto *rateBox = new QGroupBox(QStringLiteral("Taux"), this);
    auto *rv = new QVBoxLayout(rateBox);
    rateGrid_ = new DataGrid(rateBox);
    rv->addWidget(rateGrid_, 1);
    rateNav_ = addNavigator(rv, nullptr, QStringLiteral("rateNavigator"), rateBox);
    content->addWidget(rateBox, 2);
    layout->addLayout(content, 1);

    print_ = new QPushButton(QStringLiteral("&Imprimer"), this);
    // The screen's own close button, as the clerks know it.
    close_ = addButtonRow(layout, this, {print_}, QStringLiteral("X"));
    connect(print_, &QPushButton::clicked, this, &TGest_act_taux::print);

    data::RecordWriter *writer = nullptr;
    guarded(this, [&] { writer = &data::TDataModule1::instance().writer(); });
    // Without a writer the grids and navigators stay empty and activities_ and rates_ stay null;
    // setRatesEditable and print check for that.
    if (!writer)
        return;

    activities_ = new RecordTableModel(*writer, this);
    activities_->setTable(QStringLiteral("ACTIVITE"));
    activities_->setOrderBy(QStringLiteral("CODE_ACT"));
    // CONTRAT offers contracts_, matched on its column 0 (the contract number).
    activities_->setColumns({
        ColumnSpec(QStringLiteral("CODE_ACT"), QStringLiteral("Code act.")),
        ColumnSpec(QStringLiteral("NOM_ACT"), QStringLiteral("Nom")).chars(26),
        ColumnSpec(QStringLiteral("CONTRAT"), QStringLiteral("Contrat"))
            .lookup(contracts_, 0)
            .chars(12),
        ColumnSpec(QStringLiteral("CODE_KORVO"), QStringLiteral("Code Korvo")),
        ColumnSpec(QStringLiteral("NO_CSST"), QStringLiteral("No CSST")).number().chars(8),
    });
    // Deleting an activity takes its rates with it (the ACTIVITE rule): say so.
    activities_->setDeleteQuestion(
        QStringLiteral("Désirez-vous réellement supprimer cette activité et tous ses taux ?"));

    std::vector<Choice> types;
    for (const QString &caption : reference::rateTypeCaptions())
        types.push_back({caption.left(1), caption});
    rates_ = new RecordTableModel(*writer, this);
    rates_->setTable(QStringLiteral("TAUX"));
    rates_->setColumns({
        ColumnSpec(QStringLiteral("TAUX_CLAS"), QStringLiteral("Taux"))
            .picture(QStringLiteral("0.000"))
            .chars(10),
        ColumnSpec(QStringLiteral("DESCRIP"), QStringLiteral("Descrip")).chars(22),
        ColumnSpec(QStringLiteral("TYPE_ACT"), QStringLiteral("Type")).choices(types).chars(12),
    });
    // rates_ shows only the rows whose CODE_ACT equals the current activity's CODE_ACT.
    rates_->setMaster(activities_, {{QStringLiteral("CODE_ACT"), QStringLiteral("CODE_ACT")}});
    // Read-only until the screen shows: only this screen types rates.
    setRatesEditable(false);


    // Selected before the grids and navigators are attached, so they start from loaded rows.
    activities_->select();
    activityGrid_->setRecordModel(activities_);
    activityGrid_->setSearchEdit(search_);
    activityGrid_->fitColumns();
    rateGrid_->setRecordModel(rates_);
    rateGrid_->fitColumns();
    activityNav_->setModel(activities_);
    rateNav_->setModel(rates_);
    // Puts the first activity in place when none is current, so the rates grid has a master row to
    // follow.
    if (activities_->rowCount() > 0 && activities_->currentRow() < 0)
        activities_->setCurrentRow(0);
    guardEditsOnClose(this, {rates_, activities_});
}

TGest_act_taux::~TGest_act_taux() = default;

// Locks or unlocks only the columns returned by editableRateColumns; other rate columns keep their
// own setting. Does nothing when rates_ was never built.
void TGest_act_taux::setRatesEditable(bool editable)
{
    if (!rates_)
        return;
    for (const QString &column : reference::editableRateColumns())
        rates_->setColumnReadOnly(column, !editable);
}

void TGest_act_taux::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Unlocked after the base handler, on every show.
    setRatesEditable(true);
}

void TGest_act_taux::closeEvent(QCloseEvent *event)
{
    // Pending edits were settled by the close guard before this runs.
    setRatesEditable(false);
    // Locked before the base handler finishes the close.
    QWidget::closeEvent(event);
}

std::unique_ptr<reports::Report> TGest_act_taux::makeReport() const
{
    const reference::PrintSource source = reference::activitiesAndRatesPrint();
    // The report name is the template file name without its last suffix, so a template "ActTrav.x"
    // gives "ActTrav".
    return screen_support::makeReport(source, QFileInfo(source.templateName).completeBaseName(),
                                      kPipeline, data::TDataModule1::instance().pay());
}

void TGest_act_taux::print()
{
    // Rows typed but not posted would be missing from the list.
    if ((rates_ && !rates_->post()) || (activities_ && !activities_->post()))
        return;
    guarded(this, [this] {
        std::unique_ptr<reports::Report> report = makeReport();
        reports::ReportRunner::run(*report, this);
    });
}

bool TGest_act_taux::printToPdf(const QString &file) const
{
    // Not wrapped in guarded, so failures reach the caller instead of a message box.
    std::unique_ptr<reports::Report> report = makeReport();
    return reports::ReportRunner::printToPdf(*report, file);
}

}  // namespace lumbra::ui
