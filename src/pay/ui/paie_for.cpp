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
#include "reference/ui/screen_support.h"
#include "widgets/data_grid.h"
#include "widgets/record_navigator.h"
#include "widgets/record_table_model.h"
#include "widgets/screen_frame.h"
#include "widgets/title_strip.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace lumbra::ui {

using pay::DesiredFor;
using pay::kSlots;

namespace {

const char *const kAdvanceColumns[3] = {"AVANCE_H", "AVANCE_M", "AVANCE_C"};

/// A box showing an amount with two decimals and "." as separator.
QString amountText(double value)
{
    return fmt::picture(value, u("0.00"));
}

QLineEdit *amountBox(const QString &name, QWidget *parent, int width = 80)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setMaximumWidth(width);
    box->setAlignment(Qt::AlignRight);
    return box;
}

}  // namespace

TPaie_for::TPaie_for(QWidget *parent)
    : QWidget(parent),
      interaction_(this),
      writer_(data::TDataModule1::instance().newWriter(interaction_))
{
    setWindowTitle(u("Gestion financière - Paie forestière"));
    buildModels();
    buildLayout();
}

TPaie_for::~TPaie_for() = default;

void TPaie_for::buildModels()
{
    employees_ = new RecordTableModel(writer_, this);
    employees_->setTable(u("Emp_pay"));
    employees_->setOrderBy(u("EPNOM"));
    employees_->setColumns({{u("EPNOM"), u("Nom")}, {u("EPNUM"), u("No.")}});
    employees_->setReadOnly(true);
    employees_->setMessageParent(this);

    payRows_ = new RecordTableModel(writer_, this);
    payRows_->setColumns({{u("CONTRAT"), u("Contrat")},
                          ColumnSpec(u("GBRUTHOM"), u("G.Brut.H")).money(),
                          ColumnSpec(u("GBRUTMAC"), u("G.Brut M")).money(),
                          ColumnSpec(u("GBRUTCON"), u("G.Brut C")).money(),
                          ColumnSpec(u("CUM_AV_H"), u("Cum.av.h")).money(),
                          ColumnSpec(u("CUM_AV_M"), u("Cum.av.m")).money(),
                          ColumnSpec(u("CUM_AV_C"), u("Cum.av.c")).money(),
                          ColumnSpec(u("NB_HRE_CHO"), u("H.ass")).quantity()});
    payRows_->setCellStyle([](const RowView &row, int) {
        const double total = row.number(u("GBRUTHOM")) + row.number(u("GBRUTMAC"))
                             + row.number(u("GBRUTCON")) + row.number(u("AVANCE_H"))
                             + row.number(u("AVANCE_M")) + row.number(u("AVANCE_C"));
        return total <= 0 ? CellStyle{QColor(Qt::red), {}} : CellStyle{};
    });

    lines_ = new RecordTableModel(writer_, this);
    lines_->setColumns({{u("PROJET"), u("Projet")},
                        {u("CODE_ACT"), u("Activité")},
                        {u("CONTRAT"), u("No.contrat")},
                        ColumnSpec(u("QUANTITE"), u("Qte")).quantity(),
                        ColumnSpec(u("TAUX"), u("Taux")).rate(),
                        {u("TYPE_ACT"), u("T")},
                        ColumnSpec(u("MONTANT"), u("$$$")).money(),
                        {u("NO_FEUILLE"), u("N.feuille")},
                        ColumnSpec(u("RETARDE"), u("Retardé")).check(),
                        ColumnSpec(u("PAYE"), u("Répétitif")).check()});
    lines_->setCellStyle([](const RowView &row, int) {
        return row.flag(u("RETARDE")) ? CellStyle{QColor(Qt::red), {}} : CellStyle{};
    });
    lines_->setMessageParent(this);

    rates_ = new RecordTableModel(writer_, this);
    rates_->setColumns({{u("DESCRIP"), u("Description")},
                        ColumnSpec(u("TAUX_CLAS"), u("Taux")).picture(u("0.000")),
                        {u("TYPE_ACT"), u("Type")}});
    rates_->setReadOnly(true);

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
    root->setContentsMargins(0, 0, 0, 8);
    root->addWidget(titleStrip(u("Paie forestière"), this));
    auto *body = new QHBoxLayout;
    body->setContentsMargins(8, 4, 8, 0);
    root->addLayout(body, 1);
    body->addWidget(buildEmployeeArea(), 1);
    auto *middle = new QVBoxLayout;
    middle->addWidget(buildPayArea(), 2);
    middle->addWidget(buildLineArea(), 3);
    body->addLayout(middle, 3);
    body->addWidget(buildEntryArea(), 3);

    auto *duplicate = new QPushButton(u("Duplicata"), this);
    duplicate->setObjectName(u("duplicate"));
    duplicate->setToolTip(u("Fait une copie de la ligne active"));
    connect(duplicate, &QPushButton::clicked, this, [this] { duplicateLine(); });
    auto *ledger = new QPushButton(u("G.L"), this);
    ledger->setObjectName(u("ledgerToggle"));
    connect(ledger, &QPushButton::clicked, this, [this] {
        ledger_->setVisible(!ledger_->isVisible());
        if (ledger_->isVisible())
            showLedgerAccounts();
    });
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
    auto *layout = new QVBoxLayout(box);
    search_ = new QLineEdit(box);
    search_->setObjectName(u("employeeSearch"));
    search_->setToolTip(u("Entrez les premières lettres du nom recherché"));
    layout->addWidget(search_);
    employeeGrid_ = new DataGrid(box);
    employeeGrid_->setObjectName(u("employeeGrid"));
    employeeGrid_->setRecordModel(employees_);
    employeeGrid_->setSearchEdit(search_);
    employeeGrid_->setSearchColumn(0);
    layout->addWidget(employeeGrid_, 1);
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
    connect(employees_, &RecordTableModel::currentRowChanged, this, [this] { employeeChanged(); });
    return box;
}

QWidget *TPaie_for::buildPayArea()
{
    auto *box = new QGroupBox(u("Paie"), this);
    auto *layout = new QVBoxLayout(box);
    payGrid_ = new DataGrid(box);
    payGrid_->setObjectName(u("payGrid"));
    payGrid_->setRecordModel(payRows_);
    for (int c = 1; c <= 6; ++c)
        payGrid_->setFooterSum(c);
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
    layout->addLayout(totals);
    connect(payRows_, &RecordTableModel::currentRowChanged, this, [this] { showPayRow(); });
    return box;
}

QWidget *TPaie_for::buildLineArea()
{
    auto *box = new QGroupBox(u("Saisie du travail réalisé"), this);
    auto *layout = new QHBoxLayout(box);
    auto *left = new QVBoxLayout;
    lineGrid_ = new DataGrid(box);
    lineGrid_->setObjectName(u("lineGrid"));
    lineGrid_->setRecordModel(lines_);
    left->addWidget(lineGrid_, 1);
    addNavigator(left, lines_, u("lineNavigator"), box);
    auto *agencies = new QHBoxLayout;
    for (int n = 1; n <= 3; ++n) {
        auto *agency = new QPushButton(u("Agence %1").arg(n), box);
        agency->setObjectName(u("agency%1").arg(n));
        connect(agency, &QPushButton::clicked, this, [this, n] { typeAgencyProject(n); });
        agencies->addWidget(agency);
    }
    agencies->addStretch(1);
    left->addLayout(agencies);
    layout->addLayout(left, 3);
    rateGrid_ = new QTableView(box);
    rateGrid_->setObjectName(u("rateGrid"));
    rateGrid_->setModel(rates_);
    rateGrid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    rateGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(rateGrid_, 2);
    connect(rateGrid_, &QTableView::clicked, this,
            [this](const QModelIndex &index) { pickRate(index.row()); });
    connect(lines_, &RecordTableModel::currentRowChanged, this, [this] { lineChanged(); });
    connect(lines_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &from, const QModelIndex &to) {
                const int column = lines_->columnOf(u("CODE_ACT"));
                if (from.column() <= column && column <= to.column()) {
                    activityChosen(from.row());
                    lineChanged();  // the rate list follows the line's activity
                }
            });
    // A saved or deleted line changed its pay row (the rules recomputed it).
    connect(lines_, &RecordTableModel::rowPosted, this, [this] { refreshPay(); });
    connect(lines_, &QAbstractItemModel::rowsRemoved, this, [this] { refreshPay(); });
    return box;
}

QWidget *TPaie_for::buildEntryArea()
{
    auto *area = new QWidget(this);
    auto *layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *advances = new QGroupBox(u("Avances"), area);
    auto *a = new QGridLayout(advances);
    const char *const sides[3] = {"Homme", "Machine", "Contrat"};
    const char *const hints[3] = {"Inscrire le montant à verser à l'employé",
                                  "Inscrire le montant à verser à la machine",
                                  "Inscrire le montant à verser au travailleur autonome"};
    const DesiredFor desiredSides[3] = {DesiredFor::Worker, DesiredFor::Machine,
                                        DesiredFor::Contractor};
    a->addWidget(new QLabel(u("Versée ou reprise"), advances), 0, 1);
    a->addWidget(new QLabel(u("Montant désiré"), advances), 0, 2);
    for (int i = 0; i < 3; ++i) {
        a->addWidget(new QLabel(u(sides[i]), advances), i + 1, 0);
        advances_[i] = amountBox(u("advance_") + u(kAdvanceColumns[i]), advances);
        a->addWidget(advances_[i], i + 1, 1);
        const QString column = u(kAdvanceColumns[i]);
        QLineEdit *box = advances_[i];
        connect(box, &QLineEdit::editingFinished, this,
                [this, column, box] { enterPayValue(column, box); });
        desired_[i] = amountBox(u("desired_%1").arg(i), advances);
        desired_[i]->setToolTip(u(hints[i]));
        desired_[i]->setText(u("0"));
        a->addWidget(desired_[i], i + 1, 2);
        QLineEdit *want = desired_[i];
        const DesiredFor side = desiredSides[i];
        connect(want, &QLineEdit::editingFinished, this,
                [this, side, want] { enterDesired(side, want); });
    }
    layout->addWidget(advances);

    cumulativeBox_ = new QGroupBox(u("Cumulatifs"), area);
    auto *c = new QVBoxLayout(cumulativeBox_);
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

    auto *vacation = new QGroupBox(u("Vacances"), area);
    auto *v = new QGridLayout(vacation);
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
    connect(vacPay_, &QLineEdit::editingFinished, this,
            [this] { enterPayValue(u("VACPAY"), vacPay_); });
    connect(vacPayP_, &QLineEdit::editingFinished, this,
            [this] { enterPayValue(u("VACPAY_P"), vacPayP_); });
    layout->addWidget(vacation);

    auto *others = new QHBoxLayout;
    for (int side = 0; side < 2; ++side) {
        const bool revenue = side == 0;
        auto *group = new QGroupBox(revenue ? u("Revenus supplémentaires ")
                                            : u("Déductions supplémentaires"),
                                    area);
        auto *g = new QGridLayout(group);
        g->setVerticalSpacing(1);
        for (int k = 1; k <= kSlots; ++k) {
            auto *caption = new QLabel(group);
            QLineEdit *box = amountBox((revenue ? u("AUTRD%1") : u("AUTD%1")).arg(k), group, 70);
            g->addWidget(caption, k - 1, 0);
            g->addWidget(box, k - 1, 1);
            const QString column = box->objectName();
            connect(box, &QLineEdit::editingFinished, this,
                    [this, column, box] { enterPayValue(column, box); });
            if (revenue) {
                revenueCaptions_[k - 1] = caption;
                revenues_[k - 1] = box;
            } else {
                box->setToolTip(u("Double-Click pour remboursement des factures"));
                box->installEventFilter(this);
                deductionCaptions_[k - 1] = caption;
                deductions_[k - 1] = box;
            }
        }
        QLabel *total = new QLabel(group);
        total->setObjectName(revenue ? u("revenueTotal") : u("deductionTotal"));
        g->addWidget(total, kSlots, 1);
        (revenue ? revenueTotal_ : deductionTotal_) = total;
        others->addWidget(group);
    }
    layout->addLayout(others, 1);

    auto *employee = new QGridLayout;
    employee->addWidget(new QLabel(u("Nb. hre ass."), area), 0, 0);
    hours_ = amountBox(u("NB_HRS_ASS"), area);
    employee->addWidget(hours_, 0, 1);
    connect(hours_, &QLineEdit::editingFinished, this, [this] { enterHours(); });
    employee->addWidget(new QLabel(u("Nb de semaine"), area), 1, 0);
    weeks_ = new QComboBox(area);
    weeks_->setObjectName(u("NB_SEMAINE"));
    weeks_->addItem(u("Une (1)"), 1);
    weeks_->addItem(u("Deux(2)"), 2);
    weeks_->addItem(u("Autre(3)"), 3);
    employee->addWidget(weeks_, 1, 1);
    connect(weeks_, &QComboBox::activated, this,
            [this](int index) { enterWeeks(weeks_->itemData(index).toInt()); });
    employee->addWidget(new QLabel(u("Mémo personnalisé"), area), 2, 0);
    memo_ = new QLineEdit(area);
    memo_->setObjectName(u("MEMO_PAIE"));
    employee->addWidget(memo_, 2, 1);
    connect(memo_, &QLineEdit::editingFinished, this, [this] { enterMemo(); });
    layout->addLayout(employee);
    layout->addWidget(buildLedgerArea());
    return area;
}

QWidget *TPaie_for::buildLedgerArea()
{
    ledger_ = new QGroupBox(u("Compte de G.L"), this);
    auto *g = new QGridLayout(ledger_);
    const char *const captions[4] = {"Salaire", "B.M", "Vacances", "Machine"};
    const char *const fields[4] = {"EGLS", "EGLB", "EGLV", "Eunion"};
    for (int i = 0; i < 4; ++i) {
        g->addWidget(new QLabel(u(captions[i]), ledger_), i / 2, (i % 2) * 2);
        auto *box = new QLineEdit(ledger_);
        box->setObjectName(u("ledger_") + u(fields[i]));
        box->setMaximumWidth(90);
        g->addWidget(box, i / 2, (i % 2) * 2 + 1);
        ledgerBoxes_[i] = box;
        const QString field = u(fields[i]);
        connect(box, &QLineEdit::editingFinished, this,
                [this, field, box] { enterLedgerAccount(field, box); });
    }
    ledger_->installEventFilter(this);
    ledger_->hide();
    return ledger_;
}

void TPaie_for::showLedgerAccounts()
{
    QVariantMap accounts;
    guarded(this, [&] { accounts = pay::employeeAccounts(settings().avantagePath, currentEmployee()); });
    const char *const fields[4] = {"EGLS", "EGLB", "EGLV", "Eunion"};
    for (int i = 0; i < 4; ++i)
        ledgerBoxes_[i]->setText(accounts.value(u(fields[i])).toString());
}

void TPaie_for::enterLedgerAccount(const QString &field, QLineEdit *box)
{
    const QString epnum = currentEmployee();
    if (epnum.isEmpty() || !box->isModified())
        return;
    box->setModified(false);
    const QString value = box->text().trimmed();
    if (field == QLatin1String("Eunion")) {
        // The machine must be an AVANTAGE employee, else nothing is written.
        if (!guarded(this, [&] { pay::setMachine(settings().avantagePath, epnum, value); }))
            box->clear();
        return;
    }
    guarded(this, [&] { pay::setLedgerAccount(settings().avantagePath, epnum, field, value); });
}

void TPaie_for::setImportHook(std::function<void()> hook)
{
    importHook_ = std::move(hook);
    import_->setVisible(bool(importHook_));
}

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
    if (!contract.isEmpty())
        lines_->setValue(row, u("CONTRAT"), contract);
}

void TPaie_for::InitPaie_for()
{
    guarded(this, [this] {
        context_ = pay::payContext(writer_);
        const QString folder = settings().avantagePath;
        revenueNames_ = pay::otherRevenueCaptions(folder);
        deductionNames_ = pay::otherDeductionCaptions(folder);
    });
    for (int k = 1; k <= kSlots; ++k) {
        revenueCaptions_[k - 1]->setText(revenueNames_.value(k - 1));
        deductionCaptions_[k - 1]->setText(deductionNames_.value(k - 1));
        // The vacation slot is computed.
        revenues_[k - 1]->setReadOnly(k == context_.posVac);
    }
    employees_->select();
    employeeChanged();
    emit payCountChanged(pay::payCount(writer_.database()));
}

QString TPaie_for::currentEmployee() const
{
    const int row = employees_->currentRow();
    return row >= 0 ? employees_->value(row, u("EPNUM")).toString() : QString();
}

qint64 TPaie_for::currentPayRow() const
{
    const int row = payRows_->currentRow();
    return row >= 0 ? payRows_->value(row, u("ID")).toLongLong() : 0;
}

bool TPaie_for::goToEmployee(const QString &epnum)
{
    for (int r = 0; r < employees_->rowCount(); ++r) {
        if (employees_->value(r, u("EPNUM")).toString() == epnum)
            return employees_->setCurrentRow(r);
    }
    return false;
}

bool TPaie_for::goToPayRow(const QString &contract)
{
    for (int r = 0; r < payRows_->rowCount(); ++r) {
        if (payRows_->value(r, u("CONTRAT")).toString().compare(contract, Qt::CaseInsensitive) == 0)
            return payRows_->setCurrentRow(r);
    }
    return false;
}

void TPaie_for::employeeChanged()
{
    const QString epnum = currentEmployee();
    const QString end = pay::currentPeriodEnd(writer_.database());
    const data::BoundSql lines = pay::workLinesQuery(epnum, end);
    lines_->setQuery(lines.sql, lines.values, u("Tra_real"));
    lines_->recordSet().setNewRecordValues([this] {
        return QVariantMap{{u("EPNUM"), currentEmployee()}};
    });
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
    const QString flagRev = value("EFLAGREV").toString();
    const QString flagDed = value("EFLAGDED").toString();
    for (int k = 1; k <= kSlots; ++k) {
        const bool revenue = !revenueNames_.value(k - 1).isEmpty()
                             && flagRev.mid(k - 1, 1) != QLatin1String("N");
        const bool deduction = !deductionNames_.value(k - 1).isEmpty()
                               && flagDed.mid(k - 1, 1) != QLatin1String("N");
        revenues_[k - 1]->setVisible(revenue);
        revenueCaptions_[k - 1]->setVisible(revenue);
        deductions_[k - 1]->setVisible(deduction);
        deductionCaptions_[k - 1]->setVisible(deduction);
    }
    hours_->setText(fmt::quantity(value("NB_HRS_ASS").toDouble()));
    weeks_->setCurrentIndex(std::max(0, weeks_->findData(value("NB_SEMAINE").toInt())));
    memo_->setText(value("MEMO_PAIE").toString());
    vacAccPr_->setText(amountText(value("VAC_ACC_PR").toDouble()));
    vacRate_->setText(fmt::rate(value("EPOURVAC").toDouble()));

    const data::BoundSql payRows = pay::payRowsQuery(epnum, end);
    payRows_->setQuery(payRows.sql, payRows.values);
    payRows_->select();
    // Moving to an employee recomputes his current pay row.
    if (const qint64 id = currentPayRow(); id != 0)
        runOperation([this, id] { pay::SderpMaj(writer_, id); });
    else
        showPayRow();
}

void TPaie_for::refreshPay()
{
    const QString contract =
        payRows_->currentRow() >= 0 ? payRows_->value(payRows_->currentRow(), u("CONTRAT")).toString()
                                    : QString();
    payRows_->select();
    if (!contract.isEmpty())
        goToPayRow(contract);
    showPayRow();
    emit payCountChanged(pay::payCount(writer_.database()));
}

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
    const bool enabled = row >= 0;
    for (QLineEdit *box : advances_)
        box->setEnabled(enabled);
    for (QLineEdit *box : desired_)
        box->setEnabled(enabled);
    showFooters();
}

void TPaie_for::showFooters()
{
    const pay::PayFooter f = pay::payFooter(writer_.database(), currentEmployee(), context_);
    salaireHomme_->setText(fmt::money(f.salaireHomme));
    machine_->setText(fmt::money(f.machine));
    payGrid_->viewport()->update();
}

void TPaie_for::lineChanged()
{
    const int row = lines_->currentRow();
    const QString code = row >= 0 ? lines_->value(row, u("CODE_ACT")).toString() : QString();
    const data::BoundSql rates = reference::ratesOfActivityQuery(code);
    rates_->setQuery(rates.sql, rates.values, u("TAUX"));
    rates_->select();
}

void TPaie_for::runOperation(const std::function<void()> &operation)
{
    guarded(this, operation);
    refreshPay();
}

void TPaie_for::enterPayValue(const QString &column, QLineEdit *box)
{
    const qint64 id = currentPayRow();
    if (id == 0 || !box->isModified())
        return;
    box->setModified(false);
    // A vacation payout is never negative; a refusal is told and nothing written.
    const bool payout = column == QLatin1String("VACPAY") || column == QLatin1String("VACPAY_P");
    const fmt::AmountSign sign = payout ? fmt::AmountSign::NotNegative : fmt::AmountSign::Any;
    const std::optional<double> amount = fmt::parseAmount(box->text(), sign);
    if (!amount) {
        if (!box->text().trimmed().isEmpty())
            showMessage(box, fmt::amountProblem(box->text(), u("Montant"), sign));
        showPayRow();
        return;
    }
    runOperation([&] { pay::setPayRowEntries(writer_, id, {{column, *amount}}); });
}

void TPaie_for::enterDesired(DesiredFor side, QLineEdit *box)
{
    const qint64 id = currentPayRow();
    // Nothing while a new employee is being added.
    if (id != 0 && selecting_) {
        if (box->isModified() && !box->text().trimmed().isEmpty()) {
            const auto amount = fmt::parseAmount(box->text(), fmt::AmountSign::NotNegative);
            if (amount)
                runOperation([&] { pay::applyDesired(writer_, id, side, *amount); });
            else
                showMessage(box, fmt::amountProblem(box->text(), u("Montant désiré"),
                                                    fmt::AmountSign::NotNegative));
        }
    }
    box->setModified(false);
    box->setText(u("0"));
}

void TPaie_for::enterHours()
{
    if (!hours_->isModified() || currentEmployee().isEmpty())
        return;
    hours_->setModified(false);
    const std::optional<double> hours = fmt::parseNumber(hours_->text());
    if (!hours)
        return;
    const QString epnum = currentEmployee();
    runOperation([&] { pay::setInsuredHours(writer_, epnum, *hours); });
    employees_->select();
}

void TPaie_for::enterWeeks(int weeks)
{
    const QString epnum = currentEmployee();
    if (epnum.isEmpty())
        return;
    guarded(this, [&] { pay::setWeeks(writer_, settings().avantagePath, epnum, weeks); });
    employees_->select();
}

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

void TPaie_for::chooseEmployee()
{
    selecting_ = false;
    QDialog picker(this);
    picker.setWindowTitle(u("Employés AVANTAGE"));
    auto *layout = new QVBoxLayout(&picker);
    auto *list = screen_support::listModel({u("Nom"), u("Prénom"), u("No."), u("Adresse")}, &picker);
    guarded(this, [&] {
        for (const reference::AvantageEmployee &e : reference::avantageLookups().employees())
            screen_support::appendRow(list, {e.epnom, e.epnom2, e.epnum, e.eadr});
    });
    auto *view = new QTableView(&picker);
    view->setObjectName(u("employeePicker"));
    screen_support::setUpListView(view);
    view->setModel(list);
    layout->addWidget(view);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &picker);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &picker, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &picker, &QDialog::reject);
    connect(view, &QTableView::doubleClicked, &picker, &QDialog::accept);
    if (picker.exec() == QDialog::Accepted && view->currentIndex().isValid())
        enrol(list->item(view->currentIndex().row(), 2)->text());
    selecting_ = true;
}

void TPaie_for::enrol(const QString &epnum)
{
    std::optional<pay::Enrolment> result;
    guarded(this, [&] { result = pay::enrolEmployee(writer_, settings().avantagePath, epnum); });
    selecting_ = true;
    if (!result || *result == pay::Enrolment::Declined)
        return;
    employees_->select();
    goToEmployee(epnum);
    emit payCountChanged(pay::payCount(writer_.database()));
}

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

void TPaie_for::duplicateLine()
{
    const int row = lines_->currentRow();
    if (row < 0 || !lines_->post())
        return;
    const qint64 id = lines_->value(lines_->currentRow(), u("ID")).toLongLong();
    guarded(this, [&] { pay::duplicateWorkLine(writer_, id); });
    lines_->select();
    refreshPay();
}

void TPaie_for::pickRate(int rateRow)
{
    const int row = lines_->currentRow();
    if (row < 0 || rateRow < 0 || rateRow >= rates_->rowCount() || !lines_->post())
        return;
    const qint64 id = lines_->value(lines_->currentRow(), u("ID")).toLongLong();
    guarded(this, [&] {
        pay::pickRate(writer_, id, rates_->value(rateRow, u("DESCRIP")).toString(),
                      rates_->value(rateRow, u("TAUX_CLAS")).toDouble(),
                      rates_->value(rateRow, u("TYPE_ACT")).toString());
    });
    lines_->select();
    refreshPay();
}

bool TPaie_for::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == ledger_) {
            ledger_->hide();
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

void TPaie_for::repayInvoices(int k)
{
    // The repayment itself is recorded in AVANTAGE by the receivables window, which
    // installs the hook; without it there is nothing to record.
    const qint64 id = currentPayRow();
    if (!repayment_ || id == 0)
        return;
    const auto repaid = repayment_(currentEmployee(), k, deductions_[k - 1]->text());
    if (!repaid)
        return;
    const double typed = fmt::parseNumber(deductions_[k - 1]->text()).value_or(0.0);
    runOperation([&] {
        pay::applyRepayment(writer_, id, k, typed, {repaid->first, repaid->second},
                            settings().lumbraDataPath);
    });
    employees_->select();
}

void TPaie_for::typeAgencyProject(int n)
{
    const int row = lines_->currentRow();
    if (row < 0)
        return;
    QString project;
    guarded(this, [&] { project = pay::agencySearch(writer_.database(), n); });
    lines_->setValue(row, u("PROJET"), project);
}

void TPaie_for::emptyVacation()
{
    const QString epnum = currentEmployee();
    if (epnum.isEmpty())
        return;
    runOperation([&] { pay::emptyVacation(writer_, epnum); });
    lines_->select();
    cumulatives_->select();
}

}  // namespace lumbra::ui
