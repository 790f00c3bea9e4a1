#include "pay/ui/employe.h"
#include "app/text.h"

#include "app/settings.h"
#include "data/avantage/avantage_schema.h"
#include "data/data_module.h"
#include "pay/cumulatives.h"
#include "pay/evad_journal.h"
#include "pay/history.h"
#include "reference/avantage_files_lookups.h"
#include "widgets/close_guard.h"
#include "widgets/data_grid.h"
#include "widgets/lookup_combo.h"
#include "widgets/record_form.h"
#include "widgets/record_table_model.h"
#include "widgets/screen_frame.h"
#include "widgets/title_strip.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace lumbra::ui {

namespace {

QStandardItemModel *listModel(const QStringList &titles, QObject *parent)
{
    auto *m = new QStandardItemModel(0, int(titles.size()), parent);
    m->setHorizontalHeaderLabels(titles);
    return m;
}

void appendRow(QStandardItemModel *m, const QStringList &values)
{
    QList<QStandardItem *> row;
    for (const QString &v : values)
        row << new QStandardItem(v);
    m->appendRow(row);
}

}  // namespace

TEmploye::TEmploye(QWidget *parent)
    : QWidget(parent),
      interaction_(this),
      writer_(data::TDataModule1::instance().newWriter(interaction_))
{
    setWindowTitle(u("Gestion financière - Gestion des cumulatifs par contrat"));
    employees_ = listModel({u("Nom"), u("Prénom"), u("No."), u("Adresse")}, this);
    contracts_ = listModel({u("Contrat"), u("Nom")}, this);
    guarded(this, [this] {
        const QString folder = settings().avantagePath;
        const pay::SupplementaryNames names = pay::supplementaryNames(folder);
        revenueNames_ = names.revenues;
        deductionNames_ = names.deductions;
        for (const pay::EmployeeChoice &e : pay::avantageEmployees(folder))
            appendRow(employees_, {e.name, e.firstName, e.epnum, e.address});
        for (const reference::AvantageContract &c : reference::avantageLookups().contracts())
            appendRow(contracts_, {c.conum, c.conom});
    });

    cumulatives_ = new RecordTableModel(writer_, this);
    cumulatives_->setColumns({ColumnSpec(u("NO_CONTRAT"), u("Contrat")),
                              ColumnSpec(u("REV_BRUT_H"), u("Rev.Brut H.")).money(),
                              ColumnSpec(u("REV_BRUT_M"), u("Rev. Brut.M")).money(),
                              ColumnSpec(u("REV_BRUT_C"), u("Rev.Brut C")).money()});
    cumulatives_->setMessageParent(this);
    // A new row belongs to the employee shown, every amount at 0.
    cumulatives_->recordSet().setNewRecordValues([this] {
        QVariantMap v{{u("EPNUM"), shownEmployee_}};
        for (const QString &c : pay::cumulativeAmountColumns())
            v.insert(c, 0.0);
        return v;
    });
    buildLayout();
    connect(employeeGrid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { loadCumulatives(); });
    if (employees_->rowCount() > 0)
        employeeGrid_->selectRow(0);
    loadCumulatives();
    guardEditsOnClose(this, {cumulatives_});
    // Activated (the focus comes in from the main window or another screen): the
    // cumulatives are read again, since a period start or a closing may have moved them.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        if (now && isAncestorOf(now) && !(old && isAncestorOf(old)))
            loadCumulatives(true);
    });
}

TEmploye::~TEmploye() = default;

void TEmploye::buildLayout()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 8);
    root->addWidget(titleStrip(u("Gestion des cumulatifs par contrat"), this));
    auto *body = new QHBoxLayout;
    body->setContentsMargins(8, 4, 8, 0);
    root->addLayout(body, 1);

    auto *left = new QGroupBox(u("Liste des employés"), this);
    auto *leftLayout = new QVBoxLayout(left);
    auto *search = new QLineEdit(left);
    search->setObjectName(u("employeeSearch"));
    search->setPlaceholderText(u("Nom de l'employé"));
    leftLayout->addWidget(search);
    employeeGrid_ = new QTableView(left);
    employeeGrid_->setObjectName(u("employeeGrid"));
    employeeGrid_->setModel(employees_);
    employeeGrid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    employeeGrid_->setSelectionMode(QAbstractItemView::SingleSelection);
    employeeGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    employeeGrid_->verticalHeader()->hide();
    leftLayout->addWidget(employeeGrid_);
    body->addWidget(left, 1);
    connect(search, &QLineEdit::textEdited, this, [this](const QString &text) {
        for (int r = 0; r < employees_->rowCount() && !text.isEmpty(); ++r) {
            if (employees_->item(r, 0)->text().startsWith(text, Qt::CaseInsensitive)) {
                employeeGrid_->selectRow(r);
                return;
            }
        }
    });

    auto *right = new QGroupBox(u("Liste des contrats et cumulatifs"), this);
    auto *rightLayout = new QVBoxLayout(right);
    auto *grid = new DataGrid(right);
    grid->setObjectName(u("cumulativeGrid"));
    grid->setRecordModel(cumulatives_);
    rightLayout->addWidget(grid, 1);
    addNavigator(rightLayout, cumulatives_, u("cumulativeNavigator"), right);

    form_ = new RecordForm(cumulatives_, this);
    auto *contractRow = new QHBoxLayout;
    contractRow->addWidget(new QLabel(u("Contrat"), right));
    auto *contract = new LookupCombo(right);
    contract->setObjectName(u("contract"));
    contract->setLookupModel(contracts_, 0);
    form_->bindLookup(contract, u("NO_CONTRAT"));
    contractRow->addWidget(contract, 1);
    rightLayout->addLayout(contractRow);

    QList<std::pair<QString, QString>> gains = {
        {u("REV_BRUT_H"), u("Revenu brut Homme")},  {u("REV_BRUT_M"), u("Revenu brut Machine")},
        {u("REV_BRUT_C"), u("Revenu brut Contrat")}, {u("AVANCE_H"), u("Avance courant Homme")},
        {u("AVANCE_M"), u("Avance courant Machine")}, {u("AVANCE_C"), u("Avance courant Contrat")},
        {u("AV_PREC_H"), u("Avance début Homme")},  {u("AV_PREC_M"), u("Avance début Machine")},
        {u("AV_PREC_C"), u("Avance début Contrat")}, {u("TPS"), u("TPS")},
        {u("TVQ"), u("TVQ")},
        {u("VAC_ACC_C"), u("Vacances accumulées année courantes")},
        {u("VAC_PAYE_C"), u("Vacances payées année courantes")},
        {u("VAC_PAYE_P"), u("Vacances payées année précédente")}};
    QList<std::pair<QString, QString>> others;
    for (int n = 1; n <= avantage::kOtherCount; ++n)
        others.append({u("C_REV_S%1").arg(n), supplementaryLabel(true, n)});
    for (int n = 1; n <= avantage::kOtherCount; ++n)
        others.append({u("C_DED_S%1").arg(n), supplementaryLabel(false, n)});

    auto *tabs = new QTabWidget(right);
    QWidget *gainTab = amountsTab(gains, 3);
    auto *evadRow = new QHBoxLayout;
    evadRow->addWidget(new QLabel(u("Vacances acc. années précédentes"), gainTab));
    previousVacation_ = new QLabel(gainTab);
    previousVacation_->setObjectName(u("previousVacation"));
    evadRow->addWidget(previousVacation_);
    evadRow->addStretch(1);
    static_cast<QVBoxLayout *>(gainTab->layout())->addLayout(evadRow);
    tabs->addTab(gainTab, u("Gain brut et avances"));
    tabs->addTab(amountsTab(others, 4), u("Rev. et déd. supplémentaires"));
    rightLayout->addWidget(tabs);
    body->addWidget(right, 2);
    addButtonRow(root, this, {}, u("X"));
}

QWidget *TEmploye::amountsTab(const QList<std::pair<QString, QString>> &boxes, int columns)
{
    auto *tab = new QWidget(this);
    auto *outer = new QVBoxLayout(tab);
    auto *grid = new QGridLayout;
    int i = 0;
    for (const auto &[column, caption] : boxes) {
        auto *box = new QLineEdit(tab);
        box->setObjectName(column);
        form_->bindNumber(box, ColumnSpec(column, caption).money());
        // An amount emptied is 0, never blank.
        connect(box, &QLineEdit::editingFinished, box, [box] {
            if (box->text().trimmed().isEmpty()) {
                box->setText(u("0"));
                emit box->textEdited(box->text());
            }
        });
        grid->addWidget(new QLabel(caption, tab), (i / columns) * 2, i % columns);
        grid->addWidget(box, (i / columns) * 2 + 1, i % columns);
        ++i;
    }
    outer->addLayout(grid);
    outer->addStretch(1);
    return tab;
}

QLineEdit *TEmploye::amountBox(const QString &column) const
{
    return findChild<QLineEdit *>(column);
}

QString TEmploye::currentEmployee() const
{
    const QModelIndex current = employeeGrid_->currentIndex();
    return current.isValid() ? employees_->item(current.row(), 2)->text() : QString();
}

void TEmploye::chooseEmployee(const QString &epnum)
{
    const auto found = employees_->match(employees_->index(0, 2), Qt::DisplayRole, epnum, 1,
                                         Qt::MatchExactly);
    if (!found.isEmpty())
        employeeGrid_->selectRow(found.first().row());
}

QString TEmploye::supplementaryLabel(bool revenue, int n) const
{
    const QString name = (revenue ? revenueNames_ : deductionNames_).value(n - 1);
    return name.isEmpty() ? (revenue ? u("Revenu %1") : u("Déduction %1")).arg(n) : name;
}

void TEmploye::loadCumulatives(bool reload)
{
    const QString epnum = currentEmployee();
    if (!reload && epnum == shownEmployee_ && cumulatives_->rowCount() > 0)
        return;
    if (!cumulatives_->post())
        return;
    const int row = cumulatives_->currentRow();
    const QString contract =
        reload && row >= 0 ? cumulatives_->value(row, u("NO_CONTRAT")).toString() : QString();
    shownEmployee_ = epnum;
    const data::BoundSql query = pay::cumulativesOfEmployeeQuery(epnum);
    cumulatives_->setQuery(query.sql, query.values, u("CUMULE"));
    guarded(this, [&] {
        cumulatives_->select();
        for (int r = 0; !contract.isEmpty() && r < cumulatives_->rowCount(); ++r) {
            if (cumulatives_->value(r, u("NO_CONTRAT")).toString() == contract)
                cumulatives_->setCurrentRow(r);
        }
        const auto balance = pay::EvadJournal::balances(settings().avantagePath, {epnum});
        previousVacation_->setText(balance.count(epnum)
                                       ? QString::number(balance.at(epnum), 'f', 2)
                                       : QString());
    });
    form_->refresh();
}

}  // namespace lumbra::ui
