// The repayment window opened from the pay screen's deductions, and the confirmed
// synchronisations of the "Utilitaires" menu, offscreen on a copy of the demo.

#include "accounting/ui/avantage.h"
#include "app/ui/main_menu.h"
#include "app/ui/menu_princ.h"
#include "app/ui/screen_opening.h"
#include "data/avantage/ava_table.h"
#include "pay/ui/paie_for.h"
#include "pay/ui/period_screens_fixture.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace lumbra;
using lumbra::testing::u;

namespace {

class RepaymentScreens : public lumbra::testing::PeriodScreens {
protected:
    // Looks up an action by its caption with the '&' mnemonic markers removed; when no action
    // matches it records a non-fatal failure naming the caption and returns nullptr, so a caller
    // that goes on must check the result.
    QAction *item(QMenu *menu, const QString &caption)
    {
        for (QAction *a : menu->actions()) {
            if (a->text().remove(u'&') == caption)
                return a;
        }
        ADD_FAILURE() << caption.toStdString();
        return nullptr;
    }
    // Opens the named AVANTAGE table in the folder given by settings().avantagePath and sets its
    // index order; rows() passes an empty order.
    std::unique_ptr<avantage::AvaTable> table(const char *name, const char *order)
    {
        auto t = avantage::AvaTable::open(settings().avantagePath, u(name), true);
        t->setOrder(u(order));
        return t;
    }
    // Counts records by walking first() then next() until either returns false, so an empty table
    // gives 0.
    int rows(const char *name)
    {
        auto t = table(name, "");
        int n = 0;
        for (bool more = t->first(); more; more = t->next())
            ++n;
        return n;
    }
};

TEST_F(RepaymentScreens, DeductionDoubleClickRepaysAReceivableOfTheEmployee)
{
    ui::TMenu_princ w;
    ui::buildMainMenus(w);
    item(w.menuPay(), u("Saisie et traitement de la paye"))->trigger();
    ui::TPaie_for *pay = ui::currentScreen<ui::TPaie_for>().data();
    ASSERT_NE(pay, nullptr);
    ASSERT_TRUE(pay->goToEmployee(u("1001")));
    const QString epnum = u("1001");
    // The employee's total of AUTD3 before the repayment; the check after the double-click
    // compares against this sum plus 20 rather than a fixed total.
    const double before =
        single(u("SELECT SUM(AUTD3) FROM SDERP WHERE EPNUM = ?"), {epnum}).toDouble();

    QString shownDescription;
    int shownRows = 0;
    // The double-click opens the repayment window modally, and mouseDClick does not return until
    // that window closes. A zero-delay timer therefore runs inside the window's own event loop,
    // when it is the active modal widget. An ASSERT here only leaves the lambda.
    QTimer::singleShot(0, [&] {
        auto *window = qobject_cast<ui::TAvantage *>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        auto *grid = window->findChild<QTableWidget *>(u("receivableGrid"));
        shownRows = grid->rowCount();
        // Row 0, column 1 is the description of the first listed receivable, the oldest one.
        shownDescription = grid->item(0, 1)->text();
        auto *amount = window->findChild<QLineEdit *>(u("Edit1"));
        // The box is cleared before typing, so the amount read is exactly 20 and not appended to a
        // prefilled value.
        amount->clear();
        QTest::keyClicks(amount, u("20"));
        QTest::mouseClick(window->findChild<QPushButton *>(u("repayButton")), Qt::LeftButton);
        // Closing the window ends its event loop, which lets mouseDClick return and the checks
        // below run.
        window->accept();
    });
    QLineEdit *box = pay->findChild<QLineEdit *>(u("AUTD3"));
    ASSERT_NE(box, nullptr);
    QTest::mouseDClick(box, Qt::LeftButton);

    // The demo gives employee 1001 two open receivables, the oldest first.
    EXPECT_EQ(shownRows, 2);
    EXPECT_EQ(shownDescription, u("Équipement de sécurité"));
    EXPECT_EQ(errors_, QStringList());
    // A tolerance of 1e-9 absorbs floating-point rounding in the SQL sum.
    EXPECT_NEAR(single(u("SELECT SUM(AUTD3) FROM SDERP WHERE EPNUM = ?"), {epnum}).toDouble(),
                before + 20, 1e-9);
    EXPECT_TRUE(single(u("SELECT MEMO_PAIE FROM Emp_pay WHERE EPNUM = ?"), {epnum})
                    .toString()
                    .endsWith(u(" Équipement de sécurité Solde à rembourser : 330.00")));
    // BANQUE is ordered by BCLI, and its key is the employee number padded to ten digits; the new
    // row records the 20 taken through the pay.
    auto banque = table("BANQUE", "BCLI");
    ASSERT_TRUE(banque->findKey({u("0000001001")}));
    EXPECT_EQ(banque->text(u("BNOM")), u("Encaissement par la paie"));
    EXPECT_EQ(banque->number(u("BMNT")), 20);
}

TEST_F(RepaymentScreens, ASynchronisationAnsweredNonWritesNothing)
{
    ui::TMenu_princ w;
    ui::buildMainMenus(w);
    QAction *owners = item(w.menuUtilities(), u("Mise à jour - Propriétaire vers Fournisseurs"));
    ASSERT_NE(owners, nullptr);
    const int suppliers = rows("FOURNI");
    // The first run is answered no: the confirmation question must be the only message, and the
    // supplier count must stay the same.
    answerYes_ = false;
    owners->trigger();
    EXPECT_EQ(messages_, QStringList{u("Désirez-vous réellement effectuer cette mise à jour ")});
    EXPECT_EQ(rows("FOURNI"), suppliers);

    // Answered yes, the same item reports completion and adds suppliers.
    answerYes_ = true;
    owners->trigger();
    EXPECT_EQ(messages_.last(), u("Mise à jour terminée"));
    EXPECT_GT(rows("FOURNI"), suppliers);
    // item() already records a failure for a missing caption; the streamed caption shows which one
    // failed.
    for (const char *caption : {"Mise à jour - Propriétaire vers Clients",
                                "Mise à jour - Employés vers Clients",
                                "Mise à jour - Employés vers Fournisseurs",
                                "Mise a jour - Actions des propriétaires"})
        EXPECT_NE(item(w.menuUtilities(), u(caption)), nullptr) << caption;
}

}  // namespace
