/*
 * Tests the activities-and-rates screen TGest_act_taux, whose rates grid shows the rates of the
 * activity current in the activities grid. The fixture seeds two activities, ABA with three rates
 * and DEB with one. Its helpers pick an activity by clicking its grid cell and read a rates column
 * as displayed text. The tests cover following the current activity, defaults for a new rate,
 * posting a new activity when focus enters the rates grid, a confirmed delete that takes its
 * rates, editability only while shown, and the PDF print.
 */
#include "rates_screen_fixture.h"

#include "reference/activities.h"
#include "reference/ui/gest_act_taux.h"
#include "widgets/data_grid.h"
#include "widgets/record_navigator.h"
#include "widgets/record_table_model.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using lumbra::testing::u;
using lumbra::ui::RecordNavigator;
using lumbra::ui::RecordTableModel;
using lumbra::ui::TGest_act_taux;

namespace {

class GestActTaux : public lumbra::testing::RatesScreenTest {
protected:
    void SetUp() override
    {
        RatesScreenTest::SetUp();
        addActivity("ABA", "Abattage");
        addActivity("DEB", "Débardage");
        addRate("ABA", "Heure", 18.5);
        // 9999 gives the display check a rate to verify as 9999.000.
        addRate("ABA", "Employé", 9999);
        addRate("ABA", "Jour", 150);
        addRate("DEB", "Machine", 85);
    }
    void addActivity(const char *code, const char *name)
    {
        insert(u("ACTIVITE"), {{u("CODE_ACT"), u(code)}, {u("NOM_ACT"), u(name)},
                               {u("CONTRAT"), u("C-100")}});
    }
    void addRate(const char *code, const char *descrip, double rate)
    {
        insert(u("TAUX"), {{u("CODE_ACT"), u(code)}, {u("DESCRIP"), u(descrip)},
                           {u("TAUX_CLAS"), rate}, {u("TYPE_ACT"), u("M")}});
    }
    /// Clicks the row of the activities grid holding code.
    static void chooseActivity(TGest_act_taux &w, const QString &code)
    {
        RecordTableModel *m = w.activities();
        for (int r = 0; r < m->rowCount(); ++r) {
            if (m->value(r, u("CODE_ACT")).toString() == code) {
                // Column 1 gives a visible cell to click; the click goes to its centre in the
                // viewport, as a user's would.
                const QModelIndex cell = m->index(r, 1);
                QTest::mouseClick(w.activityGrid()->viewport(), Qt::LeftButton, {},
                                  w.activityGrid()->visualRect(cell).center());
                // The click must have moved the current row, or the helper fails there.
                ASSERT_EQ(m->currentRow(), r);
                return;
            }
        }
        FAIL() << "no activity " << code.toStdString();
    }
    /// Shown texts of a rates-grid column.
    static QStringList rateColumn(TGest_act_taux &w, const QString &field)
    {
        QStringList out;
        RecordTableModel *m = w.rates();
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->index(r, m->columnOf(field)).data().toString();
        return out;
    }
};

TEST_F(GestActTaux, RatesFollowTheActivityAndShowThreeDecimals)
{
    TGest_act_taux w;
    w.resize(1000, 600);
    w.show();
    EXPECT_EQ(w.activities()->currentRow(), 0);
    // ABA is the first activity and current on opening, so only its three rates show, not DEB's.
    EXPECT_EQ(rateColumn(w, u("DESCRIP")), (QStringList{u("Heure"), u("Employé"), u("Jour")}));
    // 9999 (the employee's own rate) reads 9999.000, as rateDisplay gives it.
    EXPECT_EQ(rateColumn(w, u("TAUX_CLAS")),
              (QStringList{u("18.500"), lumbra::reference::rateDisplay(9999), u("150.000")}));
    EXPECT_EQ(rateColumn(w, u("TAUX_CLAS")).at(1), u("9999.000"));
    // The stored type M is displayed as "M - Machine".
    EXPECT_EQ(rateColumn(w, u("TYPE_ACT")).at(0), u("M - Machine"));

    chooseActivity(w, u("DEB"));
    EXPECT_EQ(rateColumn(w, u("DESCRIP")), QStringList{u("Machine")});

    // Incremental search on the activity code.
    QTest::keyClicks(w.searchEdit(), u("ab"));
    // Typing "ab" in lower case reaches ABA.
    EXPECT_EQ(w.activities()->value(w.activities()->currentRow(), u("CODE_ACT")), u("ABA"));
}

TEST_F(GestActTaux, NewRateTakesTheCurrentActivityAndTypeH)
{
    TGest_act_taux w;
    w.show();
    chooseActivity(w, u("DEB"));
    w.rateNavigator()->trigger(RecordNavigator::Insert);
    RecordTableModel *rates = w.rates();
    const int row = rates->currentRow();
    ASSERT_GE(row, 0);
    // Before anything is typed.
    EXPECT_EQ(rates->value(row, u("CODE_ACT")), u("DEB"));
    // Before anything is typed, the new row takes DEB from the current activity and defaults
    // TYPE_ACT to H.
    EXPECT_EQ(rates->value(row, u("TYPE_ACT")), u("H"));
    EXPECT_EQ(rates->index(row, rates->columnOf(u("TYPE_ACT"))).data().toString(),
              u("H - Homme"));

    ASSERT_TRUE(rates->setData(rates->index(row, rates->columnOf(u("DESCRIP"))), u("Voyage")));
    ASSERT_TRUE(rates->setData(rates->index(row, rates->columnOf(u("TAUX_CLAS"))), u("12.25")));
    w.rateNavigator()->trigger(RecordNavigator::Post);
    // The concatenation checks code, type and rate in one value; the 12.25 typed as text is stored
    // as that number.
    EXPECT_EQ(scalar(u("SELECT CODE_ACT || '/' || TYPE_ACT || '/' || TAUX_CLAS FROM TAUX "
                       "WHERE DESCRIP = ?"),
                     {u("Voyage")}),
              u("DEB/H/12.25"));
}

TEST_F(GestActTaux, EnteringTheRatesGridSavesANewActivity)
{
    TGest_act_taux w;
    w.show();
    w.activityNavigator()->trigger(RecordNavigator::Insert);
    RecordTableModel *acts = w.activities();
    const int row = acts->currentRow();
    ASSERT_TRUE(acts->setData(acts->index(row, acts->columnOf(u("CODE_ACT"))), u("PLA")));
    ASSERT_TRUE(acts->setData(acts->index(row, acts->columnOf(u("NOM_ACT"))), u("Plantation")));
    // Until it is posted, the new activity is not in the table.
    EXPECT_EQ(count(u("SELECT count(*) FROM ACTIVITE WHERE CODE_ACT = ?"), {u("PLA")}), 0);

    QFocusEvent focusIn(QEvent::FocusIn, Qt::MouseFocusReason);
    // The focus-in event is sent straight to the rates grid, so the posting does not depend on the
    // window's real focus handling.
    QApplication::sendEvent(w.rateGrid(), &focusIn);
    EXPECT_EQ(count(u("SELECT count(*) FROM ACTIVITE WHERE CODE_ACT = ?"), {u("PLA")}), 1);

    // Its first rate then belongs to it.
    w.rateNavigator()->trigger(RecordNavigator::Insert);
    // The first rate inserted afterwards takes the new code PLA.
    EXPECT_EQ(w.rates()->value(w.rates()->currentRow(), u("CODE_ACT")), u("PLA"));
}

TEST_F(GestActTaux, DeletingAnActivityTakesItsRatesAfterYesOnly)
{
    const struct {
        const char *name;
        bool yes;
        int activitiesLeft;
        int ratesLeft;
    } cases[] = {
        {"No keeps everything", false, 2, 4},
        {"Yes deletes the activity and its three rates", true, 1, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case answers the single confirmation question with its own reply and starts with an
        // empty message list.
        answerYes_ = c.yes;
        messages_.clear();
        TGest_act_taux w;
        w.show();
        chooseActivity(w, u("ABA"));
        w.activityNavigator()->trigger(RecordNavigator::Delete);
        EXPECT_EQ(messages_, QStringList{u("Désirez-vous réellement supprimer cette activité et "
                                           "tous ses taux ?")});
        // The No case leaves the database untouched, so the Yes case that follows starts from the
        // same two activities and four rates.
        EXPECT_EQ(count(u("SELECT count(*) FROM ACTIVITE")), c.activitiesLeft);
        EXPECT_EQ(count(u("SELECT count(*) FROM TAUX")), c.ratesLeft);
        // The other activity's rate is never touched.
        EXPECT_EQ(count(u("SELECT count(*) FROM TAUX WHERE CODE_ACT = ?"), {u("DEB")}), 1);
    }
    // After the Yes case, no rate of ABA remains.
    EXPECT_EQ(count(u("SELECT count(*) FROM TAUX WHERE CODE_ACT = ?"), {u("ABA")}), 0);
}

TEST_F(GestActTaux, RateColumnsAreEditableOnlyWhileTheScreenIsShown)
{
    TGest_act_taux w;
    RecordTableModel *rates = w.rates();
    const QModelIndex cell = rates->index(0, rates->columnOf(u("TAUX_CLAS")));
    // Before the screen is shown, the rates model refuses edits.
    EXPECT_FALSE(rates->flags(cell) & Qt::ItemIsEditable);
    w.show();
    EXPECT_TRUE(rates->flags(cell) & Qt::ItemIsEditable);

    QTest::mouseClick(w.closeButton(), Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    // Closing the screen makes the rates read-only again.
    EXPECT_FALSE(rates->flags(cell) & Qt::ItemIsEditable);
}

TEST_F(GestActTaux, PrintListsTheActivitiesAndTheirRates)
{
    // Reading the PDF back needs pdftotext, so the test is skipped without it.
    if (!havePdfToText())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    TGest_act_taux w;
    const QString file = dir_.filePath(u("ActTrav.pdf"));
    ASSERT_TRUE(w.printToPdf(file));
    const QString text = pdfText(file);
    EXPECT_TRUE(text.contains(u("LISTES DES ACTIVITÉS ET DES TAUX"))) << text.toStdString();
    EXPECT_TRUE(text.contains(u("9999.000"))) << text.toStdString();
    EXPECT_TRUE(text.contains(u("Débardage"))) << text.toStdString();
    // Rates by description within their activity.
    EXPECT_LT(text.indexOf(u("Employé")), text.indexOf(u("Heure")));
    // Jour is the last of ABA's rates by description and Machine is DEB's only rate, so each
    // activity's rates print together, ABA's before DEB's.
    EXPECT_LT(text.indexOf(u("Jour")), text.indexOf(u("Machine")));
}

}  // namespace
