#include "reference/ui/gest_cam_usin.h"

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

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

/// A group box holding a grid and, when given, its navigator.
QGroupBox *gridBox(const QString &caption, const QString &name, RecordTableModel *model,
                   bool withNavigator, QWidget *parent)
{
    auto *box = new QGroupBox(caption, parent);
    auto *layout = new QVBoxLayout(box);
    auto *grid = new DataGrid(box);
    grid->setObjectName(name + s("Grid"));
    grid->setRecordModel(model);
    grid->fitColumns();
    layout->addWidget(grid, 1);
    if (withNavigator)
        addNavigator(layout, model, name + s("Navigator"), box);
    return box;
}

}  // namespace

TGest_cam_usin::TGest_cam_usin(QWidget *parent)
    : QWidget(parent),
      interaction_(this),
      writer_(data::TDataModule1::instance().newWriter(interaction_)),
      geoReader_(data::TDataModule1::instance().geomatics(), geoInteraction_,
                 data::RecordRules::global(), &db::geomaticsSchema())
{
    setWindowTitle(s("Gestion des camions et usines"));
    buildModels();
    guardEditsOnClose(this, {rates_, mills_, trucks_});
    loadAvantageLists();
    species_->select();
    mills_->select();
    trucks_->select();
    municipalities_->select();
    cadastres_->select();
    // Where the grids stand at opening; neither place grid has moved yet.
    cursor_.setMill(code(mills_, s("CODE")));
    cursor_.setTruck(code(trucks_, s("CODE")));
    cursor_.setCurrentPlaces(code(municipalities_, s("CODE_MUNIC")),
                             code(cadastres_, s("Code_cadas")));
    buildLayout();
    follow();
    reloadRates();
}

TGest_cam_usin::~TGest_cam_usin() = default;

QString TGest_cam_usin::code(const RecordTableModel *model, const QString &field)
{
    const int row = model->currentRow();
    return row < 0 ? QString() : model->value(row, field).toString();
}

void TGest_cam_usin::buildModels()
{
    clients_ = screen_support::listModel(
        {s("No. client"), s("Nom"), s("Adresse"), s("Ville"), s("Code postal")}, this);
    suppliers_ = screen_support::listModel(
        {s("No. fournisseur"), s("Nom"), s("Adresse"), s("Ville"), s("Code postal")}, this);
    accounts_ = screen_support::listModel({s("No.Gl"), s("Nom"), s("Type")}, this);

    const reference::BoundSql species = reference::speciesQuery();
    species_ = new RecordTableModel(writer_, this);
    species_->setQuery(species.sql, species.values);
    species_->setColumns({{s("CODEARB"), s("Code")}, {s("ARBRE"), s("Description")}});
    species_->setReadOnly(true);

    const reference::BoundSql mills = reference::millsQuery();
    mills_ = new RecordTableModel(writer_, this);
    mills_->setQuery(mills.sql, mills.values, s("Usine"));
    mills_->setColumns({
        ColumnSpec(s("CODE"), s("Code")).chars(6),
        ColumnSpec(s("NOM"), s("Nom")).chars(28),
        ColumnSpec(s("NO_CLIENT"), s("No. Client")).lookup(clients_, 0),
        ColumnSpec(s("TRANS_FACT"), s("Trans.fact.")).check(),
        ColumnSpec(s("USINE_FACT"), s("Fact.Usine")).check(),
        ColumnSpec(s("NO_GL"), s("No.Gl")).lookup(accounts_, 0),
    });
    mills_->setMessageParent(this);

    const reference::BoundSql trucks = reference::trucksQuery();
    trucks_ = new RecordTableModel(writer_, this);
    trucks_->setQuery(trucks.sql, trucks.values, s("Camion"));
    trucks_->setColumns({
        ColumnSpec(s("CODE"), s("Code")).chars(6),
        ColumnSpec(s("NOM"), s("Nom")).chars(28),
        ColumnSpec(s("NO_FOUNI"), s("No. fournisseur")).lookup(suppliers_, 0),
    });
    trucks_->setMessageParent(this);

    const reference::BoundSql municipalities = reference::municipalitiesQuery();
    municipalities_ = new RecordTableModel(geoReader_, this, &db::geomaticsSchema());
    municipalities_->setQuery(municipalities.sql, municipalities.values);
    municipalities_->setColumns({ColumnSpec(s("CODE_MUNIC"), s("Code")).chars(7),
                                 ColumnSpec(s("NOM_MUNIC"), s("Nom")).chars(24)});
    municipalities_->setReadOnly(true);

    const reference::BoundSql cadastres = reference::cadastresQuery();
    cadastres_ = new RecordTableModel(geoReader_, this, &db::geomaticsSchema());
    cadastres_->setQuery(cadastres.sql, cadastres.values);
    cadastres_->setColumns({ColumnSpec(s("Code_cadas"), s("Code")).chars(7),
                            ColumnSpec(s("Nom_cadas"), s("Nom")).chars(24)});
    cadastres_->setReadOnly(true);

    rates_ = new RecordTableModel(writer_, this);
    rates_->setColumns({
        ColumnSpec(s("CODEARB"), s("Essence")).lookup(species_, 0).chars(10),
        ColumnSpec(s("TAUX"), s("Taux")).picture(s("0.00")),
    });
    rates_->setMessageParent(this);
    rates_->recordSet().setNewRecordValues([this] { return cursor_.newRateValues(); });
}

void TGest_cam_usin::loadAvantageLists()
{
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
    root->addWidget(titleStrip(s("Gestion des camions et usines"), this));

    auto *top = new QHBoxLayout;
    top->setContentsMargins(8, 4, 8, 0);
    top->addWidget(gridBox(s("Usines"), s("mill"), mills_, true, this), 3);
    top->addWidget(gridBox(s("Camions"), s("truck"), trucks_, true, this), 2);
    root->addLayout(top, 1);

    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(8, 0, 8, 0);
    bottom->addWidget(gridBox(s("Municipalités"), s("municipality"), municipalities_, false,
                              this),
                      2);
    auto *orLabel = new QLabel(s("ou"), this);
    QFont bold = orLabel->font();
    bold.setBold(true);
    orLabel->setFont(bold);
    bottom->addWidget(orLabel);
    bottom->addWidget(gridBox(s("Cadstre"), s("cadastre"), cadastres_, false, this), 2);
    QGroupBox *rateBox = gridBox(s("Taux transp."), s("rate"), rates_, true, this);
    place_ = new QLabel(rateBox);
    place_->setObjectName(s("placeLabel"));
    place_->setWordWrap(true);
    static_cast<QVBoxLayout *>(rateBox->layout())->insertWidget(0, place_);
    bottom->addWidget(rateBox, 2);
    root->addLayout(bottom, 1);

    // The screen's own close button, as the clerks know it.
    addButtonRow(root, this, {}, s("X"));
}

void TGest_cam_usin::follow()
{
    const auto onMill = [this] {
        cursor_.setMill(code(mills_, s("CODE")));
        reloadRates();
    };
    const auto onTruck = [this] {
        cursor_.setTruck(code(trucks_, s("CODE")));
        reloadRates();
    };
    connect(mills_, &RecordTableModel::currentRowChanged, this, onMill);
    connect(mills_, &RecordTableModel::rowPosted, this, onMill);
    connect(trucks_, &RecordTableModel::currentRowChanged, this, onTruck);
    connect(trucks_, &RecordTableModel::rowPosted, this, onTruck);
    // Moving in a place grid makes its place the one new rates take.
    connect(municipalities_, &RecordTableModel::currentRowChanged, this, [this] {
        cursor_.municipalityMoved(code(municipalities_, s("CODE_MUNIC")));
        reloadRates();
    });
    connect(cadastres_, &RecordTableModel::currentRowChanged, this, [this] {
        cursor_.cadastreMoved(code(cadastres_, s("Code_cadas")));
        reloadRates();
    });
}

void TGest_cam_usin::reloadRates()
{
    const reference::BoundSql rates = cursor_.ratesQuery();
    rates_->setQuery(rates.sql, rates.values, s("Taux_tr"));
    rates_->select();
    if (place_) {
        place_->setText(s("Usine %1, camion %2, %3 %4")
                            .arg(cursor_.mill(), cursor_.truck(),
                                 cursor_.municipalityChosen() ? s("municipalité")
                                                              : s("cadastre"),
                                 cursor_.place()));
    }
}

}  // namespace lumbra::ui
