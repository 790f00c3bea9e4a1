// The period, cumulative, year-closing and history screens driven through their
// widgets, offscreen, checking what reaches the pay database.

#include "pay/ui/period_screens_fixture.h"

#include "app/formats.h"
#include "app/ui/main_menu.h"
#include "app/ui/menu_princ.h"
#include "app/ui/screen_opening.h"
#include "pay/periods.h"
#include "pay/ui/employe.h"
#include "pay/ui/fiche_ferm.h"
#include "pay/year_closing.h"
#include "pay/ui/gest_hist.h"
#include "pay/ui/periode.h"
#include "widgets/date_edit.h"
#include "widgets/lookup_combo.h"
#include "widgets/record_table_model.h"

#include <algorithm>

#include <QAction>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace lumbra::testing {
namespace {

using ui::TPeriode;

// Starting a period from the screen's proposal writes the new start and end into CONSTANT, hides
// the window, shows the history label and reports once. Marking every SDERP row transferred first
// keeps the screen from refusing the start.
TEST_F(PeriodScreens, PeriodStartSetsTheDatesAndClosesTheWindow)
{
    // The demo's pay in progress counts as transferred (the transfer sets it).
    exec(u("UPDATE SDERP SET TRANS_PAIE = 1"));
    // The current end is read before the screen opens, because the proposal is expected at the
    // entry just after it in the end-date list.
    const QString end = single(u("SELECT DATE_FIN FROM CONSTANT")).toString();
    // The calendar comes from the file at settings().avantagePath, and this test expects 52 end
    // dates in it.
    const QStringList calendar = pay::periodEndDates(settings().avantagePath);
    ASSERT_EQ(calendar.size(), 52);
    TPeriode screen;
    screen.show();
    // Opening and closing the popup twice checks that filling the list again does not append a
    // second copy: the comparison of the first 52 entries below would still pass, but entry 52
    // would be the calendar's first date instead of a date after its last.
    screen.endDate()->showPopup();
    screen.endDate()->hidePopup();
    screen.endDate()->showPopup();
    screen.endDate()->hidePopup();
    // The calendar's dates once each, then the next year's at the calendar's spacing.
    QStringList offered;
    // Every entry is collected, not only the calendar's part, so the tail that runs into the next
    // year can be checked.
    for (int i = 0; i < screen.endDate()->count(); ++i)
        offered << screen.endDate()->itemText(i);
    // The first 52 entries must equal the calendar in its own order.
    EXPECT_EQ(offered.mid(0, 52), calendar);
    // Dates are stored and shown as yyyy/MM/dd strings, so each one is parsed with that pattern
    // before any date arithmetic.
    const QDate last = QDate::fromString(calendar.last(), u("yyyy/MM/dd"));
    // Entry 52 is read next, so the list must reach past the calendar.
    ASSERT_GT(offered.size(), 52);
    // The first added date is one week after the calendar's last date.
    EXPECT_EQ(offered[52], last.addDays(7).toString(u("yyyy/MM/dd")));
    // Together with the check below, this shows the list runs to the last weekly date still inside
    // the following year: the final entry is in that year, and one more week would leave it.
    EXPECT_EQ(QDate::fromString(offered.last(), u("yyyy/MM/dd")).year(), last.year() + 1);
    EXPECT_GT(QDate::fromString(offered.last(), u("yyyy/MM/dd")).addDays(7).year(),
              last.year() + 1);
    // The end proposed is the first one after the current end; the start, the day after it.
    const int next = screen.endDate()->findText(end) + 1;
    // findText returns -1 when the current end is not in the list, which makes next 0, the first
    // entry.
    EXPECT_EQ(screen.endDate()->currentIndex(), next);
    const QDate first = QDate::fromString(end, u("yyyy/MM/dd")).addDays(1);
    // The proposed start is the day after the current end, whatever end is chosen.
    EXPECT_EQ(screen.startDate()->value(), first);
    // Nothing has run yet, so the cumulatives label stays hidden.
    EXPECT_FALSE(screen.findChild<QLabel *>(u("cumulativesDone"))->isVisibleTo(&screen));

    // A real click goes through the button's signal, as the clerk's would.
    QTest::mouseClick(screen.findChild<QPushButton *>(u("startButton")), Qt::LeftButton);

    // Success leaves no error, marks the screen started, hides it and shows the history label,
    // which can still be checked on the hidden window.
    EXPECT_EQ(errors_, QStringList());
    EXPECT_TRUE(screen.started());
    EXPECT_FALSE(screen.isVisible());
    EXPECT_TRUE(screen.findChild<QLabel *>(u("historyDone"))->isVisibleTo(&screen));
    // The new start is stored in the same yyyy/MM/dd form as the dates that were read.
    EXPECT_EQ(single(u("SELECT DATE_DEBUT FROM CONSTANT")).toString(),
              first.toString(u("yyyy/MM/dd")));
    EXPECT_EQ(single(u("SELECT DATE_FIN FROM CONSTANT")).toString(), screen.endDate()->itemText(next));
    // Bug 2026-12-13: the window closed without a word.
    ASSERT_EQ(messages_.size(), 1);
    EXPECT_TRUE(messages_[0].startsWith(u("Nouvelle période du %1 au %2 partie :")
                                            .arg(first.toString(u("yyyy/MM/dd")), offered[next])))
        << messages_[0].toStdString();
}

// Bug 2026-12-13: the end-date list stopped at the calendar's last date, so no period
// of the next year could start in December.
TEST_F(PeriodScreens, PeriodsStartIntoTheNextYear)
{
    // The current period is set to the calendar's last week, starting six days before its last
    // end, so the only later end the screen can propose comes from the part of the list after the
    // calendar.
    const QStringList calendar = pay::periodEndDates(settings().avantagePath);
    exec(u("UPDATE CONSTANT SET DATE_DEBUT = ?, DATE_FIN = ?"),
         {QDate::fromString(calendar.last(), u("yyyy/MM/dd")).addDays(-6).toString(u("yyyy/MM/dd")),
          calendar.last()});
    exec(u("UPDATE SDERP SET TRANS_PAIE = 1"));
    TPeriode screen;
    screen.show();
    const QDate newYear = QDate::fromString(calendar.last(), u("yyyy/MM/dd")).addDays(7);
    // The proposal is one week after the calendar's last date, in the next year.
    EXPECT_EQ(screen.endDate()->currentText(), newYear.toString(u("yyyy/MM/dd")));
    QTest::mouseClick(screen.findChild<QPushButton *>(u("startButton")), Qt::LeftButton);
    EXPECT_EQ(errors_, QStringList());
    EXPECT_EQ(single(u("SELECT DATE_FIN FROM CONSTANT")).toString(),
              newYear.toString(u("yyyy/MM/dd")));
}

// Bug 2026-12-13: the start date box showed "2026-12-13", would not take "20261220" as
// the other date boxes do, and the window was too narrow for its title.
TEST_F(PeriodScreens, PeriodDialogDateBoxAndTitle)
{
    TPeriode screen;
    screen.show();
    // The start box is a ui::DateEdit and is expected to show its value as yyyy/MM/dd.
    ui::DateEdit *box = screen.startDate();
    EXPECT_EQ(box->text(), box->value().toString(u("yyyy/MM/dd")));
    // The box is emptied first, so the eight typed digits form the whole date.
    box->setValue(QDate());
    box->setFocus();
    QTest::keyClicks(box, u("20261220"));
    // Eight digits with no separators are read as year, month and day.
    EXPECT_EQ(box->value(), QDate(2026, 12, 20));
    EXPECT_EQ(box->text(), u("2026/12/20"));
    // The window must be at least as wide as its title as drawn in its font.
    EXPECT_GE(screen.minimumWidth(), screen.fontMetrics().horizontalAdvance(screen.windowTitle()));
}

// Bug 2026-12-13: "Nb.paie: " kept the count of the closed period.
TEST_F(PeriodScreens, PayCountFollowsThePeriodStart)
{
    // With every pay transferred the start below cannot be refused.
    exec(u("UPDATE SDERP SET TRANS_PAIE = 1"));
    ASSERT_GT(single(u("SELECT count(*) FROM Emp_pay")).toInt(), 0);
    ui::TMenu_princ w;
    // The label is filled once here; after the start nothing calls this again.
    w.refreshCompanyAndPeriod();
    EXPECT_EQ(w.payCountLabel()->text(),
              u("Nb.paie: %1").arg(single(u("SELECT count(*) FROM Emp_pay")).toInt()));
    TPeriode screen;
    screen.show();
    // start() is called directly, not through the button.
    screen.start();
    ASSERT_TRUE(screen.started()) << errors_.join(u'|').toStdString();
    // The menu's label must drop to 0 without another refresh call, so it has to follow the period
    // start on its own.
    EXPECT_EQ(w.payCountLabel()->text(), u("Nb.paie: 0"));
}

TEST_F(PeriodScreens, PeriodStartRefusedWithAPayNotTransferred)
{
    const QString end = single(u("SELECT DATE_FIN FROM CONSTANT")).toString();
    // One pay row on the current end with TRANS_PAIE false is enough to block a new period.
    exec(u("INSERT INTO SDERP (EPNUM, CONTRAT, DATE_FIN, TRANS_PAIE) VALUES (?, ?, ?, ?)"),
         {u("1001"), u("C-2026-01"), end, false});
    TPeriode screen;
    screen.show();
    // The list is filled and its first entry chosen, so a refusal cannot come from a missing end
    // date.
    screen.endDate()->fill();
    screen.endDate()->setCurrentIndex(0);
    QTest::mouseClick(screen.findChild<QPushButton *>(u("startButton")), Qt::LeftButton);
    // The refusal gives this one error; the window still closes, is not started and CONSTANT keeps
    // its end.
    EXPECT_EQ(errors_, QStringList{u("Impossible il y a des paies non transférrées !!")});
    EXPECT_FALSE(screen.started());
    EXPECT_FALSE(screen.isVisible());
    EXPECT_EQ(single(u("SELECT DATE_FIN FROM CONSTANT")).toString(), end);
}

TEST_F(PeriodScreens, MainWindowPeriodPanelShowsTheNewDates)
{
    exec(u("UPDATE SDERP SET TRANS_PAIE = 1"));
    ui::TMenu_princ w;
    ui::buildMainMenus(w);
    w.refreshCompanyAndPeriod();
    QAction *item = nullptr;
    // Action texts carry '&' mnemonics, so the ampersands are removed before comparing.
    for (QAction *a : w.menuPay()->actions()) {
        if (a->text().remove(u'&') == u("Partir une nouvelle période de paie forestière"))
            item = a;
    }
    ASSERT_NE(item, nullptr);
    // The modal window is driven as soon as it shows.
    QTimer::singleShot(0, [] {
        auto *screen = ui::currentScreen<TPeriode>().data();
        ASSERT_NE(screen, nullptr);
        screen->endDate()->fill();
        // Index 51 is the calendar's last date, which the period label must show afterward.
        screen->endDate()->setCurrentIndex(51);
        screen->start();
    });
    item->trigger();
    EXPECT_TRUE(w.periodLabel()->text().contains(pay::periodEndDates(settings().avantagePath).last()))
        << w.periodLabel()->text().toStdString();
}

TEST_F(PeriodScreens, UtilitiesItemsInTheirOrder)
{
    ui::TMenu_princ w;
    ui::buildMainMenus(w);
    QStringList items;
    // Separators are recorded as "-" so the expected layout can list them.
    for (QAction *a : w.menuUtilities()->actions())
        items << (a->isSeparator() ? u("-") : a->text().remove(u'&'));
    const QStringList expected = {u("Gestion des constantes et numéro de grand livre"),
                                  u("Gestion des cumulatifs de paie par contrat"),
                                  u("Gestion des activités forestières")};
    EXPECT_EQ(items.mid(0, 3), expected);
    const qsizetype closing = items.indexOf(u("Fermeture d'année"));
    // The closing item must not be first, so the separator before it can be read at closing - 1.
    ASSERT_GT(closing, 0);
    // From the separator before the closing item to the end of the menu, items and separators must
    // match in order.
    EXPECT_EQ(items.mid(closing - 1),
              (QStringList{u("-"), u("Fermeture d'année"), u("-"), u("Mise à jour de l'historique"),
                           u("-"), u("Renverser les cumulatifs d'une période "),
                           u("Reconstruction des cumulatifs par contrat"), u("-"),
                           u("Accès D Depot salaire homme et machine"), u("-"),
                           u("Fusion des cumulatifs par contrat (si erreur)"), u("-")}));
    for (QAction *a : w.menuUtilities()->actions()) {
        if (a->text().remove(u'&') == u("Reconstruction des cumulatifs par contrat")) {
            // The reconstruction item is listed but disabled.
            EXPECT_FALSE(a->isEnabled());
        }
    }
}

TEST_F(PeriodScreens, YearClosingRunsOnlyOnYes)
{
    // Only the two rows below remain: one without advance and one with an advance of 40.
    exec(u("DELETE FROM CUMULE"));  // the demo's own cumulatives aside
    exec(u("INSERT INTO CUMULE (EPNUM, NO_CONTRAT, AVANCE_H, REV_BRUT_H) VALUES (?, ?, ?, ?)"),
         {u("1001"), u("C-2026-01"), 0.0, 500.0});
    exec(u("INSERT INTO CUMULE (EPNUM, NO_CONTRAT, AVANCE_H, REV_BRUT_H) VALUES (?, ?, ?, ?)"),
         {u("1002"), u("C-2026-01"), 40.0, 500.0});
    // The first pass answers no and must change nothing; the second answers yes and runs the
    // closing.
    for (bool yes : {false, true}) {
        answerYes_ = yes;
        // A new screen each pass, since a click on the closing button hides the window.
        ui::TFiche_ferm screen;
        screen.show();
        EXPECT_EQ(screen.windowTitle(), u("Lumbra - Fermeture d'année"));
        QTest::mouseClick(screen.findChild<QPushButton *>(u("closeYearButton")), Qt::LeftButton);
        EXPECT_FALSE(screen.isVisible());
        // On yes one row is left: by the final message, one row is zeroed except its advances and
        // one is deleted.
        EXPECT_EQ(single(u("SELECT count(*) FROM CUMULE")).toInt(), yes ? 1 : 2);
    }
    // The year asked about comes from pay::yearToClose(), so the question text is built from it.
    const int year = pay::yearToClose();
    const QString question = u("Voulez-vous réellement fermer votre année ?\n\nAnnée à fermer : %1")
                                 .arg(year);
    EXPECT_TRUE(std::any_of(messages_.cbegin(), messages_.cend(),
                            [&](const QString &m) { return m.startsWith(question); }))
        << messages_.join(u'|').toStdString();
    // The row that is left has its REV_BRUT_H set to 0.
    EXPECT_EQ(single(u("SELECT REV_BRUT_H FROM CUMULE")).toDouble(), 0);
    EXPECT_TRUE(messages_.last().startsWith(u("Fermeture de l'année %1 terminée : 1 cumulatif(s) "
                                              "remis à 0 sauf les avances, 1 supprimé(s)")
                                                .arg(year)))
        << messages_.last().toStdString();
}

// Bug 2026-12-13: in December the window proposed the year before and "Oui" reset the
// current year's cumulatives without a word about the pay already archived after it.
TEST_F(PeriodScreens, YearClosingWarnsWhenTheArchiveHoldsPayOfALaterYear)
{
    const int year = pay::yearToClose();
    // The archive gets one period inside the year and two after its December 31, the later one in
    // February.
    exec(u("DELETE FROM PAYEE"));
    for (const QString &end : {u("%1/06/07").arg(year), u("%1/01/10").arg(year + 1),
                               u("%1/02/14").arg(year + 1)})
        exec(u("INSERT INTO PAYEE (EPNUM, CONTRAT, DATE_FIN) VALUES (?, ?, ?)"),
             {u("1001"), u("C-2026-01"), end});
    // Answering no after the warning must leave CUMULE untouched.
    answerYes_ = false;  // the clerk reads the warning and keeps the default
    const int before = single(u("SELECT count(*) FROM CUMULE")).toInt();
    ui::TFiche_ferm screen;
    screen.show();
    QTest::mouseClick(screen.findChild<QPushButton *>(u("closeYearButton")), Qt::LeftButton);
    ASSERT_FALSE(messages_.isEmpty());
    // The warning counts the two later periods and names the latest end date.
    EXPECT_TRUE(messages_.last().contains(
        u("Attention : les archives de paie contiennent déjà 2 période(s) terminée(s) après le "
          "%1/12/31 (la dernière le %2/02/14).").arg(year).arg(year + 1)))
        << messages_.last().toStdString();
    EXPECT_EQ(single(u("SELECT count(*) FROM CUMULE")).toInt(), before);
}

TEST_F(PeriodScreens, HistoryListsOneEmployeesRangeBothEndsIncludedAndSavesEdits)
{
    // The demo's own archive aside: its periods move with the day the demo is made.
    exec(u("DELETE FROM PAYEE"));
    exec(u("DELETE FROM TRAV_PAY"));
    // Three periods of 1001 one week apart, with a gross of 10 each.
    for (const char *end : {"2026/03/07", "2026/03/14", "2026/03/21"})
        exec(u("INSERT INTO PAYEE (ID, EPNUM, CONTRAT, DATE_FIN, GBRUTHOM) VALUES (?, ?, ?, ?, ?)"),
             {100, u("1001"), u("C-2026-01"), u(end), 10.0});
    // An employee who is not picked, inside the range, must not be listed.
    exec(u("INSERT INTO PAYEE (ID, EPNUM, CONTRAT, DATE_FIN) VALUES (?, ?, ?, ?)"),
         {101, u("1002"), u("C-2026-01"), u("2026/03/14")});
    exec(u("INSERT INTO TRAV_PAY (EPNUM, DATE_FIN, MONTANT) VALUES (?, ?, ?)"),
         {u("1001"), u("2026/03/14"), 55.0});
    ui::TGest_hist screen;
    screen.show();
    // The range 03/07 to 03/14 includes both ends, so two of the three periods of 1001 are listed.
    screen.employee()->setValue(u("1001"));
    screen.fromDate()->setValue(QDate(2026, 3, 7));
    screen.toDate()->setValue(QDate(2026, 3, 14));
    screen.reload();
    ASSERT_EQ(screen.pays()->rowCount(), 2);
    // The list is sorted by end date, newest first.
    EXPECT_EQ(screen.pays()->value(0, u("DATE_FIN")).toString(), u("2026/03/14"));  // newest first
    // The one work line of 1001 on 03/14 is listed with the pays.
    EXPECT_EQ(screen.lines()->rowCount(), 1);
    // Amounts read as money, not as the stored double.
    const auto shown = [](ui::RecordTableModel *m, const char *field) {
        // Display role text, not the stored value, is what the clerk sees.
        return m->index(0, m->columnOf(u(field))).data().toString();
    };
    EXPECT_EQ(shown(screen.pays(), "GBRUTHOM"), u("10.00 $"));
    EXPECT_EQ(shown(screen.lines(), "MONTANT"), u("55.00 $"));

    // An edit posted from the list reaches PAYEE.
    EXPECT_TRUE(screen.pays()->setValue(0, u("GBRUTHOM"), 12.5));
    EXPECT_TRUE(screen.pays()->post());
    EXPECT_EQ(single(u("SELECT GBRUTHOM FROM PAYEE WHERE DATE_FIN = ?"), {u("2026/03/14")}).toDouble(),
              12.5);

    // No reload() call here: the date changes alone empty both lists when the start date falls
    // after the end date, with no error.
    screen.fromDate()->setValue(QDate(2026, 3, 15));
    screen.toDate()->setValue(QDate(2026, 3, 1));  // first date after the second
    EXPECT_EQ(screen.pays()->rowCount(), 0);
    EXPECT_EQ(screen.lines()->rowCount(), 0);
    EXPECT_EQ(errors_, QStringList());
}

TEST_F(PeriodScreens, CumulativesFollowTheEmployeeAndNewRowsBelongToHim)
{
    exec(u("DELETE FROM CUMULE"));  // the demo's own cumulatives aside
    exec(u("INSERT INTO CUMULE (EPNUM, NO_CONTRAT, REV_BRUT_H) VALUES (?, ?, ?)"),
         {u("1002"), u("C-2026-01"), 321.0});
    ui::TEmploye screen;
    screen.resize(1200, 700);
    screen.show();
    // The labels of revenue 4 and deduction 1 come from the screen.
    EXPECT_EQ(screen.supplementaryLabel(true, 4), u("Vacances"));
    EXPECT_EQ(screen.supplementaryLabel(false, 1), u("Avance sur salaire"));
    screen.chooseEmployee(u("1002"));
    ASSERT_EQ(screen.cumulatives()->rowCount(), 1);
    // Grouping may use a space or a no-break space, so both are removed before the first three
    // digits are compared.
    EXPECT_EQ(screen.amountBox(u("REV_BRUT_H"))->text().remove(u' ').remove(QChar(0xa0)).left(3),
              u("321"));

    // An amount box emptied goes back to 0.
    QLineEdit *box = screen.amountBox(u("TPS"));
    // A value of 4.5 is stored first, so the box has something to lose.
    screen.cumulatives()->setValue(0, u("TPS"), 4.5);
    box->setFocus();
    // clear() does not emit textEdited, so that signal and editingFinished are emitted by hand, as
    // a clerk's erasing would.
    box->clear();
    emit box->textEdited(QString());
    emit box->editingFinished();
    // The emptied box reads as 0, and the record stores 0, not null.
    EXPECT_EQ(fmt::parseNumber(box->text()), 0.0) << box->text().toStdString();
    EXPECT_EQ(screen.cumulatives()->value(0, u("TPS")).toDouble(), 0.0);
    EXPECT_FALSE(screen.cumulatives()->value(0, u("TPS")).isNull());

    // Another employee shows only his own cumulatives, none here.
    screen.chooseEmployee(u("1003"));
    EXPECT_EQ(screen.cumulatives()->rowCount(), 0);
    ASSERT_TRUE(screen.cumulatives()->insertRecord());
    // Only the contract is set; the new row gets 1003 as its EPNUM.
    screen.cumulatives()->setValue(0, u("NO_CONTRAT"), u("C-2026-02"));
    ASSERT_TRUE(screen.cumulatives()->post());
    EXPECT_EQ(single(u("SELECT EPNUM FROM CUMULE WHERE NO_CONTRAT = ?"), {u("C-2026-02")}).toString(),
              u("1003"));
    // A field left unset is stored as 0.
    EXPECT_EQ(single(u("SELECT REV_BRUT_M FROM CUMULE WHERE NO_CONTRAT = ?"), {u("C-2026-02")}).toDouble(),
              0);
}

// Regression: the cumulatives screen kept what it read when it opened; a period start
// or a closing run meanwhile did not show. Activated, it reads them again.
TEST_F(PeriodScreens, CumulativesAreReadAgainWhenTheScreenIsActivated)
{
    exec(u("DELETE FROM CUMULE"));
    exec(u("INSERT INTO CUMULE (EPNUM, NO_CONTRAT, REV_BRUT_H) VALUES (?, ?, ?)"),
         {u("1002"), u("C-2026-01"), 321.0});
    // The main window's work area: another control beside the screen.
    QWidget workArea;
    // Another control in the same window lets focus leave the screen and come back.
    auto *elsewhere = new QLineEdit(&workArea);
    auto *screen = new ui::TEmploye(&workArea);
    auto *layout = new QHBoxLayout(&workArea);
    layout->addWidget(elsewhere);
    layout->addWidget(screen);
    workArea.resize(1300, 700);
    workArea.show();
    workArea.activateWindow();
    // Focus changes count only once the window is active, so the test waits for that.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&workArea));
    screen->chooseEmployee(u("1002"));
    ASSERT_EQ(screen->cumulatives()->rowCount(), 1);

    elsewhere->setFocus();
    // A row is added directly in the database while focus is elsewhere.
    exec(u("INSERT INTO CUMULE (EPNUM, NO_CONTRAT, REV_BRUT_H) VALUES (?, ?, ?)"),
         {u("1002"), u("C-2026-02"), 50.0});
    // The screen does not see the new row until it is activated again.
    EXPECT_EQ(screen->cumulatives()->rowCount(), 1);
    screen->employeeGrid()->setFocus();
    // Focus back on its employee grid makes it read the cumulatives again.
    EXPECT_EQ(screen->cumulatives()->rowCount(), 2);
}

// Bug 2026-12-13: the cumulatives box showed "1341.5", and a typed "abc" went back to
// the old value without a word.
TEST_F(PeriodScreens, CumulativeBoxesShowMoneyAndRefuseWhatIsNotAnAmount)
{
    exec(u("DELETE FROM CUMULE"));
    exec(u("INSERT INTO CUMULE (EPNUM, NO_CONTRAT, REV_BRUT_H) VALUES (?, ?, ?)"),
         {u("1002"), u("C-2026-01"), 1341.5});
    ui::TEmploye screen;
    screen.resize(1200, 700);
    screen.show();
    screen.chooseEmployee(u("1002"));
    QLineEdit *box = screen.amountBox(u("REV_BRUT_H"));
    // The stored 1341.5 shows as money, with grouping and the dollar sign.
    EXPECT_EQ(box->text(), u("1 341.50 $"));
    screen.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
    box->setFocus();
    // With focus the box shows the plain number, ready to be typed over.
    EXPECT_EQ(box->text(), u("1341.50"));  // typed over without the grouping
    for (const char *bad : {"abc", "1e12", "nan"}) {
        messages_.clear();
        box->selectAll();
        QTest::keyClicks(box, u(bad));
        QTest::keyClick(box, Qt::Key_Return);
        // Each refused entry gives one message naming the field and the text, and the stored value
        // stays 1341.5.
        ASSERT_EQ(messages_.size(), 1) << bad;
        EXPECT_TRUE(messages_[0].startsWith(u("Revenu brut Homme invalide : « %1 »").arg(u(bad))))
            << messages_[0].toStdString();
        EXPECT_EQ(screen.cumulatives()->value(0, u("REV_BRUT_H")).toDouble(), 1341.5);
    }
    messages_.clear();
    box->selectAll();
    // A decimal comma is accepted; after posting, the database holds 12.5.
    QTest::keyClicks(box, u("12,5"));
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(messages_, QStringList());
    ASSERT_TRUE(screen.cumulatives()->post());
    EXPECT_EQ(single(u("SELECT REV_BRUT_H FROM CUMULE WHERE EPNUM = ?"), {u("1002")}).toDouble(),
              12.5);
}

}  // namespace
}  // namespace lumbra::testing
