/*
 * Exercises the crew screen against the fixture's database. SetUp opens the screen and finds its
 * crew grid and employee table by object name. The helpers move the current crew, select an
 * employee row, read one role column of a crew straight from the EQUIPE table, and find a role
 * button by its column. Each test drives the widgets by clicks and keystrokes and then checks what
 * the database holds, so a test passes only when the screen has written its change through.
 */
#include "reference/ui/gest_equipe.h"

#include "screens2_fixture.h"
#include "widgets/data_grid.h"
#include "widgets/lookup_combo.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

using lumbra::testing::u;

namespace {

class GestEquipe : public lumbra::testing::Screens2Test {
protected:
    void SetUp() override
    {
        // The base SetUp runs before the screen is created, and TearDown undoes the two in the
        // reverse order.
        Screens2Test::SetUp();
        screen_ = std::make_unique<lumbra::ui::TGest_equipe>();
        screen_->resize(1100, 600);
        screen_->show();
        crews_ = screen_->findChild<lumbra::ui::DataGrid *>(u("crewGrid"));
        employees_ = screen_->findChild<QTableView *>(u("employeeGrid"));
        // A failed ASSERT here ends SetUp with a fatal failure, so the test body is not run and
        // the tests can use crews_ and employees_ without null checks.
        ASSERT_NE(crews_, nullptr);
        ASSERT_NE(employees_, nullptr);
    }
    void TearDown() override
    {
        // The screen is destroyed before the base TearDown, so it never outlives what the base set
        // up.
        screen_.reset();
        Screens2Test::TearDown();
    }

    void goToCrew(const QString &crew)
    {
        auto *model = crews_->recordModel();
        for (int r = 0; r < model->rowCount(); ++r) {
            if (model->value(r, u("EQUIPE")).toString() == crew) {
                crews_->setCurrentIndex(model->index(r, 0));
                return;
            }
        }
        // FAIL() only returns from this helper; the calling test goes on after recording the
        // failure.
        FAIL() << "no crew " << crew.toStdString();
    }
    void selectEmployee(const QString &epnum)
    {
        auto *model = employees_->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            // Matches on the display text of column 0, the "No." column, not on a named field.
            if (model->index(r, 0).data().toString() == epnum) {
                employees_->selectRow(r);
                return;
            }
        }
        FAIL() << "no employee " << epnum.toStdString();
    }
    QString member(const QString &crew, const char *column)
    {
        // The column name is spliced into the SQL text because a column cannot be a bound
        // parameter; only the crew is bound. A NULL role reads back as an empty QString.
        return single(u("SELECT %1 FROM EQUIPE WHERE EQUIPE = ?").arg(u(column)), {crew})
            .toString();
    }
    QPushButton *roleButton(const char *column)
    {
        // Buttons are named "role_" followed by the EQUIPE column they set, for example
        // "role_DEBARD_M".
        return screen_->findChild<QPushButton *>(u("role_") + u(column));
    }

    std::unique_ptr<lumbra::ui::TGest_equipe> screen_;
    lumbra::ui::DataGrid *crews_ = nullptr;
    QTableView *employees_ = nullptr;
};

TEST_F(GestEquipe, ListsCrewsAndAvantageEmployees)
{
    // EQ01 to EQ03, and EQ04, the crew of four cutters some demo sheets are paid to.
    EXPECT_EQ(crews_->model()->rowCount(), 4);
    EXPECT_EQ(employees_->model()->rowCount(), 3);
    EXPECT_EQ(employees_->model()->headerData(0, Qt::Horizontal).toString(), u("No."));
    // The current crew's roles show in the drop-downs: EQ01's first cutter is 1001.
    auto *cutter = screen_->findChild<lumbra::ui::LookupCombo *>(u("employee_BUCHERON1"));
    ASSERT_NE(cutter, nullptr);
    EXPECT_EQ(cutter->value().toString(), u("1001"));
    EXPECT_EQ(cutter->currentText(), u("Tremblay"));
    screenshot(*screen_, u("TGest_equipe"));
}

TEST_F(GestEquipe, RoleButtonAssignsThenFreesTheRole)
{
    goToCrew(u("EQ03"));
    // The role must start empty, so the first click below can only assign it.
    ASSERT_EQ(member(u("EQ03"), "DEBARD_M"), QString());
    selectEmployee(u("1003"));

    // The first click writes the selected employee into the empty role; the second click on the
    // same button empties it again.
    QTest::mouseClick(roleButton("DEBARD_M"), Qt::LeftButton);
    EXPECT_EQ(member(u("EQ03"), "DEBARD_M"), u("1003"));
    auto *combo = screen_->findChild<lumbra::ui::LookupCombo *>(u("employee_DEBARD_M"));
    EXPECT_EQ(combo->value().toString(), u("1003"));

    QTest::mouseClick(roleButton("DEBARD_M"), Qt::LeftButton);
    EXPECT_EQ(member(u("EQ03"), "DEBARD_M"), QString());
    // The other crews and roles are untouched.
    EXPECT_EQ(member(u("EQ03"), "BUCHERON1"), u("1002"));
    EXPECT_EQ(member(u("EQ01"), "DEBARD_M"), u("1004"));
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join(u("\n")).toStdString();
}

TEST_F(GestEquipe, RoleButtonWithoutEmployeeLeavesAnEmptyRoleEmpty)
{
    goToCrew(u("EQ03"));
    // With no employee selected, a click on an empty role must write nothing.
    employees_->clearSelection();
    QTest::mouseClick(roleButton("BUCHERON2"), Qt::LeftButton);
    EXPECT_EQ(member(u("EQ03"), "BUCHERON2"), QString());
    // A taken role is freed whatever is selected.
    QTest::mouseClick(roleButton("BUCHERON1"), Qt::LeftButton);
    EXPECT_EQ(member(u("EQ03"), "BUCHERON1"), QString());
}

TEST_F(GestEquipe, CrewListPrintsToPdf)
{
    const QString file = dir_.filePath(u("equipes.pdf"));
    ASSERT_TRUE(screen_->printToPdf(file));
    // When LUMBRA_SCREENSHOTS names a directory, the PDF is copied there as well.
    if (!qEnvironmentVariableIsEmpty("LUMBRA_SCREENSHOTS"))
        QFile::copy(file, qEnvironmentVariable("LUMBRA_SCREENSHOTS") + u("/equipes.pdf"));
    const QString text = pdfText(file);
    // An empty extraction is taken to mean the text tool is absent, and the test is skipped rather
    // than failed.
    if (text.isEmpty())
        GTEST_SKIP() << "pdftotext is not available";
    EXPECT_TRUE(text.contains(u("Liste des équipes"))) << text.toStdString();
    EXPECT_TRUE(text.contains(u("EQ02")));
    // Role names come from the pay database's copy of the employees.
    EXPECT_TRUE(text.contains(u("Tremblay")));
    EXPECT_TRUE(text.contains(u("Débardage machine")));
}

}  // namespace

namespace {

// Regression: a share typed then "Fermer" was dropped without a word.
TEST_F(GestEquipe, ClosingSavesTheShareJustTyped)
{
    goToCrew(u("EQ01"));
    auto *share = screen_->findChild<QLineEdit *>(u("share_PART_BUC1"));
    ASSERT_NE(share, nullptr);
    share->setFocus();
    // selectAll makes the typed text replace the share instead of adding to it; an old "25" would
    // otherwise become "2540".
    share->selectAll();
    QTest::keyClicks(share, u("40"));
    QTest::mouseClick(screen_->findChild<QPushButton *>(u("closeButton")), Qt::LeftButton);
    // The check reads the database, so it passes only if closing wrote the typed value.
    EXPECT_FALSE(screen_->isVisible());
    EXPECT_EQ(single(u("SELECT PART_BUC1 FROM EQUIPE WHERE EQUIPE = ?"), {u("EQ01")}).toDouble(),
              40.0);
}

}  // namespace
