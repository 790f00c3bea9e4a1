// The pay entry screen, offscreen, on a copy of the demo's pay database: driven
// through its widgets, checked in the database.

#include "pay/ui/paie_for.h"

#include "reference/ui/screens2_fixture.h"
#include "widgets/data_grid.h"
#include "widgets/record_table_model.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using lumbra::testing::u;

namespace {

class PaieFor : public lumbra::testing::Screens2Test {
protected:
    void SetUp() override
    {
        Screens2Test::SetUp();
        screen_ = std::make_unique<lumbra::ui::TPaie_for>();
        QObject::connect(screen_.get(), &lumbra::ui::TPaie_for::payCountChanged,
                         [this](int n) { payCount_ = n; });
        screen_->resize(1400, 900);
        screen_->show();
        screen_->InitPaie_for();
    }
    void TearDown() override
    {
        screen_.reset();
        Screens2Test::TearDown();
    }

    template <class T>
    T *child(const QString &name)
    {
        T *w = screen_->findChild<T *>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    /// Types text into a box and leaves it with Enter.
    void type(const QString &box, const QString &text)
    {
        auto *edit = child<QLineEdit>(box);
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    double pay(const char *column, const QString &epnum, const QString &contract)
    {
        return single(u("SELECT %1 FROM SDERP WHERE EPNUM = ? AND CONTRAT = ?").arg(u(column)),
                      {epnum, contract})
            .toDouble();
    }

    std::unique_ptr<lumbra::ui::TPaie_for> screen_;
    int payCount_ = -1;
};

TEST_F(PaieFor, OpensOnTheFirstEmployeeWithItsFooters)
{
    EXPECT_EQ(screen_->windowTitle(), u("Gestion financière - Paie forestière"));
    EXPECT_EQ(payCount_, 5);
    ASSERT_TRUE(screen_->goToEmployee(u("1001")));
    auto *grid = child<lumbra::ui::DataGrid>(u("payGrid"));
    EXPECT_EQ(grid->model()->rowCount(), 2);
    // G.Brut.H, G.Brut M, G.Brut C: 40 × 12.50, 10 × 85, 1500.
    EXPECT_EQ(grid->footerText(1), u("500.00 $"));
    EXPECT_EQ(grid->footerText(2), u("850.00 $"));
    EXPECT_EQ(grid->footerText(3), u("1 500.00 $"));
    // 1001 charges TPS: the footers are lime.
    EXPECT_EQ(grid->footerStyle(1).background, QColor(0x00, 0xFF, 0x00));
    EXPECT_EQ(child<QLabel>(u("machine"))->text(), u("850.00 $"));
    EXPECT_TRUE(child<QLabel>(u("salaireHomme"))->text().startsWith(u("5")));
    // Revenue 4 (vacation) is computed: its box cannot be typed into.
    EXPECT_TRUE(child<QLineEdit>(u("AUTRD4"))->isReadOnly());
}

TEST_F(PaieFor, EnrolAndAddLines)
{
    screen_->enrol(u("1005"));
    EXPECT_EQ(screen_->currentEmployee(), u("1005"));
    EXPECT_EQ(payCount_, 6);
    screen_->enrol(u("1005"));  // already in: goes to his row
    EXPECT_EQ(count(u("SELECT COUNT(*) FROM Emp_pay WHERE EPNUM = '1005'")), 1);

    auto *lines = child<lumbra::ui::DataGrid>(u("lineGrid"))->recordModel();
    ASSERT_TRUE(lines->insertRecord(true));
    const int row = lines->currentRow();
    lines->setValue(row, u("CODE_ACT"), u("ABAT"));
    lines->setValue(row, u("CONTRAT"), u("C-2026-01"));
    lines->setValue(row, u("QUANTITE"), 12.5);
    lines->setValue(row, u("TAUX"), 3.5);
    lines->setValue(row, u("TYPE_ACT"), u("H"));
    ASSERT_TRUE(lines->post());
    EXPECT_EQ(lines->value(lines->currentRow(), u("MONTANT")).toDouble(), 43.75);
    EXPECT_EQ(pay("GBRUTHOM", u("1005"), u("C-2026-01")), 43.75);
    EXPECT_EQ(child<lumbra::ui::DataGrid>(u("payGrid"))->model()->rowCount(), 1);

    // A rate of 9999 in the rate list gives the employee's own rate.
    ASSERT_TRUE(lines->insertRecord(true));
    lines->setValue(lines->currentRow(), u("CODE_ACT"), u("DEBR"));
    lines->setValue(lines->currentRow(), u("CONTRAT"), u("C-2026-02"));
    lines->setValue(lines->currentRow(), u("QUANTITE"), 2.0);
    ASSERT_TRUE(lines->post());
    auto *rates = child<QTableView>(u("rateGrid"));
    int ownRate = -1;
    for (int r = 0; r < rates->model()->rowCount(); ++r) {
        if (rates->model()->index(r, 1).data(Qt::EditRole).toDouble() >= 9999)
            ownRate = r;
    }
    ASSERT_GE(ownRate, 0);
    screen_->pickRate(ownRate);
    const double own = single(u("SELECT TAUX FROM Emp_pay WHERE EPNUM = '1005'")).toDouble();
    EXPECT_EQ(pay("GBRUTHOM", u("1005"), u("C-2026-02")), 2 * own);

    // "Agence 2" types the second project shortcut into the line.
    child<QPushButton>(u("agency2"))->click();
    EXPECT_EQ(lines->value(lines->currentRow(), u("PROJET")).toString(), u("02-2026-"));

    screen_->duplicateLine();
    EXPECT_EQ(count(u("SELECT COUNT(*) FROM Tra_real WHERE EPNUM = '1005'")), 3);
}

TEST_F(PaieFor, DesiredAmountSetsTheAdvance)
{
    ASSERT_TRUE(screen_->goToEmployee(u("1003")));
    ASSERT_TRUE(screen_->goToPayRow(u("C-2026-01")));
    const double gross = pay("GBRUTHOM", u("1003"), u("C-2026-01"));
    type(u("desired_0"), u("500"));
    EXPECT_DOUBLE_EQ(pay("AVANCE_H", u("1003"), u("C-2026-01")), 500 - gross);
    EXPECT_EQ(child<QLineEdit>(u("desired_0"))->text(), u("0"));
}

TEST_F(PaieFor, APayoutOverTheBalanceIsCapped)
{
    ASSERT_TRUE(screen_->goToEmployee(u("1004")));
    ASSERT_TRUE(screen_->goToPayRow(u("C-2026-02")));
    type(u("VACPAY"), u("1000"));
    EXPECT_TRUE(messages_.contains(u("Montant de vacance désiré trop élevé"))) << messages_.join(u("|")).toStdString();
    // The cap: the vacation left on the contract's cumulatives.
    const double cap = pay("CUM_VAC_AC", u("1004"), u("C-2026-02"));
    EXPECT_GT(cap, 200);
    EXPECT_EQ(pay("VACPAY", u("1004"), u("C-2026-02")), cap);
    EXPECT_EQ(child<QLineEdit>(u("VACPAY"))->text(), QString::number(cap, 'f', 2));
}

TEST_F(PaieFor, DeletingAnEmployeeAsksFirst)
{
    ASSERT_TRUE(screen_->goToEmployee(u("1002")));
    answerYes_ = false;
    child<QPushButton>(u("deleteEmployee"))->click();
    EXPECT_TRUE(messages_.contains(u("Désirez-vous réellement effacer toutes la paie de cet employé ? ")));
    EXPECT_EQ(count(u("SELECT COUNT(*) FROM Emp_pay WHERE EPNUM = '1002'")), 1);
    EXPECT_GT(count(u("SELECT COUNT(*) FROM SDERP WHERE EPNUM = '1002'")), 0);

    answerYes_ = true;
    child<QPushButton>(u("deleteEmployee"))->click();
    EXPECT_EQ(count(u("SELECT COUNT(*) FROM Emp_pay WHERE EPNUM = '1002'")), 0);
    EXPECT_EQ(count(u("SELECT COUNT(*) FROM SDERP WHERE EPNUM = '1002'")), 0);
    EXPECT_EQ(count(u("SELECT COUNT(*) FROM Tra_real WHERE EPNUM = '1002'")), 0);
    EXPECT_EQ(payCount_, 4);
}

}  // namespace
