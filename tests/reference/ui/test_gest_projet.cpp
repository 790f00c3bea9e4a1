/*
 * Tests the project screen. SetUp adds two projects whose contract is the empty text and NULL,
 * then opens a fresh screen and finds its project grid. The helpers read the listed codes, move to
 * a project, choose look-up rows, tick the without-contract box, press buttons by name, and count
 * a project's rows in the tables its complete deletion touches. answerYes_ sets the reply to each
 * question the screen asks and messages_ records the texts shown, so the tests check both the
 * dialogue and the database for filtering, deleting, transferring, new projects and cutting
 * rights, printing, tab order and closing.
 */
#include "reference/ui/gest_projet.h"

#include "reference/projects.h"
#include "screens2_fixture.h"
#include "widgets/data_grid.h"
#include "widgets/lookup_combo.h"
#include "widgets/record_navigator.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using lumbra::testing::u;
namespace texts = lumbra::reference::project_texts;

namespace {

// Project 01-2026-004 of the demo holds inventory rows with their transactions and
// a delivery; its owner is 0103 on property PR00000004.
const char *kWoodProject = "01-2026-004";

class GestProjet : public lumbra::testing::Screens2Test {
protected:
    void SetUp() override
    {
        Screens2Test::SetUp();
        // Two projects without contract, the empty text and the null.
        exec(u("INSERT INTO PROJET (PROJET, NOMPROJ, CONTRAT) VALUES (?, ?, ?)"),
             {u("01-SANS-1"), u("Sans contrat vide"), u("")});
        exec(u("INSERT INTO PROJET (PROJET, NOMPROJ, CONTRAT) VALUES (?, ?, ?)"),
             {u("01-SANS-2"), u("Sans contrat nul"), QVariant()});
        // open() comes after the inserts, so the new screen's grid already lists both projects.
        open();
    }
    void TearDown() override
    {
        screen_.reset();
        Screens2Test::TearDown();
    }

    void open()
    {
        // Assigning a new screen replaces and destroys any previous one, so open() can be called
        // again inside a test for a fresh window.
        screen_ = std::make_unique<lumbra::ui::TGest_projet>();
        screen_->resize(1200, 700);
        screen_->show();
        grid_ = screen_->findChild<lumbra::ui::DataGrid *>(u("projectGrid"));
        ASSERT_NE(grid_, nullptr);
    }

    QStringList shownProjects() const
    {
        QStringList out;
        auto *model = grid_->recordModel();
        for (int r = 0; r < model->rowCount(); ++r)
            out << model->value(r, u("PROJET")).toString();
        return out;
    }
    void goToProject(const QString &code)
    {
        // indexOf gives -1 for a code that is not listed, which fails the ASSERT before the grid
        // moves.
        const int row = shownProjects().indexOf(code);
        ASSERT_GE(row, 0) << code.toStdString();
        grid_->setCurrentIndex(grid_->model()->index(row, 0));
        ASSERT_EQ(grid_->recordModel()->currentRow(), row);
    }
    /// Chooses the row of a look-up whose key is key, as a click in the list does.
    template <class Combo>
    void choose(Combo *combo, int row)
    {
        // A negative row is refused before it reaches the combo.
        ASSERT_GE(row, 0);
        combo->setCurrentIndex(row);
        // setCurrentIndex alone does not emit activated, which Qt sends only on a user's choice,
        // so the test emits it to run the screen's reaction to a pick.
        emit combo->activated(row);
    }
    void chooseOwnerAndProperty(const char *noAct, const char *idProp)
    {
        auto *owner = screen_->findChild<lumbra::ui::LookupCombo *>(u("ownerCombo"));
        auto *property = screen_->findChild<lumbra::ui::LookupCombo *>(u("propertyCombo"));
        choose(owner, owner->rowOfKey(u(noAct)));
        choose(property, property->rowOfKey(u(idProp)));
    }
    /// Clicks the check box on its box (a click right of its text does nothing).
    void tick()
    {
        auto *box = screen_->findChild<QCheckBox *>(u("withoutContract"));
        ASSERT_NE(box, nullptr);
        // Clicks 8 pixels in from the left at mid height, which lands on the box itself.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    }
    void click(const char *name)
    {
        auto *button = screen_->findChild<QPushButton *>(u(name));
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    /// Rows of the project in each table the complete deletion empties.
    QMap<QString, int> projectRows(const QString &project)
    {
        QMap<QString, int> out;
        // These seven tables carry the project code directly.
        for (const char *table : {"Tra_real", "Trav_pay", "Mesuapp", "Mesutig", "Debardsc",
                                  "Invpe", "PROJET"}) {
            out[u(table)] = count(u("SELECT count(*) FROM %1 WHERE PROJET = ?").arg(u(table)),
                                  {project});
        }
        // Transact and Livraiso carry no project code, so their rows are counted through the
        // ID_TRANSAC of the project's Invpe rows; once those rows are gone these counts read 0,
        // whatever is left in the two tables.
        const QString ofInventory = u(" WHERE ID_TRANSAC IN (SELECT ID_TRANSAC FROM Invpe "
                                      "WHERE PROJET = ?)");
        out[u("Transact")] = count(u("SELECT count(*) FROM Transact") + ofInventory, {project});
        out[u("Livraiso")] = count(u("SELECT count(*) FROM Livraiso") + ofInventory, {project});
        return out;
    }

    std::unique_ptr<lumbra::ui::TGest_projet> screen_;
    lumbra::ui::DataGrid *grid_ = nullptr;
};

TEST_F(GestProjet, FilterShowsOnlyProjectsWithoutContract)
{
    const QStringList all = shownProjects();
    EXPECT_TRUE(all.contains(u(kWoodProject)));
    screenshot(*screen_, u("TGest_projet"));

    tick();
    EXPECT_EQ(shownProjects(), QStringList({u("01-SANS-1"), u("01-SANS-2")}));

    tick();
    EXPECT_EQ(shownProjects(), all);
}

TEST_F(GestProjet, CompleteDeletionAfterYesRemovesEverythingOfTheProject)
{
    const QMap<QString, int> before = projectRows(u(kWoodProject));
    // The project must hold inventory, transactions and a delivery, or the checks below would
    // prove nothing.
    ASSERT_GT(before[u("Invpe")], 0);
    ASSERT_GT(before[u("Transact")], 0);
    ASSERT_GT(before[u("Livraiso")], 0);
    // Whole-table totals are taken because the counts through Invpe fall to 0 once the inventory
    // is gone; for example, with 10 transactions of which 3 are linked, exactly 7 must remain.
    const int transactions = count(u("SELECT count(*) FROM Transact"));
    const int deliveries = count(u("SELECT count(*) FROM Livraiso"));
    const int otherProjects = count(u("SELECT count(*) FROM PROJET WHERE PROJET <> ?"),
                                    {u(kWoodProject)});
    goToProject(u(kWoodProject));
    // The screen's question is answered Yes, so the deletion goes ahead.
    answerYes_ = true;

    click("deleteButton");

    // The question is shown, then the done message, and nothing else.
    EXPECT_EQ(messages_, QStringList({texts::kDeleteQuestion, texts::kDeleteDone}));
    // The transactions and the delivery went with the inventory rows that named them.
    EXPECT_EQ(count(u("SELECT count(*) FROM Transact")), transactions - before[u("Transact")]);
    EXPECT_EQ(count(u("SELECT count(*) FROM Livraiso")), deliveries - before[u("Livraiso")]);
    for (const QString &table : {u("Tra_real"), u("Trav_pay"), u("Mesuapp"), u("Mesutig"),
                                 u("Debardsc"), u("Invpe"), u("PROJET")}) {
        EXPECT_EQ(count(u("SELECT count(*) FROM %1 WHERE PROJET = ?").arg(table),
                        {u(kWoodProject)}),
                  0)
            << table.toStdString();
    }
    // Only this project's PROJET row was removed.
    EXPECT_EQ(count(u("SELECT count(*) FROM PROJET")), otherProjects);
    EXPECT_FALSE(shownProjects().contains(u(kWoodProject)));
}

TEST_F(GestProjet, CompleteDeletionAfterNoLeavesEverything)
{
    const QMap<QString, int> before = projectRows(u(kWoodProject));
    goToProject(u(kWoodProject));
    answerYes_ = false;

    click("deleteButton");

    EXPECT_EQ(messages_, QStringList({texts::kDeleteQuestion}));
    // Comparing the whole map checks every table, the linked ones included, against the counts
    // taken before.
    EXPECT_EQ(projectRows(u(kWoodProject)), before);
}

TEST_F(GestProjet, TransferGivesTheProjectAndItsInventoryTheNewProperty)
{
    goToProject(u(kWoodProject));
    chooseOwnerAndProperty("0106", "PR00000007");
    answerYes_ = true;

    click("transferButton");

    EXPECT_EQ(messages_, QStringList({texts::kTransferQuestion, texts::kTransferDone}));
    // No inventory row of the project keeps another property, and the next check shows there is at
    // least one, so an empty set cannot satisfy this one.
    EXPECT_EQ(count(u("SELECT count(*) FROM Invpe WHERE PROJET = ? AND ID_PROP <> ?"),
                    {u(kWoodProject), u("PR00000007")}),
              0);
    EXPECT_GT(count(u("SELECT count(*) FROM Invpe WHERE PROJET = ?"), {u(kWoodProject)}), 0);
    EXPECT_EQ(single(u("SELECT ID_PROP FROM PROJET WHERE PROJET = ?"), {u(kWoodProject)}),
              QVariant(u("PR00000007")));
    // The project's name becomes the new owner's name.
    EXPECT_EQ(single(u("SELECT NOMPROJ FROM PROJET WHERE PROJET = ?"), {u(kWoodProject)}),
              QVariant(u("Genois, Claudette")));
    // The grid shows the new owner.
    const int row = grid_->recordModel()->currentRow();
    EXPECT_EQ(grid_->recordModel()->value(row, u("NOMPROJ")).toString(), u("Genois, Claudette"));
}

TEST_F(GestProjet, TransferAnsweredNoChangesNothing)
{
    goToProject(u(kWoodProject));
    chooseOwnerAndProperty("0106", "PR00000007");
    answerYes_ = false;
    click("transferButton");
    // No inventory row got the new property, and PROJET keeps its old one.
    EXPECT_EQ(count(u("SELECT count(*) FROM Invpe WHERE ID_PROP = ?"), {u("PR00000007")}), 0);
    EXPECT_EQ(single(u("SELECT ID_PROP FROM PROJET WHERE PROJET = ?"), {u(kWoodProject)}),
              QVariant(u("PR00000004")));
}

TEST_F(GestProjet, NewProjectTakesPrescriptionOwnerAndProperty)
{
    auto *navigator = screen_->findChild<lumbra::ui::RecordNavigator *>(u("projectNavigator"));
    ASSERT_NE(navigator, nullptr);
    chooseOwnerAndProperty("0102", "PR00000003");
    auto *codes = screen_->findChild<QComboBox *>(u("projectCodeCombo"));
    // One line per prescription: number, two spaces, plot 1, two spaces, plot 2.
    ASSERT_EQ(codes->count(), 1);
    EXPECT_EQ(codes->itemText(0), u("01-2026-003  Plot A  Plot B"));
    // The prescription's project row is deleted first, so the row read back afterwards can only be
    // the one the insert creates.
    exec(u("DELETE FROM PROJET WHERE PROJET = ?"), {u("01-2026-003")});
    navigator->trigger(lumbra::ui::RecordNavigator::Insert);

    // Choosing the prescription in the new record fills in the project code, and the owner and
    // property chosen earlier are stored with it.
    choose(codes, 0);

    EXPECT_EQ(single(u("SELECT NOMPROJ FROM PROJET WHERE PROJET = ?"), {u("01-2026-003")}),
              QVariant(u("Boivin, Lise")));
    EXPECT_EQ(single(u("SELECT ID_PROP FROM PROJET WHERE PROJET = ?"), {u("01-2026-003")}),
              QVariant(u("PR00000003")));
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join(u("\n")).toStdString();
}

TEST_F(GestProjet, NewCuttingRightBelongsToTheCurrentProject)
{
    goToProject(u("01-SANS-1"));
    auto *rights = screen_->findChild<lumbra::ui::DataGrid *>(u("rightGrid"));
    auto *model = rights->recordModel();
    EXPECT_EQ(model->rowCount(), 0);
    ASSERT_TRUE(model->insertRecord(true));
    // No project code is set on the new right; the check below finds it under 01-SANS-1, so the
    // grid supplies the current project.
    ASSERT_TRUE(model->setValue(model->currentRow(), u("CODEARB"), u("SAB")));
    ASSERT_TRUE(model->setValue(model->currentRow(), u("PRIX"), 8.25));
    ASSERT_TRUE(model->post());
    EXPECT_EQ(single(u("SELECT PRIX FROM Droit_c WHERE PROJET = ? AND CODEARB = ?"),
                     {u("01-SANS-1"), u("SAB")})
                  .toDouble(),
              8.25);
    // Moving to another project shows its own rights.
    goToProject(u(kWoodProject));
    // The rights grid follows the current project: the wood project has two.
    EXPECT_EQ(model->rowCount(), 2);
}

TEST_F(GestProjet, ProjectListPrintsTheFilteredProjects)
{
    // tick turns the filter on before printing, so the PDF must list only projects without a
    // contract.
    tick();
    const QString file = dir_.filePath(u("projets.pdf"));
    ASSERT_TRUE(screen_->printToPdf(file));
    const QString text = pdfText(file);
    if (text.isEmpty())
        GTEST_SKIP() << "pdftotext is not available";
    EXPECT_TRUE(text.contains(u("LISTE DES PROJETS DE LA PAIE"))) << text.toStdString();
    EXPECT_TRUE(text.contains(u("01-SANS-2")));
    EXPECT_FALSE(text.contains(u(kWoodProject)));
}

}  // namespace

TEST_F(GestProjet, TabGoesFromTheOwnerChoiceToTheTransferThenToTheSearch)
{
    // open() replaces the screen made by SetUp with a new one before the focus checks.
    open();
    screen_->activateWindow();
    // Keyboard focus only moves within the active window, so the test waits for activation before
    // pressing Tab.
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen_.get()));
    auto *code = screen_->findChild<QComboBox *>(u("projectCodeCombo"));
    auto *transfer = screen_->findChild<QPushButton *>(u("transferButton"));
    auto *search = screen_->findChild<QLineEdit *>(u("searchCode"));
    ASSERT_TRUE(code && transfer && search);
    code->setFocus();
    // The key is sent to whatever widget holds focus at that moment.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), transfer);
    QTest::keyClick(transfer, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), search);
}

namespace {

// Regression: a project's name edited then "Fermer" was dropped without a word.
TEST_F(GestProjet, ClosingSavesTheNameJustEdited)
{
    auto *projects = grid_->recordModel();
    const int row = projects->currentRow();
    ASSERT_GE(row, 0);
    const QString code = projects->value(row, u("PROJET")).toString();
    // setValue changes the current row without a Post, so only the close button can save it.
    ASSERT_TRUE(projects->setValue(row, u("NOMPROJ"), u("Nom corrigé")));
    QTest::mouseClick(screen_->findChild<QPushButton *>(u("closeButton")), Qt::LeftButton);
    // The screen is hidden, and the stored name shows that closing wrote the pending edit.
    EXPECT_FALSE(screen_->isVisible());
    EXPECT_EQ(single(u("SELECT NOMPROJ FROM PROJET WHERE PROJET = ?"), {code}).toString(),
              u("Nom corrigé"));
}

}  // namespace
