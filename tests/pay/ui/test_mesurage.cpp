// The measurement-sheet screen driven through its widgets on a copy of the demo, and
// the figures it stores checked against the rules and the command line.

#include "pay/demo_copy.h"

#include "app/money.h"
#include "app/ui/main_menu.h"
#include "app/ui/menu_princ.h"
#include "app/ui/screen_opening.h"
#include "data/data_module.h"
#include "pay/sheet_rules.h"
#include "pay/ui/gest_debarsc.h"
#include "pay/ui/mesurage.h"
#include "reference/avantage_files_lookups.h"
#include "reference/fake_avantage_lookups.h"
#include "widgets/lookup_combo.h"
#include "widgets/messages.h"
#include "widgets/record_navigator.h"
#include "widgets/record_table_model.h"
#include "wiring/registration.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace lumbra::testing {
namespace {

using ui::RecordNavigator;

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

class MesurageScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(demo_.ok());
        demo_.install();
        wiring::assembleProgram();
        data::TDataModule1::instance().create();
        lookups_ = std::make_shared<reference::FakeAvantageLookups>();
        lookups_->employeeList = {{u("1001"), u("Tremblay"), u("Jean"), {}},
                                  {u("1002"), u("Gagnon"), u("Marc"), {}},
                                  {u("1005"), u("Bouchard"), u("Éric"), {}}};
        reference::setAvantageLookups(lookups_);
        // Questions (the deletion's) are answered Yes.
        ui::setMessageHook([this](ui::MessageKind kind, const QString &text) {
            messages_ << text;
            return kind == ui::MessageKind::Question;
        });
    }
    void TearDown() override
    {
        screen_.reset();
        ui::setMessageHook({});
        reference::setAvantageLookups(nullptr);
        data::TDataModule1::instance().close();
    }

    ui::TMesurage &open(const char *kind)
    {
        screen_ = std::make_unique<ui::TMesurage>();
        screen_->InitMesurage(u(kind));
        screen_->setNumberPrompt([this](pay::SheetKind, const QString &proposal) {
            proposals_ << proposal;
            return answer_;
        });
        screen_->show();
        screen_->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(screen_.get()));
        return *screen_;
    }

    template <class W>
    W *child(const QString &name)
    {
        W *w = screen_->findChild<W *>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }

    /// Types text into a box and leaves it with Return, as a clerk does.
    void type(const QString &box, const QString &text)
    {
        QLineEdit *edit = child<QLineEdit>(box);
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    /// Chooses the row of key in a drop-down, as picking it from the list does.
    void choose(const QString &box, const QString &key)
    {
        auto *combo = child<ui::LookupCombo>(box);
        const int row = combo->rowOfKey(key);
        ASSERT_GE(row, 0) << key.toStdString();
        combo->setCurrentIndex(row);
        emit combo->activated(row);
    }

    void press(RecordNavigator::Button button) { screen_->navigator()->trigger(button); }

    /// A key pressed wherever the focus is, as a clerk presses it.
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, k, modifiers);
    }
    QString currentNumber()
    {
        return screen_->sheets()->value(screen_->sheets()->currentRow(), u("NO_FEUILLE")).toString();
    }

    /// The stored sheet of table numbered number.
    QSqlRecord stored(const QString &table, const QString &number)
    {
        QSqlQuery q(data::TDataModule1::instance().pay());
        q.prepare(u("SELECT * FROM %1 WHERE NO_FEUILLE = ?").arg(table));
        q.addBindValue(number);
        if (!q.exec() || !q.next())
            return {};
        return q.record();
    }
    int count(const QString &table)
    {
        QSqlQuery q(data::TDataModule1::instance().pay());
        q.exec(u("SELECT count(*) FROM %1").arg(table));
        return q.next() ? q.value(0).toInt() : -1;
    }

    /// The figures lumbra-admin sheet-recompute prints for a sheet, by name.
    QMap<QString, QString> commandLine(const QStringList &args)
    {
        QProcess p;
        p.start(QString::fromUtf8(LUMBRA_ADMIN_PROGRAM),
                QStringList{u("--config"), demo_.config(), u("sheet-recompute")} + args);
        p.waitForFinished(60000);
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        QMap<QString, QString> map;
        for (const QString &line :
             QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts))
            map.insert(line.section(u'=', 0, 0), line.section(u'=', 1));
        return map;
    }

    /// Every total, rate and amount of the stored sheet equals what the command
    /// line prints for it.
    void expectSameAsCommandLine(const QString &table, const QString &number,
                                 const QStringList &extra = {})
    {
        const QSqlRecord before = stored(table, number);
        const auto kind = pay::sheetKindOfTable(table);
        const QMap<QString, QString> printed =
            commandLine(QStringList{pay::sheetLetter(*kind), number} + extra);
        ASSERT_EQ(printed.size(), 15);
        for (auto it = printed.cbegin(); it != printed.cend(); ++it) {
            SCOPED_TRACE(it.key().toStdString());
            EXPECT_EQ(it.value().toDouble(), before.value(it.key()).toDouble());
        }
    }

    DemoCopy demo_;
    std::shared_ptr<reference::FakeAvantageLookups> lookups_;
    std::unique_ptr<ui::TMesurage> screen_;
    QStringList messages_;
    QStringList proposals_;
    std::optional<QString> answer_;
};

TEST_F(MesurageScreen, ApparentSheetTypedFromTheKeyboard)
{
    open("A");
    EXPECT_EQ(screen_->windowTitle(), u("Gestion financière - Saisie des feuilles de mesurage"));
    answer_ = u("A-200");
    press(RecordNavigator::Insert);
    // The proposal follows the last sheet entered.
    EXPECT_EQ(proposals_, QStringList{u("A-104")});
    EXPECT_EQ(child<QLineEdit>(u("NO_FEUILLE"))->text(), u("A-200"));
    choose(u("CODEARB"), u("SAB"));
    choose(u("EQUIPE"), u("EQ02"));
    type(u("LONGEUR"), u("2.44"));
    type(u("LONG1"), u("6"));
    type(u("HAUT1"), u("1.8"));
    type(u("RED1"), u("0.5"));
    type(u("LONG2"), u("4.5"));
    type(u("HAUT2"), u("1.6"));
    // Return moved on from the last box typed.
    EXPECT_TRUE(child<QLineEdit>(u("RED2"))->hasFocus());
    EXPECT_EQ(child<QLabel>(u("avant1"))->text(), u("26.352"));
    press(RecordNavigator::Post);
    EXPECT_EQ(messages_, QStringList());

    const QSqlRecord sheet = stored(u("Mesuapp"), u("A-200"));
    ASSERT_FALSE(sheet.isEmpty());
    const double gross = 1.8 * (2.44 * 6.0) + 1.6 * (2.44 * 4.5);
    EXPECT_EQ(sheet.value(u("TOTAL_BRUT")).toDouble(), gross);
    EXPECT_EQ(sheet.value(u("TOTAL_NET")).toDouble(), gross - 0.5);
    EXPECT_EQ(sheet.value(u("PRIX_BUC1")).toDouble(), 12.5 * 0.5);
    EXPECT_EQ(sheet.value(u("MONT_C_1")).toDouble(),
              money::twoDecimalRoundTrip((gross - 0.5) * 6.25));
    EXPECT_EQ(sheet.value(u("BUCHERON3")).toString(), u("0000"));
    EXPECT_EQ(sheet.value(u("PROJET")).toString(), u("01-2026-001"));  // carried over
    expectSameAsCommandLine(u("Mesuapp"), u("A-200"), {u("--rates")});
}

// Regression: Insert and Ctrl+S did nothing on the sheet screens, Esc closed the screen
// and saved silently, and a new sheet went before the current one ("Suivant" then
// jumped to an older sheet).
TEST_F(MesurageScreen, SheetsCreatedAndSavedByKeyboardKeepTheirOrder)
{
    open("A");
    const QString newest = currentNumber();
    const int before = count(u("Mesuapp"));
    child<QComboBox>(u("sheetFinder"))->setFocus();
    answer_ = u("A-200");
    key(Qt::Key_Insert);
    ASSERT_EQ(proposals_.size(), 1);
    EXPECT_EQ(screen_->sheets()->currentRow(), screen_->sheets()->rowCount() - 1);
    // The new sheet is typed from its first box.
    EXPECT_TRUE(child<QWidget>(u("DATE_MESU"))->hasFocus());
    choose(u("CODEARB"), u("SAB"));
    choose(u("EQUIPE"), u("EQ02"));
    type(u("LONG1"), u("6"));
    type(u("HAUT1"), u("1.8"));
    type(u("LONG2"), u("4.5"));
    // Ctrl+S takes the box still being typed in, computed as leaving it would.
    QLineEdit *height2 = child<QLineEdit>(u("HAUT2"));
    height2->setFocus();
    QTest::keyClicks(height2, u("1.6"));
    key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(messages_, QStringList());
    EXPECT_EQ(screen_->sheets()->state(), ui::RecordTableModel::State::Browse);
    const QSqlRecord sheet = stored(u("Mesuapp"), u("A-200"));
    ASSERT_FALSE(sheet.isEmpty());
    EXPECT_EQ(sheet.value(u("HAUT2")).toDouble(), 1.6);
    EXPECT_EQ(sheet.value(u("TOTAL_BRUT")).toDouble(), 1.8 * (1.0 * 6.0) + 1.6 * (1.0 * 4.5));
    EXPECT_EQ(count(u("Mesuapp")), before + 1);

    // Sheets keep the order they were entered in.
    EXPECT_FALSE(screen_->navigator()->button(RecordNavigator::Next)->isEnabled());
    press(RecordNavigator::Prior);
    EXPECT_EQ(currentNumber(), newest);
    press(RecordNavigator::Next);
    EXPECT_EQ(currentNumber(), u("A-200"));

    // Esc on a new sheet with a value typed asks, then drops the sheet; the screen
    // stays open until Esc finds nothing in edit.
    answer_ = u("A-201");
    key(Qt::Key_Insert);
    QLineEdit *length = child<QLineEdit>(u("LONGEUR"));
    length->setFocus();
    QTest::keyClicks(length, u("3"));
    messages_.clear();
    key(Qt::Key_Escape);
    EXPECT_EQ(messages_, QStringList{ui::dropEditQuestion()});
    EXPECT_EQ(screen_->sheets()->rowCount(), before + 1);
    EXPECT_EQ(currentNumber(), u("A-200"));
    EXPECT_TRUE(screen_->isVisible());
    key(Qt::Key_Escape);
    EXPECT_FALSE(screen_->isVisible());
    EXPECT_EQ(count(u("Mesuapp")), before + 1);
    EXPECT_TRUE(stored(u("Mesuapp"), u("A-201")).isEmpty());
}

TEST_F(MesurageScreen, StemAndBoardFeetSheetsArePricedOnSaving)
{
    open("T");
    answer_ = u("T-300");
    press(RecordNavigator::Insert);
    choose(u("CODEARB"), u("ERS"));
    choose(u("EQUIPE"), u("EQ04"));
    type(u("TIGE20"), u("10"));
    type(u("RED20"), u("2"));
    type(u("TIGE30"), u("1"));
    type(u("RED30"), u("2"));  // more reduced than counted: lowers the pay
    EXPECT_EQ(child<QLineEdit>(u("TOTAL_NET"))->text(), u("7"));
    press(RecordNavigator::Post);
    EXPECT_EQ(messages_, QStringList());
    const QSqlRecord stems = stored(u("Mesutig"), u("T-300"));
    ASSERT_FALSE(stems.isEmpty());
    EXPECT_EQ(stems.value(u("TOTAL_BRUT")).toDouble(), 11.0);
    EXPECT_NE(stems.value(u("MONT_C_4")).toDouble(), 0.0);  // the fourth cutter is paid
    expectSameAsCommandLine(u("Mesutig"), u("T-300"));

    open("P");
    answer_ = u("P-400");
    press(RecordNavigator::Insert);
    choose(u("CODEARB"), u("PIG"));
    choose(u("EQUIPE"), u("EQ04"));
    type(u("TIGE_8_18"), u("3"));
    type(u("TIGE_16_17"), u("1"));
    child<QRadioButton>(u("international"))->click();
    EXPECT_EQ(child<QLabel>(u("boardFeetTotal"))->text(), u("0.22"));  // 3 × 5 + 205
    press(RecordNavigator::Post);
    const QSqlRecord logs = stored(u("Mesupmp"), u("P-400"));
    ASSERT_FALSE(logs.isEmpty());
    EXPECT_EQ(logs.value(u("TOTAL_NET")).toDouble(), 3 * (5 / 1000.0) + 0.205);
    const double rate = logs.value(u("PRIX_DEBH")).toDouble();
    EXPECT_GT(rate, 0.0);
    EXPECT_EQ(logs.value(u("MONT_D_H")).toDouble(),
              3 * (5 / 1000.0) * rate + 1 * (205 / 1000.0) * rate);
    expectSameAsCommandLine(u("Mesupmp"), u("P-400"), {u("--rule"), u("I")});
}

TEST_F(MesurageScreen, ReportedSheetsAreLockedAndNumbersUnique)
{
    open("A");
    ui::RecordTableModel *sheets = screen_->sheets();
    int reported = -1;
    for (int row = 0; row < sheets->rowCount(); ++row) {
        if (sheets->value(row, u("REPORT_C")).toBool())
            reported = row;
    }
    ASSERT_GE(reported, 0);
    sheets->setCurrentRow(reported);
    const QString number = sheets->value(reported, u("NO_FEUILLE")).toString();
    const double height = stored(u("Mesuapp"), number).value(u("HAUT1")).toDouble();
    // Regression: the boxes looked editable and one key gave the refusal twice.
    EXPECT_TRUE(child<QLineEdit>(u("HAUT1"))->isReadOnly());
    EXPECT_FALSE(child<ui::LookupCombo>(u("EQUIPE"))->isEnabled());
    type(u("HAUT1"), u("9"));
    EXPECT_EQ(messages_, QStringList{u("Impossible de modifier, feuille reportée !!")});
    EXPECT_EQ(stored(u("Mesuapp"), number).value(u("HAUT1")).toDouble(), height);
    messages_.clear();
    press(RecordNavigator::Delete);
    EXPECT_TRUE(messages_.contains(u("Impossible de détruire, feuille reportée !!")))
        << messages_.join(u(" | ")).toStdString();

    const int before = count(u("Mesuapp"));
    messages_.clear();
    answer_ = u("a-102");
    press(RecordNavigator::Insert);
    EXPECT_EQ(messages_, QStringList{u("No de feuille existante !!!!")});
    // Cancelling the question refuses the insertion without a word.
    messages_.clear();
    answer_.reset();
    press(RecordNavigator::Insert);
    EXPECT_EQ(messages_, QStringList());
    EXPECT_EQ(count(u("Mesuapp")), before);
    EXPECT_EQ(sheets->rowCount(), before);

    // The import is announced, not run.
    screen_->importSheets();
    EXPECT_EQ(messages_.size(), 1);
}

TEST_F(MesurageScreen, SkiddingFrameKeepsTheWholeEmployeeList)
{
    ui::TGest_debarsc frame;
    EXPECT_EQ(frame.windowTitle(), u("Gestion du débardage sans coupe"));
    auto *machine = frame.findChild<ui::LookupCombo *>(u("MACHINE"));
    ASSERT_NE(machine, nullptr);
    machine->showPopup();
    machine->hidePopup();
    frame.findChild<ui::LookupCombo *>(u("HOMME"))->showPopup();
    EXPECT_EQ(messages_, QStringList{ui::TGest_debarsc::missingFilterFieldMessage()});
    EXPECT_EQ(machine->count(), lookups_->employeeList.size());
}

// Regression: the sheet screens showed numbers their own way ("1250", "26.352000",
// "6250.00", rates with every decimal) beside the program's "1 250" and "6 250.00 $".
TEST_F(MesurageScreen, MeasuresRatesAndAmountsShowAsOnEveryScreen)
{
    open("A");
    answer_ = u("A-200");
    press(RecordNavigator::Insert);
    choose(u("CODEARB"), u("SAB"));
    choose(u("EQUIPE"), u("EQ02"));
    type(u("LONGEUR"), u("2"));
    type(u("LONG1"), u("1250"));
    type(u("HAUT1"), u("0.4"));
    type(u("RED1"), u("0.125"));
    const struct {
        const char *box, *shown;
    } boxes[] = {
        {"LONG1", "1 250"},        // a quantity: grouped, no trailing zeros
        {"RED1", "0.125"},
        {"TOTAL_BRUT", "1 000"},
        {"TOTAL_NET", "999.875"},
        {"PRIX_BUC1", "6.25"},     // a rate: at least 2 decimals (12.50 × 0.5)
        {"MONT_C_1", "6 249.22 $"},  // money: 999.875 × 6.25, to the cent
    };
    for (const auto &b : boxes)
        EXPECT_EQ(child<QLineEdit>(u(b.box))->text(), u(b.shown)) << b.box;
    EXPECT_EQ(child<QLabel>(u("avant1"))->text(), u("1 000"));
    // In the box, the value to type over.
    QLineEdit *count = child<QLineEdit>(u("LONG1"));
    count->setFocus();
    EXPECT_EQ(count->text(), u("1250"));
    press(RecordNavigator::Post);
    EXPECT_EQ(messages_, QStringList());

    // The skidding frame's rate boxes read and show rates the same way.
    ui::TGest_debarsc frame;
    auto *rate = frame.findChild<QLineEdit *>(u("TAUX_M"));
    ASSERT_NE(rate, nullptr);
    QTest::keyClicks(rate, u("3,30156521"));
    QTest::keyClick(rate, Qt::Key_Return);
    EXPECT_EQ(rate->text(), u("3.3016"));
    messages_.clear();
    rate->selectAll();
    QTest::keyClicks(rate, u("abc"));
    QTest::keyClick(rate, Qt::Key_Return);
    EXPECT_EQ(messages_, QStringList{u("Taux invalide : « abc » n'est pas un nombre.")});
    EXPECT_EQ(rate->text(), QString());
}

// "Agence 1" puts the project list on the projects of the first agency's search text.
TEST_F(MesurageScreen, AgencyPositionsTheProjectList)
{
    open("A");
    screen_->showAgency(1);
    auto *project = child<ui::LookupCombo>(u("PROJET"));
    const QModelIndex at = project->view()->currentIndex();
    ASSERT_TRUE(at.isValid());
    EXPECT_TRUE(at.data().toString().startsWith(u("01-2026-"))) << at.data().toString().toStdString();
    project->hidePopup();
}

// The menu items and toolbar buttons "A", "T", "P" open the screen of their kind.
TEST_F(MesurageScreen, MenuItemsAndToolbarButtonsOpenEachKind)
{
    ui::TMenu_princ w;
    ui::buildMainMenus(w);
    QMenu *sheets = nullptr;
    for (QAction *a : w.menuPay()->actions()) {
        if (a->menu() && a->text().remove(u'&') == u("Gestion des feuilles de mesurage"))
            sheets = a->menu();
    }
    ASSERT_NE(sheets, nullptr);
    QMenu *entry = sheets->actions().at(0)->menu();
    ASSERT_NE(entry, nullptr);
    QStringList captions;
    for (QAction *a : entry->actions())
        captions << a->text().remove(u'&');
    EXPECT_EQ(captions, (QStringList{u("Solide\\Apparent"), u("Tige"), u("P.M.P")}));
    QAction *skidding = sheets->actions().at(1);
    EXPECT_EQ(skidding->text().remove(u'&'), u("Saisie du débardage sans coupe"));
    EXPECT_FALSE(skidding->isVisible());

    const QList<QAction *> buttons = w.findChild<QToolBar *>()->actions();
    const struct {
        int position;
        const char *letter, *hint;
        pay::SheetKind kind;
    } cases[] = {
        {2, "A", "Saisie des feuille de mesurage apparent", pay::SheetKind::Apparent},
        {3, "T", "Saisie des feuille de mesurage tiges", pay::SheetKind::Stems},
        {4, "P", "Saisie des feuille de mesurage tiges", pay::SheetKind::BoardFeet},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.letter);
        QAction *button = nullptr;
        for (QAction *a : buttons) {
            if (a->property("position").toInt() == c.position && a->property("position").isValid())
                button = a;
        }
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), u(c.letter));
        EXPECT_EQ(button->toolTip(), u(c.hint));
        button->trigger();
        ui::TMesurage *opened = ui::currentScreen<ui::TMesurage>();
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(opened->kind(), c.kind);
        EXPECT_EQ(opened->sheets()->table(), pay::sheetTable(c.kind));
    }
}

// Regression: a sheet screen opened with no box focused, and after it closed the focus
// fell into "Mot de passe" with its text selected.
TEST_F(MesurageScreen, OpensOnItsFirstBoxAndGivesTheFocusBackOnClosing)
{
    ui::TMenu_princ w;
    ui::buildMainMenus(w);
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QAction *button = nullptr;
    for (QAction *a : w.findChild<QToolBar *>()->actions()) {
        if (a->text() == u("A"))
            button = a;
    }
    ASSERT_NE(button, nullptr);
    button->trigger();
    ui::TMesurage *screen = ui::currentScreen<ui::TMesurage>();
    ASSERT_NE(screen, nullptr);
    QWidget *focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(screen->isAncestorOf(focus)) << focus->objectName().toStdString();

    QTest::keyClick(focus, Qt::Key_Escape);
    EXPECT_FALSE(screen->isVisible());
    EXPECT_TRUE(w.companyBox()->hasFocus());
    EXPECT_FALSE(w.accessCodeBox()->hasFocus());
}

}  // namespace
}  // namespace lumbra::testing
