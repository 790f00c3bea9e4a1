/*
 * Tests the species screen on data seeded in SetUp: two activities, two species, three Taux_cd
 * rates, and one row of the quoted code D'AB in four more tables. The helpers pick a species by a
 * real mouse click on its grid cell, list the activities of the shown rates, and count a code's
 * rows in any table by SQL. Each test builds its own TGest_essence on the stack after SetUp has
 * filled the tables, then checks renaming a species everywhere, refusal of a code already in use,
 * a new rate with per-stem values, the freeze button and the printed list.
 */
#include "rates_screen_fixture.h"

#include "reference/species.h"
#include "reference/ui/gest_essence.h"
#include "widgets/data_grid.h"
#include "widgets/record_navigator.h"
#include "widgets/record_table_model.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using lumbra::testing::u;
using lumbra::ui::RecordNavigator;
using lumbra::ui::RecordTableModel;
using lumbra::ui::TGest_essence;

namespace {

class GestEssence : public lumbra::testing::RatesScreenTest {
protected:
    void SetUp() override
    {
        RatesScreenTest::SetUp();
        insert(u("ACTIVITE"), {{u("CODE_ACT"), u("ABA")}, {u("NOM_ACT"), u("Abattage")}});
        insert(u("ACTIVITE"), {{u("CODE_ACT"), u("DEB")}, {u("NOM_ACT"), u("Débardage")}});
        // The apostrophe in D'AB is what the reload and rename tests check against.
        insert(u("Ess_inv"), {{u("CODEARB"), u("D'AB")}, {u("ARBRE"), u("Sapin d'abord")},
                              {u("UNITE_PAIE"), u("m3")}});
        insert(u("Ess_inv"), {{u("CODEARB"), u("SAB")}, {u("ARBRE"), u("Sapin baumier")},
                              {u("UNITE_PAIE"), u("m3")}});
        insert(u("Taux_cd"), {{u("CODEARB"), u("D'AB")}, {u("ACTIVITE"), u("DEB")},
                              {u("COUPE"), 12.5}, {u("DEBARD_H"), 4.25}});
        insert(u("Taux_cd"), {{u("CODEARB"), u("D'AB")}, {u("ACTIVITE"), u("ABA")},
                              {u("COUPE"), 1.5}});
        insert(u("Taux_cd"), {{u("CODEARB"), u("SAB")}, {u("ACTIVITE"), u("ABA")},
                              {u("COUPE"), 7.0}});
        // One D'AB row in each of these tables gives the rename something to change there.
        for (const QString &table : {u("Mesuapp"), u("Invpe"), u("Tra_real"), u("Trav_pay")})
            insert(table, {{u("CODEARB"), u("D'AB")}});
    }
    static void chooseSpecies(TGest_essence &w, const QString &code)
    {
        RecordTableModel *m = w.species();
        for (int r = 0; r < m->rowCount(); ++r) {
            if (m->value(r, u("CODEARB")).toString() == code) {
                // Clicks the centre of the row's column-1 cell in the viewport, so the grid's own
                // click handling chooses the row; the ASSERT then checks that the model followed.
                QTest::mouseClick(w.speciesGrid()->viewport(), Qt::LeftButton, {},
                                  w.speciesGrid()->visualRect(m->index(r, 1)).center());
                ASSERT_EQ(m->currentRow(), r);
                return;
            }
        }
        FAIL() << "no species " << code.toStdString();
    }
    QStringList rateActivities(TGest_essence &w)
    {
        QStringList out;
        for (int r = 0; r < w.rates()->rowCount(); ++r)
            out << w.rates()->value(r, u("ACTIVITE")).toString();
        return out;
    }
    int rowsWithCode(const QString &table, const QString &code)
    {
        // The table name is spliced in and the code is bound, so D'AB needs no quoting here.
        return count(u("SELECT count(*) FROM %1 WHERE CODEARB = ?").arg(table), {code});
    }
};

TEST_F(GestEssence, RenameWithAQuotedCodeChangesEveryTable)
{
    TGest_essence w;
    w.resize(1100, 700);
    w.show();
    chooseSpecies(w, u("D'AB"));
    // The rate reload finds the quoted code, rates by activity.
    EXPECT_EQ(rateActivities(w), (QStringList{u("ABA"), u("DEB")}));

    // An empty box changes nothing.
    QTest::mouseClick(w.renameButton(), Qt::LeftButton);
    EXPECT_EQ(rowsWithCode(u("Ess_inv"), u("D'AB")), 1);

    // The later checks find D'AC without the spaces, so the rename is expected to trim what was
    // typed.
    QTest::keyClicks(w.newNameEdit(), u(" D'AC "));
    QTest::mouseClick(w.renameButton(), Qt::LeftButton);
    EXPECT_TRUE(messages_.isEmpty()) << messages_.join(u(" | ")).toStdString();
    // Every table the rename covers must lose D'AB and hold at least one D'AC row.
    for (const QString &table : lumbra::reference::speciesRenameTables()) {
        SCOPED_TRACE(table.toStdString());
        EXPECT_EQ(rowsWithCode(table, u("D'AB")), 0);
        EXPECT_GE(rowsWithCode(table, u("D'AC")), 1);
    }
    // Both D'AB rates moved to D'AC while the SAB rate kept its code.
    EXPECT_EQ(rowsWithCode(u("Taux_cd"), u("D'AC")), 2);
    EXPECT_EQ(rowsWithCode(u("Taux_cd"), u("SAB")), 1);
    // The screen stays on the renamed species, with its rates.
    EXPECT_EQ(w.species()->value(w.species()->currentRow(), u("CODEARB")), u("D'AC"));
    EXPECT_EQ(rateActivities(w), (QStringList{u("ABA"), u("DEB")}));
}

TEST_F(GestEssence, RenameToAnExistingCodeIsRefusedAndChangesNothing)
{
    TGest_essence w;
    w.show();
    chooseSpecies(w, u("D'AB"));
    QTest::keyClicks(w.newNameEdit(), u("SAB"));
    QTest::mouseClick(w.renameButton(), Qt::LeftButton);
    // The refusal shows exactly one message, and the D'AB rows stay where they were.
    EXPECT_EQ(messages_.size(), 1);
    EXPECT_EQ(rowsWithCode(u("Mesuapp"), u("D'AB")), 1);
    EXPECT_EQ(rowsWithCode(u("Ess_inv"), u("D'AB")), 1);
}

TEST_F(GestEssence, NewRateBelongsToTheSpeciesAndTakesPerStemValues)
{
    TGest_essence w;
    w.show();
    chooseSpecies(w, u("SAB"));
    w.rateNavigator()->trigger(RecordNavigator::Insert);
    RecordTableModel *rates = w.rates();
    const int row = rates->currentRow();
    // The inserted rate takes the current species' code without it being set.
    EXPECT_EQ(rates->value(row, u("CODEARB")), u("SAB"));
    ASSERT_TRUE(rates->setData(rates->index(row, rates->columnOf(u("ACTIVITE"))), u("DEB")));
    // The value is given as text; the "3.1" read back below shows it was stored as a number.
    ASSERT_TRUE(rates->setData(rates->index(row, rates->columnOf(u("DEBARD_M"))), u("3.10")));

    // Tab 1 holds the per-stem edits, looked up by field name.
    w.rateTabs()->setCurrentIndex(1);
    QLineEdit *coupe10 = w.stemEdit(u("COUPE10"));
    QLineEdit *cube98 = w.stemEdit(u("CUBE98"));
    ASSERT_NE(coupe10, nullptr);
    ASSERT_NE(cube98, nullptr);
    EXPECT_EQ(w.stemEdit(u("COUPE8")), nullptr);  // the tab starts at 10 cm
    for (auto [edit, text] : {std::pair{coupe10, u("0.85")}, std::pair{cube98, u("1.234")}}) {
        edit->setText(text);
        // setText does not emit editingFinished, so the signal is emitted by hand to have each
        // edit write into the rate row before Post.
        emit edit->editingFinished();
    }
    w.rateNavigator()->trigger(RecordNavigator::Post);

    // The three values are joined in SQL so that one query checks all of them.
    EXPECT_EQ(scalar(u("SELECT DEBARD_M || '/' || COUPE10 || '/' || CUBE98 FROM Taux_cd "
                       "WHERE CODEARB = ? AND ACTIVITE = ?"),
                     {u("SAB"), u("DEB")}),
              u("3.1/0.85/1.234"));
}

TEST_F(GestEssence, FreezeButtonTogglesTwoColumns)
{
    TGest_essence w;
    w.show();
    EXPECT_EQ(w.speciesGrid()->frozenColumns(), 0);
    QTest::mouseClick(w.freezeButton(), Qt::LeftButton);
    // Two columns are frozen after one click, none after the next.
    EXPECT_EQ(w.speciesGrid()->frozenColumns(), 2);
    QTest::mouseClick(w.freezeButton(), Qt::LeftButton);
    EXPECT_EQ(w.speciesGrid()->frozenColumns(), 0);
}

TEST_F(GestEssence, PrintListsEachSpeciesWithItsRatesAsMoney)
{
    if (!havePdfToText())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    TGest_essence w;
    const QString file = dir_.filePath(u("essences.pdf"));
    // The screen is never shown; printing works from the loaded data.
    ASSERT_TRUE(w.printToPdf(file));
    const QString text = pdfText(file);
    EXPECT_TRUE(text.contains(u("Liste des essences et des taux"))) << text.toStdString();
    EXPECT_TRUE(text.contains(u("Sapin baumier"))) << text.toStdString();
    // "12.50 $" is the 12.5 COUPE of the D'AB rate, printed with two decimals and the dollar sign
    // after.
    EXPECT_TRUE(text.contains(u("12.50 $"))) << text.toStdString();
}

}  // namespace
