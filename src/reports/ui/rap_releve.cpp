#include "reports/ui/rap_releve.h"

#include "app/settings.h"
#include "data/data_module.h"
#include "reports/ui/report_runner.h"
#include "widgets/data_grid.h"
#include "widgets/record_table_model.h"
#include "widgets/screen_frame.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace lumbra::ui {

namespace {

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

QPushButton *button(const char *caption, const char *name, QWidget *parent)
{
    auto *b = new QPushButton(s(caption), parent);
    b->setObjectName(s(name));
    return b;
}

/// A titled group of exclusive choices, the first one checked.
QButtonGroup *radioGroup(const char *title, std::initializer_list<const char *> captions,
                         const char *name, QBoxLayout *into, QWidget *parent)
{
    auto *box = new QGroupBox(s(title), parent);
    box->setObjectName(s(name));
    auto *layout = new QVBoxLayout(box);
    auto *group = new QButtonGroup(box);
    int id = 0;
    for (const char *caption : captions) {
        auto *radio = new QRadioButton(s(caption), box);
        radio->setChecked(id == 0);
        group->addButton(radio, id++);
        layout->addWidget(radio);
    }
    into->addWidget(box);
    return group;
}

/// The wait cursor while an action runs.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

}  // namespace

TRap_releve::TRap_releve(QWidget *parent)
    : QDialog(parent),
      interaction_(this),
      writer_(data::TDataModule1::instance().newWriter(interaction_))
{
    setWindowTitle(s("Gestion financière - Liste de dépôt et relevé de paie forestière"));
    auto *root = new QVBoxLayout(this);
    auto *columns = new QHBoxLayout;
    root->addLayout(columns, 1);

    auto *left = new QVBoxLayout;
    columns->addLayout(left);
    depositButton_ = button("Imprimer la liste des dépôts", "SpeedButton1", this);
    chequeButton_ = button("Imprimer la liste des chèques ", "SpeedButton4", this);
    statementButton_ = button("Imprimer les relevés de paie forestière", "SpeedButton2", this);
    pdfButton_ = button("Imprimer les relevés de paie forestière en PDF", "SpeedButton3", this);
    for (QPushButton *b : {depositButton_, chequeButton_, statementButton_, pdfButton_})
        left->addWidget(b);
    orderGroup_ = radioGroup("Ordre de présentation",
                             {"Numéro d'employé", "Nom d'employé", "Transit-Folio"},
                             "RadioGroup1", left, this);
    selectionGroup_ = radioGroup("Sélection", {"Tous les employé", "Choix dans la liste"},
                                 "RadioGroup2", left, this);
    auto *remarkLabel = new QLabel(s("Remarque générale"), this);
    remark_ = new QPlainTextEdit(this);
    remark_->setObjectName(s("Memo1"));
    remarkLabel->setBuddy(remark_);
    left->addWidget(remarkLabel);
    left->addWidget(remark_, 1);

    // The AVANTAGE employees, as the pay database copies them at each opening.
    auto *right = new QVBoxLayout;
    columns->addLayout(right, 1);
    search_ = new QLineEdit(this);
    search_->setObjectName(s("search"));
    search_->setPlaceholderText(s("Rechercher un nom"));
    right->addWidget(search_);
    employees_ = new RecordTableModel(writer_, this);
    employees_->setTable(s("Employ"));
    employees_->setOrderBy(s("EPNOM"));
    employees_->setColumns({{s("EPNUM"), s("No.")}, {s("EPNOM"), s("Nom")},
                            {s("EADR"), s("Adresse")}});
    employees_->setReadOnly(true);
    employees_->setMessageParent(this);
    grid_ = new DataGrid(this);
    grid_->setObjectName(s("wwDBGrid1"));
    grid_->setRecordModel(employees_);
    grid_->setMultiSelect(true);
    grid_->setSearchEdit(search_);
    grid_->setSearchColumn(1);
    right->addWidget(grid_, 1);
    showChoiceList(false);

    addButtonRow(root, this);

    connect(depositButton_, &QPushButton::clicked, this,
            [this] { printList(reports::PayList::Deposits); });
    connect(chequeButton_, &QPushButton::clicked, this,
            [this] { printList(reports::PayList::Cheques); });
    connect(statementButton_, &QPushButton::clicked, this, &TRap_releve::printStatements);
    connect(pdfButton_, &QPushButton::clicked, this, &TRap_releve::printStatementsToPdf);
    connect(selectionGroup_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (id == 1)
            showChoiceList(checked);
    });
}

TRap_releve::~TRap_releve() = default;

void TRap_releve::showChoiceList(bool on)
{
    // Closed, the list shows nobody; opened, every employee by name.
    employees_->setFilter(on ? QString() : s("0 = 1"));
    employees_->select();
    grid_->clearSelection();
    grid_->setEnabled(on);
    search_->setEnabled(on);
    if (on)
        grid_->fitColumns();
}

reports::PresentationOrder TRap_releve::order() const
{
    switch (orderGroup_->checkedId()) {
    case 1:
        return reports::PresentationOrder::Name;
    case 2:
        return reports::PresentationOrder::TransitFolio;
    default:
        return reports::PresentationOrder::Number;
    }
}

reports::EmployeeSelection TRap_releve::takeSelection()
{
    if (selectionGroup_->checkedId() != 1)
        return reports::EmployeeSelection::everyone();
    // Only rows the clerk selected: the grid's current row alone is no choice.
    QStringList numbers;
    if (grid_->selectionModel() && grid_->selectionModel()->hasSelection()) {
        for (const QVariant &key : grid_->selectedKeys(s("EPNUM")))
            numbers << key.toString();
    }
    grid_->clearSelection();
    return reports::EmployeeSelection::only(numbers);
}

void TRap_releve::printList(reports::PayList list)
{
    guarded(this, [&] {
        const reports::StatementSources sources =
            reports::StatementSources::of(data::TDataModule1::instance());
        {
            const WaitCursor wait;
            reports::fillPayList(sources, list, takeSelection());
        }
        auto report = reports::payListReport(sources.db, list, order());
        reports::ReportRunner::print(*report, this);
    });
}

bool TRap_releve::fillStatements()
{
    return guarded(this, [&] {
        const WaitCursor wait;
        reports::fillStatements(reports::StatementSources::of(data::TDataModule1::instance()),
                                takeSelection(),
                                remark_->toPlainText());
    });
}

void TRap_releve::printStatements()
{
    if (!fillStatements())
        return;
    guarded(this, [&] {
        auto report = reports::statementReport(data::TDataModule1::instance().pay(), order());
        reports::ReportRunner::print(*report, this);
    });
}

QStringList TRap_releve::printStatementsToPdf()
{
    QStringList files;
    if (!fillStatements())
        return files;
    guarded(this, [&] {
        const reports::StatementSources sources =
            reports::StatementSources::of(data::TDataModule1::instance());
        if (settings().reportDesignFlag == 1) {
            auto report = reports::statementReport(sources.db, order());
            reports::ReportRunner::design(*report, this);
            return;
        }
        const WaitCursor wait;
        files = reports::writeStatementPdfs(
            sources, order(), [](reports::Report &report, const QString &file) {
                return reports::ReportRunner::printToPdf(report, file);
            });
    });
    if (!files.isEmpty()) {
        showMessage(this, s("%1 relevé(s) écrit(s) dans le dossier « %2 ».")
                              .arg(files.size())
                              .arg(QDir::toNativeSeparators(
                                  QDir(settings().lumbraDataPath).filePath(s("PDF")))));
    }
    return files;
}

}  // namespace lumbra::ui
