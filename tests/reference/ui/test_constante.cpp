/*
 * Drives the constants screen TConstante offscreen on the rates-screen fixture, whose fake lookups
 * supply account, contract and revenue names. The tests cover what the screen shows on opening,
 * saving when it closes by button or by Esc, tab order, the cumulative update run on the window as
 * typed, and a lookup failure. The stored helper reads a column of the CONSTANT row back, while
 * type and choose reproduce user input closely enough to fire the screen's own handlers.
 */
#include "rates_screen_fixture.h"

#include "reference/ui/constante.h"
#include "widgets/date_edit.h"
#include "widgets/lookup_combo.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using lumbra::testing::u;
using lumbra::ui::LookupCombo;
using lumbra::ui::TConstante;

namespace {

class Constante : public lumbra::testing::RatesScreenTest {
protected:
    QVariant stored(const char *column)
    {
        // No WHERE clause is needed: scalar returns the first row's value, and the table holds the
        // one settings row.
        return scalar(u("SELECT %1 FROM CONSTANT").arg(u(column)));
    }
    /// Types text into a box as the user does (focus, then the text replacing the
    /// selection; insert() because QTest types no accented letter).
    static void type(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        edit->selectAll();
        edit->insert(text);
    }
    /// Chooses the row of key in a drop-down as a click in its list does.
    static void choose(LookupCombo *combo, const QString &key)
    {
        const int row = combo->rowOfKey(key);
        ASSERT_GE(row, 0) << key.toStdString();
        combo->setCurrentIndex(row);
        // setCurrentIndex alone does not emit activated, which Qt sends only for user choices, so
        // the signal is raised here to run the screen's handler as a click would.
        emit combo->activated(row);
    }
};

TEST_F(Constante, OpeningShowsAvantageNamesAndTheStoredRow)
{
    // The account number 99999 is absent from the fake chart of accounts, which the next checks
    // rely on.
    exec(u("UPDATE CONSTANT SET POUR_REV2 = 4, POS_VAC = '1', NO_GL_CONT = '99999', "
           "CONTRAT_US = 'C-200'"));
    TConstante w;
    EXPECT_EQ(w.windowTitle(), u("Gestion financière - Gestion des constantes"));
    // Caption 1 reads "Vacances" because the fixture replaced the first fake revenue name.
    EXPECT_EQ(w.revenueCaption(1)->text(), u("Vacances"));
    EXPECT_EQ(w.revenueCaption(20)->text(), u("Revenu 20"));
    EXPECT_EQ(w.revenuePercentEdit(2)->text(), u("4"));
    // POS_VAC "1" checks button 0: slot n maps to button n - 1, just as button 13 below stores
    // "14".
    EXPECT_TRUE(w.vacationButtons()->button(0)->isChecked());
    EXPECT_EQ(w.lookupFor(u("CONTRAT_US"))->value(), QVariant(u("C-200")));
    // A number the chart of accounts no longer holds still shows, and is kept.
    EXPECT_EQ(w.lookupFor(u("NO_GL_CONT"))->value(), QVariant(u("99999")));
    w.accept();
    // Accepting saves the row, keeping the unknown account number instead of clearing it.
    EXPECT_EQ(stored("NO_GL_CONT"), u("99999"));
}

TEST_F(Constante, ChangesAreSavedWhenTheScreenCloses)
{
    const struct {
        const char *name;
        bool byEscape;  // Esc leaves the focus in the box being typed in
    } cases[] = {{"Fermer", false}, {"Esc", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The CONSTANT row outlives each screen within the loop, so these columns are reset before
        // every case to start both closings from the same values.
        exec(u("UPDATE CONSTANT SET POUR_REV3 = NULL, POS_VAC = NULL, APP_CORDE = 'N', "
               "NO_GL_BANQ = NULL, DED_INV2 = NULL, DATE_D_MEM = NULL"));
        TConstante w;
        w.show();
        w.activateWindow();
        // Waiting for activation makes the mouse and key clicks that follow reach the window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));

        QTest::mouseClick(w.vacationButtons()->button(13), Qt::LeftButton);  // "14."
        qobject_cast<QCheckBox *>(w.editorFor(u("APP_CORDE")))->click();
        choose(w.lookupFor(u("NO_GL_BANQ")), u("10100"));
        w.referenceStartEdit()->setValue(QDate(2024, 1, 7));
        type(qobject_cast<QLineEdit *>(w.editorFor(u("DED_INV2"))), u("Écorçage"));
        type(w.revenuePercentEdit(3), u("4.5"));

        // Esc is pressed while the percentage box still has focus, so the close must commit that
        // box's pending text; the 4.5 check below proves it did.
        if (c.byEscape)
            QTest::keyClick(w.revenuePercentEdit(3), Qt::Key_Escape);
        else
            QTest::mouseClick(w.findChild<QPushButton *>(u("closeButton")), Qt::LeftButton);
        EXPECT_FALSE(w.isVisible());

        EXPECT_DOUBLE_EQ(stored("POUR_REV3").toDouble(), 4.5);
        EXPECT_EQ(stored("POS_VAC"), u("14"));
        EXPECT_EQ(stored("APP_CORDE"), u("O"));
        EXPECT_EQ(stored("NO_GL_BANQ"), u("10100"));
        EXPECT_EQ(stored("DED_INV2"), u("Écorçage"));
        // The date 2024-01-07 is stored as "2024/01/07".
        EXPECT_EQ(stored("DATE_D_MEM"), u("2024/01/07"));
    }
}

TEST_F(Constante, TabRunsDownTheTwentyPercentagesBeforeTheVacationButtons)
{
    // With slot 1 stored, button 0 is the checked one, which is where Tab into the group is
    // expected to land.
    exec(u("UPDATE CONSTANT SET POS_VAC = '1'"));
    TConstante w;
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    const struct {
        const char *name;
        QWidget *from;
        QWidget *to;
    } cases[] = {
        {"1. to 2.", w.revenuePercentEdit(1), w.revenuePercentEdit(2)},
        {"10. to 11.", w.revenuePercentEdit(10), w.revenuePercentEdit(11)},
        {"20. to the vacation buttons", w.revenuePercentEdit(20),
         w.vacationButtons()->button(0)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.from->setFocus();
        QTest::keyClick(c.from, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), c.to);
    }
}

TEST_F(Constante, CumulativeUpdateCountsTheReferenceWindowEnds)
{
    // No starting VOL_DEMAND is set here, so the first total is exactly the 10 posted.
    insert(u("Invpe"), {{u("ID_TRANSAC"), u("INVP")}, {u("PROVENANCE"), u("P")}});
    const struct {
        const char *type;
        double volume;
        const char *when;
    } transactions[] = {
        {"D", 10, "2024-03-01T00:00:00"},  // first day of the window
        {"E", 20, "2024-03-31T16:45:00"},  // last day, afternoon
        {"R", 5, "2024-03-15T00:00:00"},
        {"D", 99, "2024-02-29T23:59:59"},  // day before
        {"D", 99, "2024-04-01T00:00:00"},  // day after
    };
    for (const auto &t : transactions) {
        insert(u("Transact"), {{u("ID_TRANSAC"), u("INVP")}, {u("TYPE_TRANS"), u(t.type)},
                               {u("VOLUME"), t.volume}, {u("DATE_TRANS"), u(t.when)}});
    }
    insert(u("Livraiso"), {{u("ID_TRANSAC"), u("INVP")}, {u("VOL_BRUT"), 7.0},
                           {u("DATE_LIVRE"), u("2024-03-31T10:00:00")}});

    TConstante w;
    w.show();
    // The window as typed, not yet saved.
    w.referenceStartEdit()->setValue(QDate(2024, 3, 1));
    w.referenceEndEdit()->setValue(QDate(2024, 3, 31));
    QTest::mouseClick(w.updateCumulativesButton(), Qt::LeftButton);

    const auto volume = [this](const char *column) {
        return scalar(u("SELECT %1 FROM Invpe WHERE ID_TRANSAC = 'INVP'").arg(u(column)))
            .toDouble();
    };
    EXPECT_DOUBLE_EQ(volume("VOL_DEMAND"), 10.0);
    EXPECT_DOUBLE_EQ(volume("VOL_ACCORD"), 20.0);
    EXPECT_DOUBLE_EQ(volume("VOL_COUPE"), 5.0);
    EXPECT_DOUBLE_EQ(volume("VOL_DEBARD"), 5.0);
    EXPECT_DOUBLE_EQ(volume("VOL_LIVRE"), 7.0);
    // Three transactions count (D 10, E 20, R 5); the 02-29 and 04-01 rows lie outside the window.
    EXPECT_EQ(w.updateResultLabel()->text(),
              u("Mise à jour terminée : 3 transaction(s) et 1 livraison(s) ajoutée(s)."));
    // A successful update reports only through the label, with no message box.
    EXPECT_TRUE(messages_.isEmpty()) << messages_.join(u(" | ")).toStdString();
}

TEST_F(Constante, MissingAvantageFilesShowTheirMessageAndKeepTheRow)
{
    // Every fake list call will now throw with this text.
    lookups_->failure = u("Le fichier « LIVRE.DBF » est introuvable.");
    exec(u("UPDATE CONSTANT SET NO_GL_BANQ = '10100'"));
    TConstante w;
    // Opening shows the failure text once and still builds the screen.
    EXPECT_EQ(messages_, QStringList{u("Le fichier « LIVRE.DBF » est introuvable.")});
    // The stored account still shows, although no list could be loaded to name it.
    EXPECT_EQ(w.lookupFor(u("NO_GL_BANQ"))->value(), QVariant(u("10100")));
    w.accept();
    EXPECT_EQ(scalar(u("SELECT NO_GL_BANQ FROM CONSTANT")), u("10100"));
}

}  // namespace
