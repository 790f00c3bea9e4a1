/*
 * Builds the measuring-sheet entry window for one sheet kind (apparent, stems or board feet) and
 * keeps its computed figures in step with the current sheet. InitMesurage must run before use: it
 * takes the kind from a letter, builds the lookups, the sheet model and form, and the frame, then
 * reads the sheets and stands on the last one. Edits from pickers and boxes go through
 * changeSheet, which lets the entry context change a copy of the current record and writes back
 * only the columns that changed. A Return-as-Tab key filter drives typing.
 */
#include "pay/ui/mesurage.h"
#include "app/text.h"

#include "pay/ui/employee_lists.h"

#include "app/formats.h"
#include "data/data_module.h"
#include "pay/board_feet.h"
#include "pay/sheet_operations.h"
#include "pay/sheet_rules.h"
#include "reference/activities.h"
#include "reference/crews.h"
#include "reference/projects.h"
#include "reference/species.h"
#include "widgets/close_guard.h"
#include "widgets/date_edit.h"
#include "widgets/lookup_combo.h"
#include "widgets/record_form.h"
#include "widgets/record_navigator.h"
#include "widgets/record_table_model.h"
#include "widgets/screen_frame.h"
#include "widgets/title_strip.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QAbstractItemView>
#include <QVBoxLayout>

#include <algorithm>

namespace lumbra::ui {

namespace {

/// Whether a value written back would change what the row holds.
bool sameValue(const QVariant &a, const QVariant &b)
{
    // Null and invalid both count as empty: two empty values match, while an empty value and a
    // filled one never do.
    const bool aEmpty = !a.isValid() || a.isNull();
    const bool bEmpty = !b.isValid() || b.isNull();
    if (aEmpty || bEmpty)
        return aEmpty == bEmpty;
    bool aNumber = false;
    bool bNumber = false;
    const double x = a.toDouble(&aNumber);
    const double y = b.toDouble(&bNumber);
    // Values compare as numbers only when neither side is a string. So 2 and 2.0 match, but the
    // text "2.0" against the number 2 falls through to text and differs.
    if (aNumber && bNumber && a.typeId() != QMetaType::QString && b.typeId() != QMetaType::QString)
        return x == y;
    return a.toString() == b.toString();
}

/// A measure of the sheet (length, height, volume, count of stems or logs): shown as
/// every quantity of the program is.
ColumnSpec measure(const QString &field)
{
    return ColumnSpec(field, {}).quantity();
}

QLabel *caption(const QString &text, QWidget *parent)
{
    return new QLabel(text, parent);
}

}  // namespace

std::shared_ptr<pay::RememberedHeading> sheetHeadingMemory()
{
    // One memory for the whole program: every call returns the same pointer, so a heading
    // remembered in one sheet window is offered in the next.
    static const auto memory = std::make_shared<pay::RememberedHeading>();
    return memory;
}

// The writer is given entry_ as its interaction, and entry_ wraps interaction_. After that the
// shared heading memory is attached and a default number prompt is installed.
TMesurage::TMesurage(QWidget *parent)
    : QWidget(parent),
      interaction_(this),
      entry_(interaction_),
      writer_(data::TDataModule1::instance().newWriter(entry_))
{
    setWindowTitle(u("Gestion financière - Saisie des feuilles de mesurage"));
    entry_.shareMemory(sheetHeadingMemory());
    // In the default prompt, Cancel gives nullopt. OK returns the text as typed, even when empty,
    // with the proposal filled in beforehand.
    setNumberPrompt([this](pay::SheetKind, const QString &proposal) -> std::optional<QString> {
        bool ok = false;
        const QString answer = QInputDialog::getText(this, u("No. de feuille"), u("Entrer"),
                                                     QLineEdit::Normal, proposal, &ok);
        if (!ok)
            return std::nullopt;
        return answer;
    });
}

TMesurage::~TMesurage()
{
    // Going away hides the boxes, and a box losing the focus would compute into
    // labels already gone.
    for (QObject *child : findChildren<QObject *>())
        QObject::disconnect(child, nullptr, this, nullptr);
}

void TMesurage::setNumberPrompt(pay::SheetEntryContext::NumberPrompt prompt)
{
    entry_.setNumberPrompt(std::move(prompt));
}

void TMesurage::InitMesurage(const QString &kind)
{
    // An unknown letter falls back to the apparent kind.
    kind_ = pay::sheetKindOfLetter(kind).value_or(pay::SheetKind::Apparent);
    // The entry context is set up on the writer's database before any lookup or model is read.
    entry_.initialise(writer_.database());
    buildLookups();
    sheets_ = new RecordTableModel(writer_, this);
    sheets_->setTable(pay::sheetTable(kind_));
    // rowid order is entry order, which the navigator keeps by appending new sheets.
    sheets_->setOrderBy(u("rowid"));
    sheets_->setMessageParent(this);
    sheets_->setDeleteQuestion(u("Désirez-vous réellement supprimer cette feuille de mesurage ?"));
    // The proposal follows the sheet the clerk stands on.
    entry_.setCurrentSheet([this]() -> std::optional<data::Record> {
        const int row = sheets_->currentRow();
        if (row < 0)
            return std::nullopt;
        return sheets_->record(row);
    });
    form_ = new RecordForm(sheets_, this);
    // A reported sheet is shown read-only; a key typed in it gets the lock's message.
    form_->setRowLocked([this](int row) { return sheets_->value(row, u("REPORT_C")).toBool(); });
    buildFrame();
    loadEmployees();
    sheets_->select();
    // Ready for the next sheet: on the last one entered.
    if (sheets_->rowCount() > 0)
        sheets_->setCurrentRow(sheets_->rowCount() - 1);
    // These refreshes run by hand once here, because the connections below are made afterwards and
    // did not fire for this first row.
    form_->refresh();
    refreshFinder();
    refreshFigures();
    // The figures follow the current row and any edit to it. The finder follows resets, saves and
    // deletions, since these change the list of sheet numbers.
    connect(sheets_, &RecordTableModel::currentRowChanged, this, [this] { refreshFigures(); });
    connect(sheets_, &QAbstractItemModel::dataChanged, this, [this] { refreshFigures(); });
    connect(sheets_, &QAbstractItemModel::modelReset, this, [this] { refreshFinder(); });
    connect(sheets_, &RecordTableModel::rowPosted, this, [this] { refreshFinder(); });
    connect(sheets_, &QAbstractItemModel::rowsRemoved, this, [this] { refreshFinder(); });
    guardEditsOnClose(this, {sheets_});
}

void TMesurage::buildLookups()
{
    // Each lookup is a read-only record model over a reference query, read once here at build
    // time.
    const auto lookup = [this](const data::BoundSql &sql, std::vector<ColumnSpec> columns) {
        auto *model = new RecordTableModel(writer_, this);
        model->setQuery(sql.sql, sql.values);
        model->setColumns(std::move(columns));
        model->setReadOnly(true);
        model->select();
        return model;
    };
    projects_ = lookup(reference::projectsQuery(false),
                       {{u("PROJET"), u("Projet")}, {u("NOMPROJ"), u("Nom")},
                        {u("NO_ACT"), u("No. act.")}, {u("CONTRAT"), u("Contrat")}});
    species_ = lookup(reference::speciesQuery(), {{u("CODEARB"), u("Code")},
                                                  {u("ARBRE"), u("Description")}});
    crews_ = lookup(reference::crewsQuery(), {{u("EQUIPE"), u("Équipe")}});
    activities_ = lookup(reference::activitiesQuery(),
                         {{u("CODE_ACT"), u("Code")}, {u("NOM_ACT"), u("Nom")}});
    // These stay empty until loadEmployees fills them, after the frame is built.
    employeesByName_ = employeeListModel(this);
    employeesByFirstName_ = employeeListModel(this);
}

void TMesurage::loadEmployees()
{
    fillEmployeeLists(employeesByName_, employeesByFirstName_, this);
    // Refreshed after the fill, so pickers that were bound while the models had no rows show the
    // current sheet's values again.
    form_->refresh();
}

void TMesurage::chain(QWidget *widget)
{
    // Widgets are chained in the order they are built. buildFrame turns that order into the tab
    // order, and eventFilter uses it as the Return order.
    tabChain_.push_back(widget);
    widget->installEventFilter(this);
}

QLineEdit *TMesurage::numberBox(QWidget *parent, ColumnSpec spec, bool readOnly)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(spec.field);
    edit->setMaximumWidth(90);
    form_->bindNumber(edit, spec);
    // Read-only boxes take no focus and stay out of the chain, so Tab and Return both skip them.
    if (readOnly) {
        edit->setReadOnly(true);
        edit->setFocusPolicy(Qt::NoFocus);
    } else {
        chain(edit);
    }
    return edit;
}

void TMesurage::buildFrame()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 8);
    // Indexed by the kind's value (apparent, stems, board feet). The same index chooses the page
    // of the stacked widget below.
    const QString titles[] = {u("Solide\\Apparent"), u("À la tige"), u("P.M.P")};
    root->addWidget(titleStrip(u("Saisie des feuilles de mesurage - ")
                                   + titles[static_cast<int>(kind_)],
                               this));

    auto *body = new QHBoxLayout;
    body->setContentsMargins(8, 4, 8, 0);
    root->addLayout(body, 1);

    auto *left = new QVBoxLayout;
    auto *heading = new QGroupBox(u("Information sur la feuille de mesurage"), this);
    buildHeading(heading);
    left->addWidget(heading);
    auto *crew = new QGroupBox(u("Description de l'équipe"), this);
    buildCrew(crew);
    left->addWidget(crew);
    left->addStretch(1);
    navigator_ = addNavigator(left, sheets_, u("sheetNavigator"), this);
    // Sheets stay in the order they were entered: a new one goes after the others.
    navigator_->setInsertAppends(true);
    connect(navigator_, &RecordNavigator::clicked, this, [this](RecordNavigator::Button which) {
        // A new sheet is typed from its first box on.
        if (which == RecordNavigator::Insert && sheets_->state() == RecordTableModel::State::Insert
            && dateBox_)
            dateBox_->setFocus(Qt::OtherFocusReason);
    });
    body->addLayout(left, 3);

    pages_ = new QStackedWidget(this);
    // Only the page for the current kind is built. The other two slots hold empty widgets so that
    // the page indexes still match the kind values.
    pages_->addWidget(kind_ == pay::SheetKind::Apparent ? buildApparentPage() : new QWidget);
    pages_->addWidget(kind_ == pay::SheetKind::Stems ? buildStemPage() : new QWidget);
    pages_->addWidget(kind_ == pay::SheetKind::BoardFeet ? buildBoardFeetPage() : new QWidget);
    pages_->setCurrentIndex(static_cast<int>(kind_));
    auto *page = new QGroupBox(titles[static_cast<int>(kind_)], this);
    page->setObjectName(u("measuresPage"));
    auto *pageLayout = new QVBoxLayout(page);
    auto *scroll = new QScrollArea(page);
    scroll->setWidget(pages_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    pageLayout->addWidget(scroll);
    body->addWidget(page, 4);

    importButton_ = new QPushButton(u("K"), this);
    importButton_->setObjectName(u("importButton"));
    importButton_->setToolTip(u("Importation des feuilles de Kizeo ou d'un classeur Excel"));
    importButton_->setAutoDefault(false);
    connect(importButton_, &QPushButton::clicked, this, &TMesurage::importSheets);
    addButtonRow(root, this, {importButton_}, u("&X"));

    // Done last, once every section has chained its boxes: each widget is placed after the one
    // chained before it.
    for (std::size_t i = 1; i < tabChain_.size(); ++i)
        setTabOrder(tabChain_[i - 1], tabChain_[i]);
}

void TMesurage::buildHeading(QWidget *box)
{
    auto *grid = new QGridLayout(box);
    grid->addWidget(caption(u("No.feuille :"), box), 0, 0);
    auto *number = new QLineEdit(box);
    number->setObjectName(u("NO_FEUILLE"));
    number->setReadOnly(true);
    number->setFocusPolicy(Qt::NoFocus);
    number->setMaximumWidth(140);
    form_->bindLineEdit(number, u("NO_FEUILLE"));
    grid->addWidget(number, 0, 1);
    finder_ = new QComboBox(box);
    finder_->setObjectName(u("sheetFinder"));
    finder_->setToolTip(u("Aller à une feuille"));
    finder_->setMinimumWidth(140);
    // activated fires only on a user's choice, so the setCurrentIndex calls in refreshFinder do
    // not move the sheet.
    connect(finder_, &QComboBox::activated, this, [this](int index) {
        // Each item carries the row id, which is turned back into a row because the list is sorted
        // by number and not by row.
        const qint64 id = finder_->itemData(index).toLongLong();
        sheets_->setCurrentRow(sheets_->rowOfId(id));
    });
    grid->addWidget(finder_, 0, 2);
    auto *reported = new QCheckBox(u("Rep."), box);
    reported->setObjectName(u("REPORT_C"));
    // Set by the report to inventory and pay only.
    reported->setAttribute(Qt::WA_TransparentForMouseEvents);
    reported->setFocusPolicy(Qt::NoFocus);
    form_->bindCheck(reported, u("REPORT_C"));
    grid->addWidget(reported, 0, 3);

    grid->addWidget(caption(u("Date :"), box), 1, 0);
    auto *date = new DateEdit(box);
    date->setObjectName(u("DATE_MESU"));
    form_->bindDate(date, u("DATE_MESU"));
    chain(date);
    // Kept so the focus can go here when Insert starts a new sheet.
    dateBox_ = date;
    grid->addWidget(date, 1, 1);

    grid->addWidget(caption(u("Projet :"), box), 2, 0);
    project_ = new LookupCombo(box);
    project_->setObjectName(u("PROJET"));
    project_->setLookupModel(projects_, 0);
    project_->setMinimumWidth(140);
    form_->bindLookup(project_, u("PROJET"));
    chain(project_);
    grid->addWidget(project_, 2, 1);
    projectName_ = new QLabel(box);
    projectName_->setObjectName(u("projectName"));
    grid->addWidget(projectName_, 2, 2, 1, 2);
    project_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(project_, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu menu(this);
        // Three fixed agencies appear in the menu, and each entry runs showAgency with its number.
        for (int agency = 1; agency <= 3; ++agency) {
            menu.addAction(u("Agence %1").arg(agency), this,
                           [this, agency] { showAgency(agency); });
        }
        menu.exec(project_->mapToGlobal(at));
    });

    grid->addWidget(caption(u("Essence:"), box), 3, 0);
    auto *species = new LookupCombo(box);
    species->setObjectName(u("CODEARB"));
    species->setLookupModel(species_, 0);
    form_->bindLookup(species, u("CODEARB"));
    connect(species, &LookupCombo::valueChosen, this, [this](const QVariant &value) {
        // changeSheet gives the context a copy of the current sheet, and only the columns the
        // species choice changed are written back.
        changeSheet([&](data::Record &sheet) {
            entry_.chooseSpecies(writer_.database(), sheet, value.toString());
        });
    });
    chain(species);
    grid->addWidget(species, 3, 1);
    grid->setColumnStretch(3, 1);
}

void TMesurage::buildCrew(QWidget *box)
{
    auto *grid = new QGridLayout(box);
    grid->addWidget(caption(u("Équipe"), box), 0, 0);
    auto *crew = new LookupCombo(box);
    crew->setObjectName(u("EQUIPE"));
    crew->setLookupModel(crews_, 0);
    form_->bindLookup(crew, u("EQUIPE"));
    // A crew choice goes through changeSheet in the same way as the species choice.
    connect(crew, &LookupCombo::valueChosen, this, [this](const QVariant &value) {
        changeSheet([&](data::Record &sheet) {
            entry_.chooseCrew(writer_.database(), sheet, value.toString());
        });
    });
    chain(crew);
    grid->addWidget(crew, 0, 1);

    const QStringList headings = {u("Employé (nom)"), u("Employé (prénom)"), u("Activité"),
                                  u("Taux\\part"), u("Montant $")};
    for (int c = 0; c < headings.size(); ++c)
        grid->addWidget(caption(headings.at(c), box), 1, c + 1);
    for (int role = 0; role < pay::kRoleCount; ++role) {
        const pay::SheetRole &r = pay::sheetRoles()[role];
        // Rows 0 and 1 hold the crew and the headings, so role r sits on grid row r + 2.
        const int line = role + 2;
        grid->addWidget(caption(r.caption, box), line, 0);

        auto *byName = new LookupCombo(box);
        byName->setObjectName(r.employee);
        // Both pickers of a role are bound to the same employee column, so a choice in either one
        // is written there and shows in both.
        byName->setLookupModel(employeesByName_, 2, 0);
        byName->setMinimumWidth(130);
        form_->bindLookup(byName, r.employee);
        chain(byName);
        grid->addWidget(byName, line, 1);
        // The same employee by first name: for the mouse; the keyboard goes by name.
        auto *byFirstName = new LookupCombo(box);
        byFirstName->setObjectName(r.employee + u("_prenom"));
        byFirstName->setLookupModel(employeesByFirstName_, 2, 1);
        byFirstName->setFocusPolicy(Qt::ClickFocus);
        form_->bindLookup(byFirstName, r.employee);
        grid->addWidget(byFirstName, line, 2);

        auto *activity = new LookupCombo(box);
        activity->setObjectName(r.activity);
        activity->setLookupModel(activities_, 0);
        form_->bindLookup(activity, r.activity);
        connect(activity, &LookupCombo::valueChosen, this, [this, role] {
            // Only an apparent sheet prices its role at once; the others at the crew or
            // species choice and on saving.
            if (kind_ == pay::SheetKind::Apparent) {
                changeSheet([&](data::Record &sheet) {
                    entry_.ExecuteDb25(writer_.database(), sheet, true, role);
                });
            }
        });
        chain(activity);
        grid->addWidget(activity, line, 3);

        QLineEdit *rate = numberBox(box, ColumnSpec(r.rate, {}).rate());
        // On an apparent sheet, leaving a rate box recomputes the sheet; the other kinds get no
        // such connection.
        if (kind_ == pay::SheetKind::Apparent) {
            connect(rate, &QLineEdit::editingFinished, this, [this] {
                changeSheet([&](data::Record &sheet) {
                    entry_.ExecuteDb25(writer_.database(), sheet, false, 0);
                });
            });
        }
        grid->addWidget(rate, line, 4);
        // The amount is computed, so its box is read-only and out of the chain.
        grid->addWidget(numberBox(box, ColumnSpec(r.amount, {}).money(), true), line, 5);
    }
    grid->setColumnStretch(1, 1);
}

QWidget *TMesurage::buildApparentPage()
{
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);
    // Shared by the length box and every pile measure: leaving any of them recomputes the whole
    // apparent sheet.
    const auto recompute = [this] {
        changeSheet([&](data::Record &sheet) {
            entry_.ExecuteDb25(writer_.database(), sheet, false, 0);
        });
    };
    grid->addWidget(caption(u("Long. des billes"), page), 0, 0, 1, 2);
    QLineEdit *length = numberBox(page, measure(u("LONGEUR")));
    connect(length, &QLineEdit::editingFinished, this, recompute);
    grid->addWidget(length, 0, 2);
    const QStringList headings = {u("Pile"), u("Longueur"), u("Hauteur\\Vol."), u("Réduction"),
                                  u("Vol.avant réd."), u("Vol.après réd.")};
    for (int c = 0; c < headings.size(); ++c)
        grid->addWidget(caption(headings.at(c), page), 1, c + 1);
    // Pile n sits on grid row n + 1, below the length row and the headings. Its columns run label,
    // LONG, HAUT and RED, then the two volume labels; for pile 3 the boxes are bound to LONG3,
    // HAUT3 and RED3.
    for (int n = 1; n <= pay::kPileCount; ++n) {
        const QString k = QString::number(n);
        grid->addWidget(caption(k, page), n + 1, 0);
        auto *label = new QLineEdit(page);
        label->setObjectName(u("PILE") + k);
        label->setMaximumWidth(110);
        form_->bindLineEdit(label, u("PILE") + k);
        chain(label);
        grid->addWidget(label, n + 1, 1);
        int column = 2;
        for (const char *prefix : {"LONG", "HAUT", "RED"}) {
            QLineEdit *box = numberBox(page, measure(QString::fromLatin1(prefix) + k));
            connect(box, &QLineEdit::editingFinished, this, recompute);
            grid->addWidget(box, n + 1, column++);
        }
        auto *before = new QLabel(page);
        auto *after = new QLabel(page);
        before->setObjectName(u("avant") + k);
        after->setObjectName(u("apres") + k);
        before->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        after->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(before, n + 1, column++);
        grid->addWidget(after, n + 1, column);
        // Kept in pile order, so refreshFigures can pass index + 1 as the pile number.
        pileVolumes_.emplace_back(before, after);
    }
    // The totals start on the row after the last pile, which sits on grid row kPileCount + 1.
    const int last = pay::kPileCount + 2;
    const char *totals[][2] = {{"Vol.tot.brut", "TOTAL_BRUT"}, {"Vol.tot.réd.", "TOTAL_RED"},
                               {"Vol.tot.net", "TOTAL_NET"}};
    for (int t = 0; t < 3; ++t) {
        grid->addWidget(caption(u(totals[t][0]), page), last + t, 4, 1, 2);
        // The totals are computed fields: read-only and out of the chain.
        grid->addWidget(numberBox(page, measure(u(totals[t][1])), true), last + t, 6);
    }
    grid->setRowStretch(last + 3, 1);
    return page;
}

QWidget *TMesurage::buildStemPage()
{
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);
    // Stem totals are computed from the sheet alone, so leaving any stem box applies them again
    // without the database.
    const auto totals = [this] { changeSheet([](data::Record &sheet) {
        pay::applyStemTotals(sheet);
    }); };
    constexpr int perColumn = 11;
    int index = 0;
    // Eleven classes fill each block of three grid columns (caption, Tiges, Réd.). The twelfth
    // class, index 11, starts the second block at row 1, column 3, and brings its own headings.
    for (int d = pay::kFirstStemClass; d <= pay::kLastStemClass; d += 2, ++index) {
        const int row = index % perColumn + 1;
        const int column = index / perColumn * 3;
        if (row == 1) {
            grid->addWidget(caption(u("Tiges"), page), 0, column + 1);
            grid->addWidget(caption(u("Réd."), page), 0, column + 2);
        }
        grid->addWidget(caption(u("%1 cm").arg(d), page), row, column);
        for (const char *prefix : {"TIGE", "RED"}) {
            const QString field = QString::fromLatin1(prefix) + QString::number(d);
            QLineEdit *box = numberBox(page, measure(field));
            // Only whole counts from 0 to 999999 are accepted.
            box->setValidator(new QIntValidator(0, 999999, box));
            box->setMaximumWidth(60);
            connect(box, &QLineEdit::editingFinished, this, totals);
            // TIGE boxes go in the block's second column and RED boxes in its third.
            grid->addWidget(box, row, column + (prefix[0] == 'T' ? 1 : 2));
        }
    }
    const char *labels[][2] = {{"Nb.tiges total brute", "TOTAL_BRUT"},
                               {"Nb.tiges total réd.", "TOTAL_RED"},
                               {"Nb.tiges total net.", "TOTAL_NET"}};
    for (int t = 0; t < 3; ++t) {
        // The totals sit below the blocks: block rows run 1 to 11, so the totals start at row 13.
        grid->addWidget(caption(u(labels[t][0]), page), perColumn + 2 + t, 0, 1, 3);
        grid->addWidget(numberBox(page, measure(u(labels[t][1])), true), perColumn + 2 + t, 3,
                        1, 2);
    }
    grid->setRowStretch(perColumn + 5, 1);
    return page;
}

QWidget *TMesurage::buildBoardFeetPage()
{
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);
    // Columns: the diameters 5 to 17 inches; 5 inches lives in the suffix 18.
    std::vector<int> suffixes = {18};
    for (int suffix = 6; suffix <= 17; ++suffix)
        suffixes.push_back(suffix);
    // Column c + 1 holds suffix c of the list, in the order 18, 6, 7 and on to 17; each heading
    // shows diameterOfSuffix of that suffix.
    for (std::size_t c = 0; c < suffixes.size(); ++c)
        grid->addWidget(caption(QString::number(pay::diameterOfSuffix(suffixes[c])), page), 0,
                        int(c) + 1, Qt::AlignCenter);
    int row = 1;
    // One grid row per length in pay::kLogLengths, below the diameter headings on row 0.
    for (int length : pay::kLogLengths) {
        grid->addWidget(caption(u("%1 pieds").arg(length), page), row, 0);
        for (std::size_t c = 0; c < suffixes.size(); ++c) {
            // logColumn gives each box's field. No slot recomputes when a box is left; the shown
            // total is redrawn by refreshFigures, which runs on the model's dataChanged.
            QLineEdit *box = numberBox(page, measure(pay::logColumn(length, suffixes[c])));
            box->setValidator(new QIntValidator(0, 999999, box));
            box->setMaximumWidth(48);
            grid->addWidget(box, row, int(c) + 1);
        }
        ++row;
    }
    grid->addWidget(caption(u("P.M.P Total :"), page), row, 0, 1, 3);
    boardFeetTotal_ = new QLabel(page);
    boardFeetTotal_->setObjectName(u("boardFeetTotal"));
    grid->addWidget(boardFeetTotal_, row, 3, 1, 3);

    auto *table = new QGroupBox(u("Table"), page);
    auto *tableLayout = new QHBoxLayout(table);
    logRule_ = new QButtonGroup(this);
    auto *roy = new QRadioButton(u("Roy"), table);
    roy->setObjectName(u("roy"));
    auto *international = new QRadioButton(u("Internationnale"), table);
    international->setObjectName(u("international"));
    logRule_->addButton(roy, 0);
    logRule_->addButton(international, 1);
    // Roy is checked at build time, but setLogRule is called only on a click, so the entry
    // context's own rule stands until then.
    roy->setChecked(true);
    tableLayout->addWidget(roy);
    tableLayout->addWidget(international);
    connect(logRule_, &QButtonGroup::idClicked, this, [this](int id) {
        entry_.setLogRule(id == 0 ? pay::LogRule::Roy : pay::LogRule::International);
        // Redrawn at once, so the label shows the total under the newly chosen table.
        refreshFigures();
    });
    grid->addWidget(table, row + 1, 0, 1, 6);
    grid->setRowStretch(row + 2, 1);
    grid->setColumnStretch(int(suffixes.size()) + 1, 1);
    return page;
}

void TMesurage::refreshFinder()
{
    if (!finder_ || !sheets_)
        return;
    std::vector<std::pair<QString, qint64>> items;
    for (int row = 0; row < sheets_->rowCount(); ++row) {
        // Rows with a zero id get no item in the finder.
        if (sheets_->rowId(row) != 0)
            items.emplace_back(sheets_->value(row, u("NO_FEUILLE")).toString(),
                               sheets_->rowId(row));
    }
    // Sorted by number as text with case ignored, so "10" comes before "9".
    std::sort(items.begin(), items.end(), [](const auto &a, const auto &b) {
        return a.first.compare(b.first, Qt::CaseInsensitive) < 0;
    });
    finder_->clear();
    for (const auto &[number, id] : items)
        finder_->addItem(number, id);
    // findData gives -1 when the current row has no item, which leaves the finder with nothing
    // selected.
    finder_->setCurrentIndex(finder_->findData(sheets_->rowId(sheets_->currentRow())));
}

void TMesurage::refreshFigures()
{
    // With no current row, every figure is cleared instead of being computed from an empty record.
    const int row = sheets_ ? sheets_->currentRow() : -1;
    const data::Record sheet = row >= 0 ? sheets_->record(row) : data::Record();
    if (projectName_)
        projectName_->setText(row >= 0 ? project_->chosenValue(1).toString() : QString());
    for (std::size_t n = 0; n < pileVolumes_.size(); ++n) {
        const pay::PileVolume v =
            row >= 0 ? pay::pileVolume(sheet, int(n) + 1, entry_.divisor()) : pay::PileVolume{};
        pileVolumes_[n].first->setText(row >= 0 ? fmt::quantity(v.before) : QString());
        pileVolumes_[n].second->setText(row >= 0 ? fmt::quantity(v.after) : QString());
    }
    if (boardFeetTotal_) {
        // What the save will store, with the table chosen now.
        boardFeetTotal_->setText(
            row >= 0 ? fmt::quantity(pay::boardFeetTotal(sheet, entry_.logRule())) : QString());
    }
    if (finder_ && sheets_)
        finder_->setCurrentIndex(finder_->findData(sheets_->rowId(row)));
}

void TMesurage::changeSheet(const std::function<void(data::Record &)> &change)
{
    const int row = sheets_->currentRow();
    // With no current row, nothing changes and the figures are not refreshed.
    if (row < 0)
        return;
    data::Record sheet = sheets_->record(row);
    // The context works on a copy, so if it fails the model is left untouched.
    if (!guarded(this, [&] { change(sheet); }))
        return;
    for (const QString &column : sheet.columns()) {
        // Unchanged columns are skipped, so a record that comes back equal does not put the sheet
        // in edit. The first refused write ends the loop and drops the remaining changes, though
        // the figures are still refreshed.
        if (sameValue(sheets_->value(row, column), sheet.value(column)))
            continue;
        // The first change puts the sheet in edit: a reported one is refused there.
        if (!sheets_->setValue(row, column, sheet.value(column)))
            break;
    }
    refreshFigures();
}

void TMesurage::showAgency(int agency)
{
    QString prefix;
    // A failed agency search opens no list at all.
    if (!guarded(this, [&] { prefix = pay::agencySearch(writer_.database(), agency); }))
        return;
    // An empty prefix, or one that matches no project, just opens the list where it stands.
    const int row = prefix.isEmpty() ? -1 : projects_->findPrefix(0, prefix);
    project_->showPopup();
    if (row >= 0) {
        // Set after the list opens, so the highlighted project is the one scrolled into view.
        project_->view()->setCurrentIndex(projects_->index(row, 0));
        project_->view()->scrollTo(projects_->index(row, 0));
    }
}

void TMesurage::importSheets()
{
    // Only apparent sheets refuse while a sheet is in edit or insertion; the other kinds go
    // straight to the notice.
    if (kind_ == pay::SheetKind::Apparent && sheets_->state() != RecordTableModel::State::Browse) {
        showMessage(this, u("Vous ne devez pas être en édition/insertion."));
        return;
    }
    // The Kizeo download and the workbook import come with the import of field data.
    showMessage(this, u("L'importation des feuilles de mesurage de Kizeo ou d'un classeur "
                        "Excel n'est pas encore offerte dans cette version."));
}

bool TMesurage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        auto *combo = qobject_cast<QComboBox *>(watched);
        // This applies to plain Return or Enter only, and not while a combo's list is open, where
        // Return picks the item.
        if (enter && key->modifiers() == Qt::NoModifier && !(combo && combo->view()->isVisible())) {
            // Return moves on as Tab does: a sheet is typed from the keyboard alone.
            const auto at = std::find(tabChain_.begin(), tabChain_.end(), watched);
            // Only chained widgets move on. The key never reaches the box, so the box's
            // editingFinished is emitted here before the focus moves.
            if (at != tabChain_.end()) {
                // A read-only box (a reported sheet's) has nothing to give.
                if (auto *edit = qobject_cast<QLineEdit *>(watched); edit && !edit->isReadOnly())
                    emit edit->editingFinished();
                for (auto next = at + 1; next != tabChain_.end(); ++next) {
                    // Disabled and hidden widgets are skipped. Past the last chained widget, the
                    // key falls through to the default handling.
                    if ((*next)->isEnabled() && (*next)->isVisibleTo(this)) {
                        (*next)->setFocus(Qt::TabFocusReason);
                        return true;
                    }
                }
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace lumbra::ui
