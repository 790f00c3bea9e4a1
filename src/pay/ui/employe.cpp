/*
 * Screen for viewing and editing one employee's cumulatives per contract. The employee list and
 * the contract lookup are filled at construction from the AVANTAGE folder. Moving the current
 * employee row calls loadCumulatives, which first posts pending edits, then reselects the grid and
 * keeps the same contract current on a forced reload. One record model feeds the DataGrid, its
 * navigator and a RecordForm, whose amount boxes are built per column over two tabs. Focus coming
 * back from outside forces a reload, and the vacation balance from the EVAD journal is shown
 * read-only next to the amounts.
 */
#include "pay/ui/employe.h"
#include "app/text.h"

#include "app/formats.h"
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

// An empty list model with one column per title; the parent owns it.
QStandardItemModel *listModel(const QStringList &titles, QObject *parent)
{
    auto *m = new QStandardItemModel(0, int(titles.size()), parent);
    m->setHorizontalHeaderLabels(titles);
    return m;
}

// One item per value, in order; the model takes ownership of the items.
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
    // The supplementary names kept here feed supplementaryLabel, which buildLayout calls below, so
    // this block must come before buildLayout.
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

    // The model writes through writer_, whose questions go to the user through interaction_ over
    // this screen.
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
    // Selecting row 0 moves the current row and fires the connection above. The direct call after
    // it then returns early unless that employee has no rows. With an empty list it loads the rows
    // of an empty EPNUM.
    if (employees_->rowCount() > 0)
        employeeGrid_->selectRow(0);
    loadCumulatives();
    guardEditsOnClose(this, {cumulatives_});
    // Activated (the focus comes in from the main window or another screen): the
    // cumulatives are read again, since a period start or a closing may have moved them.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        // Only focus arriving from outside the screen counts. Focus moving between the screen's
        // own widgets has old inside it, so no reload happens.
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
    // Selects the first employee whose name (column 0) starts with the typed text, ignoring case.
    // Empty text or no match leaves the selection as it was. textEdited fires only on the user's
    // typing, not on setText.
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

    QList<std::pair<QString, QString>> others;
    // The kOtherCount revenue boxes C_REV_S1… are listed before the deduction boxes C_DED_S1…. The
    // tab lays them out in that order, four per row.
    for (int n = 1; n <= avantage::kOtherCount; ++n)
        others.append({u("C_REV_S%1").arg(n), supplementaryLabel(true, n)});
    for (int n = 1; n <= avantage::kOtherCount; ++n)
        others.append({u("C_DED_S%1").arg(n), supplementaryLabel(false, n)});

    auto *tabs = new QTabWidget(right);
    tabs->addTab(gainsTab(), u("Gain brut et avances"));
    tabs->addTab(amountsTab(others, 4), u("Rev. et déd. supplémentaires"));
    rightLayout->addWidget(tabs);
    body->addWidget(right, 2);
    addButtonRow(root, this, {}, u("X"));
}

QLineEdit *TEmploye::newAmountBox(const QString &column, const QString &caption, QWidget *tab)
{
    auto *box = new QLineEdit(tab);
    box->setObjectName(column);
    // An amount emptied is 0, never blank: set before the form reads the box.
    connect(box, &QLineEdit::editingFinished, box, [box] {
        if (box->text().trimmed().isEmpty())
            box->setText(u("0"));
    });
    form_->bindNumber(box, ColumnSpec(column, caption).money());
    return box;
}

QWidget *TEmploye::gainsTab()
{
    auto *tab = new QWidget(this);
    auto *outer = new QVBoxLayout(tab);
    // "Revenu brut", "Avance courant" and "Avance début", each in the columns "Homme",
    // "Machine" and "Contrat".
    auto *grid = new QGridLayout;
    const QString sides[] = {u("Homme"), u("Machine"), u("Contrat")};
    const QString suffixes[] = {u("H"), u("M"), u("C")};
    // Row 0 holds the side headings over columns 1–3; column 0 holds the captions.
    for (int c = 0; c < 3; ++c)
        grid->addWidget(new QLabel(sides[c], tab), 0, c + 1, Qt::AlignCenter);
    const struct {
        const char *caption, *prefix;
    } blocks[] = {{"Revenu brut", "REV_BRUT_"}, {"Avance courant", "AVANCE_"},
                  {"Avance début", "AV_PREC_"}};
    int row = 1;
    for (const auto &b : blocks) {
        grid->addWidget(new QLabel(u(b.caption), tab), row, 0);
        for (int c = 0; c < 3; ++c) {
            // The column is the block prefix plus the side letter. For example, "Avance début"
            // under "Machine" binds AV_PREC_M.
            const QString column = u(b.prefix) + suffixes[c];
            grid->addWidget(newAmountBox(column, u(b.caption) + u' ' + sides[c], tab), row, c + 1);
        }
        ++row;
    }
    const struct {
        const char *column, *caption;
    } singles[] = {{"TPS", "TPS"},
                   {"TVQ", "TVQ"},
                   {"VAC_ACC_C", "Vacances accumulées année courantes"},
                   {"VAC_PAYE_C", "Vacances payées année courantes"},
                   {"VAC_PAYE_P", "Vacances payées année précédente"}};
    // The single amounts continue from row 4, after the three blocks, and use column 1 only.
    for (const auto &single : singles) {
        grid->addWidget(new QLabel(u(single.caption), tab), row, 0);
        grid->addWidget(newAmountBox(u(single.column), u(single.caption), tab), row, 1);
        ++row;
    }
    grid->addWidget(new QLabel(u("Vacances acc. années précédentes"), tab), row, 0);
    // This is a plain label, not an amount box. The previous years' vacation is not a form column;
    // loadCumulatives fills it from the EVAD journal.
    previousVacation_ = new QLabel(tab);
    previousVacation_->setObjectName(u("previousVacation"));
    previousVacation_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(previousVacation_, row, 1);
    // The empty fifth column takes the extra width, so the box columns keep their size.
    grid->setColumnStretch(4, 1);
    outer->addLayout(grid);
    outer->addStretch(1);
    return tab;
}

QWidget *TEmploye::amountsTab(const QList<std::pair<QString, QString>> &boxes, int columns)
{
    auto *tab = new QWidget(this);
    auto *outer = new QVBoxLayout(tab);
    auto *grid = new QGridLayout;
    int i = 0;
    for (const auto &[column, caption] : boxes) {
        QLineEdit *box = newAmountBox(column, caption, tab);
        // Each box takes two grid rows, its label above it. Box i goes to rows (i / columns) * 2
        // and +1, column i % columns. For example, with 4 columns, i = 5 goes to rows 2–3, column
        // 1.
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
    // Looks the box up by the column name that newAmountBox set as its object name; it is null
    // when no box was built for that column.
    return findChild<QLineEdit *>(column);
}

QString TEmploye::currentEmployee() const
{
    const QModelIndex current = employeeGrid_->currentIndex();
    // EPNUM is column 2 of the employee list; the result is empty when no row is current.
    return current.isValid() ? employees_->item(current.row(), 2)->text() : QString();
}

void TEmploye::chooseEmployee(const QString &epnum)
{
    // Finds an exact match on EPNUM in column 2 and keeps the first hit only. An unknown number
    // leaves the selection unchanged.
    const auto found = employees_->match(employees_->index(0, 2), Qt::DisplayRole, epnum, 1,
                                         Qt::MatchExactly);
    if (!found.isEmpty())
        employeeGrid_->selectRow(found.first().row());
}

QString TEmploye::supplementaryLabel(bool revenue, int n) const
{
    // The names are indexed from 0, while the boxes count from 1. A missing or empty name gives
    // the default; for example, deduction 3 with no name reads "Déduction 3".
    const QString name = (revenue ? revenueNames_ : deductionNames_).value(n - 1);
    return name.isEmpty() ? (revenue ? u("Revenu %1") : u("Déduction %1")).arg(n) : name;
}

void TEmploye::loadCumulatives(bool reload)
{
    const QString epnum = currentEmployee();
    // Without a forced reload, the same employee whose rows are already shown is not read again.
    // An employee with no rows is read again each time.
    if (!reload && epnum == shownEmployee_ && cumulatives_->rowCount() > 0)
        return;
    // Pending edits are posted before switching. If posting fails, the grid keeps the previous
    // employee and his unsaved row, and shownEmployee_ stays unchanged, even though the list's
    // current row has moved.
    if (!cumulatives_->post())
        return;
    const int row = cumulatives_->currentRow();
    // On a forced reload, the current contract is remembered so the same row can be made current
    // again after the select.
    const QString contract =
        reload && row >= 0 ? cumulatives_->value(row, u("NO_CONTRAT")).toString() : QString();
    shownEmployee_ = epnum;
    const data::BoundSql query = pay::cumulativesOfEmployeeQuery(epnum);
    cumulatives_->setQuery(query.sql, query.values, u("CUMULE"));
    guarded(this, [&] {
        cumulatives_->select();
        // If a contract appears on several rows, the last matching row ends up current, since the
        // loop does not stop at the first.
        for (int r = 0; !contract.isEmpty() && r < cumulatives_->rowCount(); ++r) {
            if (cumulatives_->value(r, u("NO_CONTRAT")).toString() == contract)
                cumulatives_->setCurrentRow(r);
        }
        // Reads the balance of this one employee from the EVAD journal. When he is absent from the
        // result, the label is cleared.
        const auto balance = pay::EvadJournal::balances(settings().avantagePath, {epnum});
        previousVacation_->setText(balance.count(epnum) ? fmt::money(balance.at(epnum))
                                                        : QString());
    });
    // The form is refreshed after the rows and the current contract are set, so its boxes show the
    // current row.
    form_->refresh();
}

}  // namespace lumbra::ui
