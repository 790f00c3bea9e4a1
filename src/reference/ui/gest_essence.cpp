/*
 * Edits the species table Ess_inv and, under it, the Taux_cd rates of the current species, which
 * rates_ follows through setMaster on CODEARB. Two tabs edit the same rates_ model: a grid of
 * cutting and skidding rates per activity, and a per-stem page where a RecordForm binds one box
 * per diameter-class column beside a grid showing only each rate row's activity. The constructor
 * builds the models only when the data module's writer can be obtained; without it the widgets are
 * still laid out but nothing is bound. Renaming and printing post pending rate and species edits
 * first, and the report reads from the data module's pay database.
 */
#include "reference/ui/gest_essence.h"

#include "data/data_module.h"
#include "reference/activities.h"
#include "reference/prints.h"
#include "reference/species.h"
#include "reports/report.h"
#include "reports/sql_pipeline.h"
#include "reports/ui/report_runner.h"
#include "widgets/close_guard.h"
#include "widgets/data_grid.h"
#include "widgets/messages.h"
#include "widgets/title_strip.h"
#include "reference/ui/screen_support.h"
#include "widgets/record_form.h"
#include "widgets/record_navigator.h"
#include "widgets/screen_frame.h"
#include "widgets/record_table_model.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace lumbra::ui {

namespace {

// Template and pipeline names used by makeReport for both print paths.
const QString kTemplate = QStringLiteral("Liste_essences_taux");
const QString kPipeline = QStringLiteral("essences");
/// The 45 diameter classes are laid out in four blocks of twelve (the last
/// nine), short enough to show without scrolling on the docked screen.
constexpr int kClassesPerBlock = 12;

// Builds the 20 species grid columns: eight fixed ones, then five DED_POURC and DED_T_POUR, then
// five DED_TAUX and DED_T_TAUX; with i = 3 the loops add "DED_POURC3" titled "Déd.3 %" and
// "DED_TAUX3" titled "Déd.taux 3".
std::vector<ColumnSpec> speciesColumns()
{
    const auto col = [](const char *field, const QString &title) {
        return ColumnSpec(QLatin1String(field), title);
    };
    std::vector<ColumnSpec> c = {
        col("CODEARB", QStringLiteral("Code")).chars(8),
        col("ARBRE", QStringLiteral("Description")).chars(25),
        col("UNITE_PAIE", QStringLiteral("Unité paie")),
        col("UNITE_CLI", QStringLiteral("Unité client")),
        col("FACTEUR_C", QStringLiteral("facteur conversion")).number(),
        col("CAMION_PAY", QStringLiteral("Paie camion")).check(),
        col("CONTINGENT", QStringLiteral("Contingent")).number(),
        col("PRIX_DROIT", QStringLiteral("Prix droit coupe")).number(),
    };
    for (int i = 1; i <= 5; ++i) {
        c.push_back(ColumnSpec(QStringLiteral("DED_POURC%1").arg(i),
                               QStringLiteral("Déd.%1 %").arg(i))
                        .number());
    }
    c.push_back(col("DED_T_POUR", QStringLiteral("Déd.transp.%")).number());
    for (int i = 1; i <= 5; ++i) {
        c.push_back(ColumnSpec(QStringLiteral("DED_TAUX%1").arg(i),
                               QStringLiteral("Déd.taux %1").arg(i))
                        .number());
    }
    c.push_back(col("DED_T_TAUX", QStringLiteral("Déd.Transp.Taux")).number());
    return c;
}

}  // namespace

TGest_essence::TGest_essence(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Gestion des essences"));

    // writer stays null when obtaining it inside guarded does not complete; every model below is
    // then skipped and the constructor returns before binding any grid.
    data::RecordWriter *writer = nullptr;
    guarded(this, [&] { writer = &data::TDataModule1::instance().writer(); });
    if (writer) {
        species_ = new RecordTableModel(*writer, this);
        species_->setTable(QStringLiteral("Ess_inv"));
        species_->setOrderBy(QStringLiteral("CODEARB"));
        species_->setColumns(speciesColumns());

        // The activity drop-down of the rates: code, name, Korvo code, contract, CSST.
        activityList_ = new RecordTableModel(*writer, this);
        const data::BoundSql activities = reference::activitiesQuery();
        activityList_->setQuery(activities.sql, activities.values);
        activityList_->setColumns({
            ColumnSpec(QStringLiteral("CODE_ACT"), QStringLiteral("Code act.")),
            ColumnSpec(QStringLiteral("NOM_ACT"), QStringLiteral("Nom")),
            ColumnSpec(QStringLiteral("CODE_KORVO"), QStringLiteral("Code Korvo")),
            ColumnSpec(QStringLiteral("CONTRAT"), QStringLiteral("Contrat")),
            ColumnSpec(QStringLiteral("NO_CSST"), QStringLiteral("No CSST")).number(),
        });
        activityList_->select();

        rates_ = new RecordTableModel(*writer, this);
        rates_->setTable(QStringLiteral("Taux_cd"));
        rates_->setOrderBy(QStringLiteral("ACTIVITE"));
        rates_->setColumns({
            ColumnSpec(QStringLiteral("ACTIVITE"), QStringLiteral("Activité"))
                .lookup(activityList_, 0),
            ColumnSpec(QStringLiteral("COUPE"), QStringLiteral("Coupe")).money(),
            ColumnSpec(QStringLiteral("DEBARD_H"), QStringLiteral("Débard. homme")).money(),
            ColumnSpec(QStringLiteral("DEBARD_M"), QStringLiteral("Débard. machine")).money(),
            ColumnSpec(QStringLiteral("DEBARD_SCH"), QStringLiteral("Débard. s/c homme")).money(),
            ColumnSpec(QStringLiteral("DEBARD_SCM"), QStringLiteral("Débard. s/c machine"))
                .money(),
        });
        // Ties the rate rows to the current species through CODEARB, so moving in the species grid
        // changes the rates shown on both tabs.
        rates_->setMaster(species_, {{QStringLiteral("CODEARB"), QStringLiteral("CODEARB")}});
        species_->select();
        // Gives the rates a current species from the start, so the rate grids are not left empty
        // on a loaded table.
        if (species_->rowCount() > 0 && species_->currentRow() < 0)
            species_->setCurrentRow(0);
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(titleStrip(windowTitle(), this));

    // Species: their tools on one row, the grid under them, its navigator below.
    auto *speciesBox = new QGroupBox(QStringLiteral("Essences"), this);
    auto *sv = new QVBoxLayout(speciesBox);
    auto *tools = new QHBoxLayout;
    freeze_ = new QPushButton(QStringLiteral("Fixer deux colonnes"), speciesBox);
    freeze_->setCheckable(true);
    tools->addWidget(freeze_);
    tools->addStretch();
    tools->addWidget(new QLabel(QStringLiteral("Nouveau nom"), speciesBox));
    newName_ = new QLineEdit(speciesBox);
    newName_->setMaxLength(15);
    // The name box is about ten 'M' wide, which fits the 15-character limit.
    newName_->setFixedWidth(fontMetrics().horizontalAdvance(QLatin1Char('M')) * 10);
    tools->addWidget(newName_);
    rename_ = new QPushButton(QStringLiteral("Changer"), speciesBox);
    tools->addWidget(rename_);
    sv->addLayout(tools);
    speciesGrid_ = new DataGrid(speciesBox);
    sv->addWidget(speciesGrid_, 1);
    // The navigators start with no model; they get species_ and rates_ only after the models are
    // known to exist.
    speciesNav_ = addNavigator(sv, nullptr, QStringLiteral("speciesNavigator"), speciesBox);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(8, 4, 8, 0);
    body->addWidget(speciesBox, 1);
    layout->addLayout(body, 1);

    // Rates of the current species.
    auto *rateBox = new QGroupBox(QStringLiteral("Taux de l'essence"), this);
    auto *rv = new QVBoxLayout(rateBox);
    tabs_ = new QTabWidget(rateBox);
    rateGrid_ = new DataGrid(tabs_);
    tabs_->addTab(rateGrid_, QStringLiteral("Taux par activité"));
    tabs_->addTab(buildStemTab(), QStringLiteral("Taux à la tige"));
    rv->addWidget(tabs_, 1);
    rateNav_ = addNavigator(rv, nullptr, QStringLiteral("rateNavigator"), rateBox);
    body->addWidget(rateBox, 2);

    print_ = new QPushButton(QStringLiteral("&Imprimer"), this);
    close_ = addButtonRow(layout, this, {print_});

    connect(print_, &QPushButton::clicked, this, &TGest_essence::print);
    connect(rename_, &QPushButton::clicked, this, &TGest_essence::renameCurrent);
    connect(freeze_, &QPushButton::toggled, this,
            [this](bool on) { speciesGrid_->setFrozenColumns(on ? 2 : 0); });

    // Without a writer there are no models, so grids and navigators stay unbound.
    if (!species_)
        return;
    speciesGrid_->setRecordModel(species_);
    speciesGrid_->fitColumns();
    speciesNav_->setModel(species_);
    rateGrid_->setRecordModel(rates_);
    rateGrid_->fitColumns();
    stemActivityGrid_->setRecordModel(rates_);
    // Same rates_ model as the rate grid, with every column after the first (ACTIVITE) hidden, so
    // this grid only names each rate row's activity.
    for (int c = 1; c < rates_->columnCount(); ++c)
        stemActivityGrid_->setColumnHidden(c, true);
    stemActivityGrid_->fitColumns();
    rateNav_->setModel(rates_);
    // Both models are guarded so edits in either are settled before the screen closes.
    guardEditsOnClose(this, {rates_, species_});
}

TGest_essence::~TGest_essence() = default;

QWidget *TGest_essence::buildStemTab()
{
    auto *page = new QWidget(tabs_);
    auto *h = new QHBoxLayout(page);
    // The activity of the rate row, so the per-stem boxes can be read against it.
    stemActivityGrid_ = new DataGrid(page);
    stemActivityGrid_->setMaximumWidth(fontMetrics().horizontalAdvance(QLatin1Char('M')) * 12);
    h->addWidget(stemActivityGrid_);

    auto *scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *classes = new QWidget(scroll);
    auto *blocks = new QHBoxLayout(classes);
    blocks->setContentsMargins(4, 4, 4, 4);
    // stemForm_ exists only when rates_ does; each box below is still created and registered in
    // stemEdits_ without it, just not bound.
    if (rates_)
        stemForm_ = new RecordForm(rates_, this);
    const QList<int> diameters = reference::stemDiameterClasses();
    // Room for six digits plus 10 pixels of padding in each per-stem box.
    const int boxWidth = fontMetrics().horizontalAdvance(QLatin1Char('0')) * 6 + 10;
    // Each pass lays out one block of up to kClassesPerBlock classes; with 45 classes the passes
    // start at 0, 12, 24 and 36, and the last one covers i = 36 to 44 on rows 1 to 9.
    for (int first = 0; first < diameters.size(); first += kClassesPerBlock) {
        auto *block = new QGridLayout;
        block->setVerticalSpacing(2);
        block->setHorizontalSpacing(6);
        auto *heading = new QLabel(QStringLiteral("Coupe        Débard.       Cubage"), classes);
        block->addWidget(heading, 0, 1, 1, 3);
        const int last = std::min(first + kClassesPerBlock, int(diameters.size()));
        for (int i = first; i < last; ++i) {
            const int d = diameters.at(i);
            // Row 0 of each block holds the heading, so class i sits on row i - first + 1.
            const int row = i - first + 1;
            block->addWidget(new QLabel(reference::stemClassCaption(d), classes), row, 0);
            int column = 1;
            // Each diameter gets one box per column stemClassColumns gives, placed left to right
            // from grid column 1, next to its caption in column 0.
            for (const QString &field : reference::stemClassColumns(d)) {
                auto *edit = new QLineEdit(classes);
                edit->setFixedWidth(boxWidth);
                if (stemForm_)
                    stemForm_->bindNumber(edit, ColumnSpec(field, {}).number());
                stemEdits_.insert(field, edit);
                block->addWidget(edit, row, column++);
            }
        }
        // The stretch under the last class row keeps a short block's rows at the top, aligned with
        // the full blocks.
        block->setRowStretch(kClassesPerBlock + 1, 1);
        blocks->addLayout(block);
        blocks->addSpacing(10);
    }
    blocks->addStretch();
    scroll->setWidget(classes);
    h->addWidget(scroll, 1);
    return page;
}

void TGest_essence::renameCurrent()
{
    if (!species_ || species_->currentRow() < 0)
        return;
    const QString newCode = newName_->text().trimmed();
    if (newCode.isEmpty())
        return;
    // The rename works on stored rows: pending edits go first.
    if (!rates_->post() || !species_->post())
        return;
    // The old code is read after the posts, from the stored row that renameSpecies will change.
    const QString oldCode =
        species_->value(species_->currentRow(), QStringLiteral("CODEARB")).toString();
    bool renamed = false;
    guarded(this, [&] {
        renamed = reference::renameSpecies(data::TDataModule1::instance().writer(), oldCode,
                                           newCode);
    });
    if (!renamed)
        return;
    // The row id survives the rename, so after the reselect, ordered by CODEARB, rowOfId finds
    // where the renamed species moved; when it is not found the first row becomes current.
    const qint64 rowId = species_->rowId(species_->currentRow());
    species_->select();
    const int row = species_->rowOfId(rowId);
    species_->setCurrentRow(row >= 0 ? row : 0);
    // The rates are reselected so they are listed under the new code.
    rates_->select();
    newName_->clear();
}

void TGest_essence::closeEvent(QCloseEvent *event)
{
    // Pending edits were settled by the close guard before this runs.
    QWidget::closeEvent(event);
}

QLineEdit *TGest_essence::stemEdit(const QString &column) const
{
    // The name is uppercased before the lookup, so "coupe10" finds the box registered as
    // "COUPE10"; an unknown column gives nullptr.
    return stemEdits_.value(column.toUpper());
}

std::unique_ptr<reports::Report> TGest_essence::makeReport() const
{
    // The report reads from the data module's pay database, not from a writer held by this screen.
    return screen_support::makeReport(reference::speciesAndRatesPrint(), kTemplate, kPipeline,
                                      data::TDataModule1::instance().pay());
}

void TGest_essence::print()
{
    // The null checks cover the case where no writer was available and the models were never
    // built; a failed post cancels the print.
    if ((rates_ && !rates_->post()) || (species_ && !species_->post()))
        return;
    guarded(this, [this] {
        std::unique_ptr<reports::Report> report = makeReport();
        reports::ReportRunner::run(*report, this);
    });
}

bool TGest_essence::printToPdf(const QString &file) const
{
    // Unlike print(), nothing is posted and nothing is guarded here, so edits still pending in the
    // grids are not in the file.
    std::unique_ptr<reports::Report> report = makeReport();
    return reports::ReportRunner::printToPdf(*report, file);
}

}  // namespace lumbra::ui
