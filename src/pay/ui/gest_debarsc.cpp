/*
 * Builds the skidding-without-cutting window. The machine and skidder boxes each hold a pair of
 * employee pickers, an activity drop-down and a rate box. Below them sit a wood group with project
 * and species drop-downs, an empty grid and a navigator, and tabs with inventory and
 * measuring-sheet grids. Only the activity list and the employee lists get rows; the grids are
 * built empty and bound to no table. All four employee pickers share two models filled once at
 * construction, and opening any picker calls narrowEmployees.
 */
#include "pay/ui/gest_debarsc.h"
#include "app/text.h"

#include "pay/ui/employee_lists.h"

#include "data/data_module.h"
#include "reference/activities.h"
#include "widgets/column_spec.h"
#include "widgets/lookup_combo.h"
#include "widgets/messages.h"
#include "widgets/record_navigator.h"
#include "widgets/record_table_model.h"
#include "widgets/screen_frame.h"
#include "widgets/title_strip.h"

#include <QAbstractItemView>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <functional>

namespace lumbra::ui {

namespace {

/// A grid with its column titles and no rows: the window is not bound to a table.
QTableView *emptyGrid(const QStringList &titles, const QString &name, QWidget *parent,
                      bool multiSelect = false)
{
    // The model is parented to the given widget, so it lives as long as that widget; no code here
    // ever appends rows to it.
    auto *model = new QStandardItemModel(0, int(titles.size()), parent);
    model->setHorizontalHeaderLabels(titles);
    auto *view = new QTableView(parent);
    view->setObjectName(name);
    view->setModel(model);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Only the measuring-sheet grid asks for several rows at once; the other grids select a single
    // row.
    view->setSelectionMode(multiSelect ? QAbstractItemView::ExtendedSelection
                                       : QAbstractItemView::SingleSelection);
    view->verticalHeader()->setVisible(false);
    view->horizontalHeader()->setStretchLastSection(true);
    return view;
}

/// A drop-down that tells before it opens.
class NotifyingCombo : public LookupCombo {
public:
    NotifyingCombo(QWidget *parent, std::function<void()> beforeOpen)
        : LookupCombo(parent), beforeOpen_(std::move(beforeOpen)) {}
    void showPopup() override
    {
        // The callback runs before the base class opens the list.
        beforeOpen_();
        LookupCombo::showPopup();
    }

private:
    std::function<void()> beforeOpen_;
};

}  // namespace

TGest_debarsc::TGest_debarsc(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(u("Gestion du débardage sans coupe"));
    // Both models serve the machine and the skidder pickers alike, so one fill covers both sides.
    byName_ = employeeListModel(this);
    byFirstName_ = employeeListModel(this);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 8);
    root->addWidget(titleStrip(u("Gestion du débardage sans coupe"), this));
    auto *body = new QHBoxLayout;
    body->setContentsMargins(8, 4, 8, 0);
    root->addLayout(body, 1);
    auto *left = new QVBoxLayout;
    body->addLayout(left, 3);

    auto *activities = new QStandardItemModel(0, 2, this);
    activities->setHorizontalHeaderLabels({u("Code"), u("Nom")});
    // If the query fails, the activity model keeps its titles and no rows, and the window still
    // opens.
    guarded(this, [&] {
        QSqlQuery q = reference::activitiesQuery().run(data::TDataModule1::instance().pay());
        while (q.next()) {
            activities->appendRow({new QStandardItem(q.value(QStringLiteral("CODE_ACT")).toString()),
                                   new QStandardItem(q.value(QStringLiteral("NOM_ACT")).toString())});
        }
    });

    // The two sides differ only by their group title and by the object names given to their
    // employee, activity and rate widgets.
    const struct {
        const char *group, *employee, *activity, *rate;
    } sides[] = {{"Identification de la machine", "MACHINE", "ACT_M", "TAUX_M"},
                 {"Identification du débardeur", "HOMME", "ACT_H", "TAUX_H"}};
    for (const auto &side : sides) {
        auto *box = new QGroupBox(u(side.group), this);
        auto *grid = new QGridLayout(box);
        addEmployeePickers(grid, 0, u(side.employee));
        grid->addWidget(new QLabel(u("Activité"), box), 1, 0);
        auto *activity = new LookupCombo(box);
        activity->setObjectName(u(side.activity));
        // Column 0, CODE_ACT, is the key that the drop-down stands for.
        activity->setLookupModel(activities, 0);
        grid->addWidget(activity, 1, 1);
        grid->addWidget(new QLabel(u("Taux"), box), 1, 2);
        auto *rate = new QLineEdit(box);
        rate->setObjectName(u(side.rate));
        rate->setMaximumWidth(80);
        rate->setAlignment(Qt::AlignRight);
        // Read and shown as every rate box of the program; a refusal is told in French.
        connect(rate, &QLineEdit::editingFinished, rate, [rate] {
            // The spec is rebuilt on each edit from the box's object name, so TAUX_M and TAUX_H
            // follow one rule: a rate that is never negative.
            const ColumnSpec spec =
                ColumnSpec(rate->objectName(), u("Taux")).rate().notNegative();
            // An empty box is left empty: no parse and no message.
            if (rate->text().trimmed().isEmpty())
                return;
            const QVariant value = spec.parse(rate->text());
            if (!value.isValid()) {
                const QString problem = spec.problem(rate->text());
                // A refused text is cleared before the message, so the box never keeps a value
                // that the spec rejected.
                rate->clear();
                showMessage(rate, problem);
                return;
            }
            // An accepted value is written back in the spec's display form, so every rate box
            // shows the same format.
            rate->setText(spec.display(value));
        });
        grid->addWidget(rate, 1, 3);
        left->addWidget(box);
    }

    auto *wood = new QGroupBox(u("Bois débardé (double click pour volume à débarder)"), this);
    auto *woodLayout = new QVBoxLayout(wood);
    auto *pickers = new QHBoxLayout;
    pickers->addWidget(new QLabel(u("Projet"), wood));
    auto *project = new LookupCombo(wood);
    project->setObjectName(u("PROJET"));
    pickers->addWidget(project, 1);
    pickers->addWidget(new QLabel(u("Essence"), wood));
    auto *species = new LookupCombo(wood);
    species->setObjectName(u("CODEARB"));
    pickers->addWidget(species, 1);
    woodLayout->addLayout(pickers);
    woodLayout->addWidget(emptyGrid({u("Projet"), u("Essence"), u("Volume")}, u("woodGrid"),
                                    wood));
    auto *navigator = new RecordNavigator(wood);
    navigator->setObjectName(u("skiddingNavigator"));
    navigator->setButtons(RecordNavigator::First | RecordNavigator::PriorPage
                          | RecordNavigator::Prior | RecordNavigator::Next
                          | RecordNavigator::NextPage | RecordNavigator::Last
                          | RecordNavigator::Insert | RecordNavigator::Delete
                          | RecordNavigator::Edit | RecordNavigator::Post
                          | RecordNavigator::Cancel);
    navigator->setPageSize(10);
    woodLayout->addWidget(navigator);
    left->addWidget(wood, 1);

    auto *pages = new QTabWidget(this);
    pages->setObjectName(u("pages"));
    // Created without a parent; addTab below reparents it to the tab widget.
    auto *inventory = new QGroupBox(u("Bois en inventaire non débardé"));
    auto *inventoryLayout = new QVBoxLayout(inventory);
    inventoryLayout->addWidget(emptyGrid({u("Essence"), u("Vol.coupé"), u("Vol.débardé")},
                                         u("inventoryGrid"), inventory));
    pages->addTab(inventory, u("Inventaire"));
    auto *sheets = new QGroupBox(u("Feuilles de mesurage non débardées"));
    auto *sheetsLayout = new QVBoxLayout(sheets);
    sheetsLayout->addWidget(emptyGrid({u("No."), u("Date"), u("Vol.net"), u("Équipe")},
                                      u("sheetGrid"), sheets, true));
    auto *skidded = new QPushButton(u("Feuilles de mesurage débardées"), sheets);
    skidded->setObjectName(u("skiddedButton"));
    // With autoDefault off, pressing Enter in the dialog does not press this button.
    skidded->setAutoDefault(false);
    sheetsLayout->addWidget(skidded);
    pages->addTab(sheets, u("Feuilles de mesurage"));
    body->addWidget(pages, 2);

    addButtonRow(root, this);
    loadEmployees();
}

TGest_debarsc::~TGest_debarsc() = default;

QString TGest_debarsc::missingFilterFieldMessage()
{
    return u("Le fichier des employés d'AVANTAGE n'a pas de champ Epex : la liste des "
             "employés ne peut pas être limitée aux machines (Epex > 99999) et reste "
             "complète.");
}

void TGest_debarsc::addEmployeePickers(QGridLayout *grid, int row, const QString &field)
{
    QWidget *parent = grid->parentWidget();
    // Each picker carries its own callback to narrowEmployees, so all four pickers on both sides
    // end in the same one-time message.
    auto *byName = new NotifyingCombo(parent, [this] { narrowEmployees(); });
    byName->setObjectName(field);
    // Both pickers key on column 2, the employee number. A value chosen in one can therefore be
    // set in the other even though their models are sorted differently.
    byName->setLookupModel(byName_, 2, 0);
    auto *byFirstName = new NotifyingCombo(parent, [this] { narrowEmployees(); });
    byFirstName->setObjectName(field + u("_prenom"));
    byFirstName->setLookupModel(byFirstName_, 2, 1);
    // Two pickers on one employee: either choice shows in both.
    connect(byName, &LookupCombo::valueChosen, byFirstName, &LookupCombo::setValue);
    connect(byFirstName, &LookupCombo::valueChosen, byName, &LookupCombo::setValue);
    grid->addWidget(new QLabel(u("Employé"), parent), row, 0);
    grid->addWidget(byName, row, 1);
    grid->addWidget(byFirstName, row, 2, 1, 2);
}

void TGest_debarsc::loadEmployees()
{
    // Fills the two shared models once. A read failure is shown on this window and leaves the
    // models empty.
    fillEmployeeLists(byName_, byFirstName_, this);
}

void TGest_debarsc::narrowEmployees()
{
    // AVANTAGE's employee file has no Epex field: say so once, keep the whole list.
    if (filterExplained_)
        return;
    // The flag is set before the message is shown, so the next drop-down, from either side,
    // returns at once.
    filterExplained_ = true;
    showMessage(this, missingFilterFieldMessage());
}

}  // namespace lumbra::ui
