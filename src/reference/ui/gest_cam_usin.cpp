/*
 * Manages mills and trucks and the transport rates for a mill, a truck and a place, which is
 * either a municipality or a cadastre. The screen has its own writer built on interaction_, and a
 * separate reader for the geomatics data that supplies the read-only place lists. cursor_ holds
 * the current mill, truck and place; whenever one of them moves, follow() updates cursor_ and
 * reloadRates re-queries rates_ from it. New rate rows take their starting values from cursor_.
 * The constructor's order matters: models, lists and selects come first, then the cursor seed,
 * then the layout, then the signal links.
 */
#include "reference/ui/gest_cam_usin.h"
#include "app/text.h"

#include "data/data_module.h"
#include "data/schema.h"
#include "reference/avantage_files_lookups.h"
#include "reference/mills_trucks.h"
#include "reference/species.h"
#include "reference/ui/screen_support.h"
#include "widgets/title_strip.h"
#include "widgets/close_guard.h"
#include "widgets/data_grid.h"
#include "widgets/record_navigator.h"
#include "widgets/screen_frame.h"
#include "widgets/record_table_model.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace lumbra::ui {

namespace {

/// A group box holding a grid and, when given, its navigator.
QGroupBox *gridBox(const QString &caption, const QString &name, RecordTableModel *model,
                   bool withNavigator, QWidget *parent)
{
    // The grid is named name + "Grid" and the navigator name + "Navigator", for example "millGrid"
    // and "millNavigator".
    auto *box = new QGroupBox(caption, parent);
    auto *layout = new QVBoxLayout(box);
    auto *grid = new DataGrid(box);
    grid->setObjectName(name + u("Grid"));
    grid->setRecordModel(model);
    grid->fitColumns();
    layout->addWidget(grid, 1);
    // The navigator is attached to the model here, so it works from the moment the box exists.
    if (withNavigator)
        addNavigator(layout, model, name + u("Navigator"), box);
    return box;
}

}  // namespace

// writer_ is built from interaction_, so interaction_ must already be initialized when writer_ is
// constructed.
TGest_cam_usin::TGest_cam_usin(QWidget *parent)
    : QWidget(parent),
      interaction_(this),
      writer_(data::TDataModule1::instance().newWriter(interaction_)),
      geoReader_(data::TDataModule1::instance().geomatics(), geoInteraction_,
                 data::RecordRules::global(), &db::geomaticsSchema())
{
    setWindowTitle(u("Gestion des camions et usines"));
    buildModels();
    // Covers the three editable models; species, municipalities and cadastres are read-only.
    guardEditsOnClose(this, {rates_, mills_, trucks_});
    // Fills the client, supplier and account lists used by the mill and truck lookup columns.
    loadAvantageLists();
    // Species are selected first because rates_ looks up CODEARB in species_.
    species_->select();
    mills_->select();
    trucks_->select();
    municipalities_->select();
    cadastres_->select();
    // Where the grids stand at opening; neither place grid has moved yet.
    cursor_.setMill(code(mills_, u("CODE")));
    cursor_.setTruck(code(trucks_, u("CODE")));
    cursor_.setCurrentPlaces(code(municipalities_, u("CODE_MUNIC")),
                             code(cadastres_, u("Code_cadas")));
    buildLayout();
    follow();
    // First load of rates_, for the seeded mill, truck and place.
    reloadRates();
}

TGest_cam_usin::~TGest_cam_usin() = default;

// Returns an empty string when the model has no current row.
QString TGest_cam_usin::code(const RecordTableModel *model, const QString &field)
{
    const int row = model->currentRow();
    return row < 0 ? QString() : model->value(row, field).toString();
}

void TGest_cam_usin::buildModels()
{
    clients_ = screen_support::listModel(
        {u("No. Client"), u("Nom"), u("Adresse"), u("Ville"), u("Code postal")}, this);
    suppliers_ = screen_support::listModel(
        {u("No. fournisseur"), u("Nom"), u("Adresse"), u("Ville"), u("Code postal")}, this);
    accounts_ = screen_support::listModel({u("No.Gl"), u("Nom"), u("Type")}, this);

    // Species are read-only here and serve only as the lookup list for the rate Essence column.
    const data::BoundSql species = reference::speciesQuery();
    species_ = new RecordTableModel(writer_, this);
    species_->setQuery(species.sql, species.values);
    species_->setColumns({{u("CODEARB"), u("Code")}, {u("ARBRE"), u("Description")}});
    species_->setReadOnly(true);

    const data::BoundSql mills = reference::millsQuery();
    mills_ = new RecordTableModel(writer_, this);
    mills_->setQuery(mills.sql, mills.values, u("Usine"));
    mills_->setColumns({
        ColumnSpec(u("CODE"), u("Code")).chars(6),
        ColumnSpec(u("NOM"), u("Nom")).chars(28),
        ColumnSpec(u("NO_CLIENT"), u("No. Client")).lookup(clients_, 0),
        ColumnSpec(u("TRANS_FACT"), u("Trans.fact.")).check(),
        ColumnSpec(u("USINE_FACT"), u("Fact.Usine")).check(),
        ColumnSpec(u("NO_GL"), u("No.Gl")).lookup(accounts_, 0),
    });
    mills_->setMessageParent(this);

    const data::BoundSql trucks = reference::trucksQuery();
    trucks_ = new RecordTableModel(writer_, this);
    trucks_->setQuery(trucks.sql, trucks.values, u("Camion"));
    trucks_->setColumns({
        ColumnSpec(u("CODE"), u("Code")).chars(6),
        ColumnSpec(u("NOM"), u("Nom")).chars(28),
        ColumnSpec(u("NO_FOUNI"), u("No. fournisseur")).lookup(suppliers_, 0),
    });
    trucks_->setMessageParent(this);

    const data::BoundSql municipalities = reference::municipalitiesQuery();
    municipalities_ = new RecordTableModel(geoReader_, this, &db::geomaticsSchema());
    municipalities_->setQuery(municipalities.sql, municipalities.values);
    municipalities_->setColumns({ColumnSpec(u("CODE_MUNIC"), u("Code")).chars(7),
                                 ColumnSpec(u("NOM_MUNIC"), u("Nom")).chars(24)});
    municipalities_->setReadOnly(true);

    const data::BoundSql cadastres = reference::cadastresQuery();
    cadastres_ = new RecordTableModel(geoReader_, this, &db::geomaticsSchema());
    cadastres_->setQuery(cadastres.sql, cadastres.values);
    cadastres_->setColumns({ColumnSpec(u("Code_cadas"), u("Code")).chars(7),
                            ColumnSpec(u("Nom_cadas"), u("Nom")).chars(24)});
    cadastres_->setReadOnly(true);

    // No query yet; reloadRates sets it from cursor_ each time a position changes.
    rates_ = new RecordTableModel(writer_, this);
    rates_->setColumns({
        ColumnSpec(u("CODEARB"), u("Essence")).lookup(species_, 0).chars(10),
        ColumnSpec(u("TAUX"), u("Taux")).picture(u("0.00")),
    });
    rates_->setMessageParent(this);
    // The lambda runs at each insertion, so a new rate row takes the mill, truck and place current
    // at that moment.
    rates_->recordSet().setNewRecordValues([this] { return cursor_.newRateValues(); });
}

void TGest_cam_usin::loadAvantageLists()
{
    // If the AVANTAGE files cannot be read, the three lists keep only their headers and the stored
    // numbers still show in the grids.
    guarded(this, [this] {
        reference::AvantageLookups &lookups = reference::avantageLookups();
        for (const reference::AvantageClient &c : lookups.clients())
            screen_support::appendRow(clients_, {c.cnum, c.cnom, c.cadr, c.cvil, c.ccod});
        for (const reference::AvantageSupplier &f : lookups.suppliers())
            screen_support::appendRow(suppliers_, {f.fnum, f.fnom, f.fadr, f.fvil, f.fcod});
        for (const reference::LedgerAccount &a : lookups.accounts())
            screen_support::appendRow(accounts_, {a.lnum, a.lnom, a.ltyp});
    });
}

void TGest_cam_usin::buildLayout()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 8);
    root->addWidget(titleStrip(u("Gestion des camions et usines"), this));

    auto *top = new QHBoxLayout;
    top->setContentsMargins(8, 4, 8, 0);
    top->addWidget(gridBox(u("Usines"), u("mill"), mills_, true, this), 3);
    top->addWidget(gridBox(u("Camions"), u("truck"), trucks_, true, this), 2);
    root->addLayout(top, 1);

    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(8, 0, 8, 0);
    bottom->addWidget(gridBox(u("Municipalités"), u("municipality"), municipalities_, false,
                              this),
                      2);
    auto *orLabel = new QLabel(u("ou"), this);
    QFont bold = orLabel->font();
    bold.setBold(true);
    orLabel->setFont(bold);
    bottom->addWidget(orLabel);
    bottom->addWidget(gridBox(u("Cadstre"), u("cadastre"), cadastres_, false, this), 2);
    // The place label sits above the rates grid.
    QGroupBox *rateBox = gridBox(u("Taux transp."), u("rate"), rates_, true, this);
    place_ = new QLabel(rateBox);
    place_->setObjectName(u("placeLabel"));
    place_->setWordWrap(true);
    // The cast holds because gridBox always gives its box a QVBoxLayout; index 0 puts the label
    // before the grid.
    static_cast<QVBoxLayout *>(rateBox->layout())->insertWidget(0, place_);
    bottom->addWidget(rateBox, 2);
    root->addLayout(bottom, 1);

    // The screen's own close button, as the clerks know it.
    addButtonRow(root, this, {}, u("X"));
}

void TGest_cam_usin::follow()
{
    const auto onMill = [this] {
        cursor_.setMill(code(mills_, u("CODE")));
        reloadRates();
    };
    const auto onTruck = [this] {
        cursor_.setTruck(code(trucks_, u("CODE")));
        reloadRates();
    };
    connect(mills_, &RecordTableModel::currentRowChanged, this, onMill);
    // A mill or truck is also re-read after a post, so an edited CODE reaches cursor_ and the
    // rates query.
    connect(mills_, &RecordTableModel::rowPosted, this, onMill);
    connect(trucks_, &RecordTableModel::currentRowChanged, this, onTruck);
    connect(trucks_, &RecordTableModel::rowPosted, this, onTruck);
    // Moving in a place grid makes its place the one new rates take.
    connect(municipalities_, &RecordTableModel::currentRowChanged, this, [this] {
        cursor_.municipalityMoved(code(municipalities_, u("CODE_MUNIC")));
        reloadRates();
    });
    connect(cadastres_, &RecordTableModel::currentRowChanged, this, [this] {
        cursor_.cadastreMoved(code(cadastres_, u("Code_cadas")));
        reloadRates();
    });
}

void TGest_cam_usin::reloadRates()
{
    // The query is rebuilt from cursor_ on every call, so it always matches the current mill,
    // truck and place.
    const data::BoundSql rates = cursor_.ratesQuery();
    rates_->setQuery(rates.sql, rates.values, u("Taux_tr"));
    rates_->select();
    // place_ is null until buildLayout creates it.
    if (place_) {
        // Example: mill "U1", truck "C3" and a chosen municipality "12345" show "Usine U1, camion
        // C3, municipalité 12345".
        place_->setText(u("Usine %1, camion %2, %3 %4")
                            .arg(cursor_.mill(), cursor_.truck(),
                                 cursor_.municipalityChosen() ? u("municipalité")
                                                              : u("cadastre"),
                                 cursor_.place()));
    }
}

}  // namespace lumbra::ui
