/*
 * Builds the history update window: an AVANTAGE employee picker, a from-to date range, and two
 * tabbed grids over the archived pays and the paid work lines. Both grids edit through one record
 * writer. Changing the employee or either date calls reload, which first posts any pending edit in
 * both models and stops if either post is refused. It then sets each model's query for the new
 * choice and reads both. The range starts as the current calendar year.
 */
#include "pay/ui/gest_hist.h"
#include "app/text.h"

#include "app/settings.h"
#include "data/data_module.h"
#include "pay/history.h"
#include "widgets/close_guard.h"
#include "widgets/data_grid.h"
#include "widgets/date_edit.h"
#include "widgets/lookup_combo.h"
#include "widgets/record_table_model.h"
#include "widgets/screen_frame.h"
#include "widgets/title_strip.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QVBoxLayout>

namespace lumbra::ui {

namespace {

/// A history column shown as its kind of value: money, quantity or rate.
ColumnSpec historyColumn(const QString &field, const QString &caption)
{
    // Picks the display kind from the field name: exact names for quantities and rates, then a
    // prefix test for money; any other field keeps the plain spec. A field such as AVANCE_1 starts
    // with AVANCE_ and is shown as money, while TAUX is shown as a rate.
    ColumnSpec c(field, caption);
    static const QStringList quantities = {u("NB_SEMAINE"), u("NB_HRE_CHO"), u("QUANTITE")};
    static const QStringList rates = {u("EPOUR_VAC"), u("TAUX")};
    static const QStringList moneyPrefixes = {u("AUTRD"), u("AUTD"),  u("GBRUT"), u("AVANCE_"),
                                              u("CUM_"),  u("VACPAY"), u("VACACC"), u("TPS"),
                                              u("TVQ"),   u("MONTANT")};
    if (quantities.contains(field))
        c.quantity();
    else if (rates.contains(field))
        c.rate();
    else if (std::any_of(moneyPrefixes.cbegin(), moneyPrefixes.cend(),
                         [&](const QString &p) { return field.startsWith(p); }))
        c.money();
    return c;
}

std::vector<ColumnSpec> columnsOf(const QStringList &fields, const QStringList &captions)
{
    std::vector<ColumnSpec> columns;
    // A missing caption falls back to the field name: with three fields and two captions, the
    // third column is titled by its own field.
    for (int i = 0; i < fields.size(); ++i)
        columns.push_back(historyColumn(fields[i], captions.value(i, fields[i])));
    return columns;
}

}  // namespace

// interaction_ is declared before writer_, so it is built first and can be handed to newWriter.
TGest_hist::TGest_hist(QWidget *parent)
    : QWidget(parent),
      interaction_(this),
      writer_(data::TDataModule1::instance().newWriter(interaction_))
{
    setWindowTitle(u("Lumbra - Mise à jour de l'historique"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 8);
    root->addWidget(titleStrip(u("Mise à jour de l'historique"), this));

    employees_ = new QStandardItemModel(0, 6, this);
    employees_->setHorizontalHeaderLabels(
        {u("Nom"), u("No."), u("Adresse"), u("Ville"), u("Téléphone"), u("N.A.S")});
    guarded(this, [this] {
        // Name and first name are joined with a space and trimmed, so an employee with no first
        // name shows no trailing space.
        for (const pay::EmployeeChoice &e : pay::avantageEmployees(settings().avantagePath)) {
            QList<QStandardItem *> row;
            for (const QString &v : {(e.name + u' ' + e.firstName).trimmed(), e.epnum, e.address,
                                     e.town, e.phone, e.sin})
                row << new QStandardItem(v);
            employees_->appendRow(row);
        }
    });

    auto *selection = new QHBoxLayout;
    selection->setContentsMargins(8, 4, 8, 0);
    selection->addWidget(new QLabel(u("Sélectionner un employé"), this));
    employee_ = new LookupCombo(this);
    employee_->setObjectName(u("employee"));
    // Column 1, the employee number, is the value that reload reads from the picker.
    employee_->setLookupModel(employees_, 1, 0);
    employee_->setMinimumWidth(240);
    selection->addWidget(employee_);
    selection->addWidget(new QLabel(u("Payée entre le "), this));
    from_ = new DateEdit(this);
    from_->setObjectName(u("fromDate"));
    selection->addWidget(from_);
    selection->addWidget(new QLabel(u("et le"), this));
    to_ = new DateEdit(this);
    to_->setObjectName(u("toDate"));
    selection->addWidget(to_);
    selection->addStretch(1);
    root->addLayout(selection);

    pays_ = new RecordTableModel(writer_, this);
    // The field names also serve as captions for the archived pays.
    pays_->setColumns(columnsOf(pay::archivedPayGridColumns(), pay::archivedPayGridColumns()));
    pays_->setMessageParent(this);
    lines_ = new RecordTableModel(writer_, this);
    lines_->setColumns(columnsOf(pay::paidLineGridColumns(), pay::paidLineCaptions()));
    lines_->setMessageParent(this);

    auto *tabs = new QTabWidget(this);
    tabs->setObjectName(u("tabs"));
    // Both grids are built the same way; only the model, the tab caption and the object name
    // differ.
    for (auto [model, caption, name] :
         {std::tuple{pays_, "Fichier des payes", "paysGrid"},
          std::tuple{lines_, "Fichier des travaux payées", "linesGrid"}}) {
        auto *grid = new DataGrid(tabs);
        grid->setObjectName(u(name));
        grid->setRecordModel(model);
        tabs->addTab(grid, u(caption));
    }
    auto *body = new QVBoxLayout;
    body->setContentsMargins(8, 4, 8, 0);
    body->addWidget(tabs);
    root->addLayout(body, 1);
    addButtonRow(root, this, {}, u("X"));

    const QDate today = QDate::currentDate();
    // Set before the signals are connected, so these two dates do not each trigger a reload;
    // reload runs once below.
    from_->setValue(QDate(today.year(), 1, 1));
    to_->setValue(QDate(today.year(), 12, 31));
    connect(employee_, &LookupCombo::valueChosen, this, &TGest_hist::reload);
    connect(from_, &DateEdit::valueChanged, this, &TGest_hist::reload);
    connect(to_, &DateEdit::valueChanged, this, &TGest_hist::reload);
    reload();
    guardEditsOnClose(this, {pays_, lines_});
}

TGest_hist::~TGest_hist() = default;

void TGest_hist::reload()
{
    // pays_ is posted before lines_, and a refused pays_ post skips lines_ entirely. In either
    // failure the old selection stays on screen and nothing is read.
    if (!pays_->post() || !lines_->post())
        return;
    // With no employee chosen, the number is empty and is passed on as it is.
    const QString epnum = employee_->value().toString();
    const auto pays = pay::archivedPays(epnum, from_->value(), to_->value());
    pays_->setQuery(pays.sql, pays.values, u("PAYEE"));
    const auto lines = pay::paidLines(epnum, from_->value(), to_->value());
    lines_->setQuery(lines.sql, lines.values, u("TRAV_PAY"));
    // Both reads share one guarded call, so a failure while reading the pays also skips reading
    // the lines.
    guarded(this, [this] {
        pays_->select();
        lines_->select();
    });
}

}  // namespace lumbra::ui
