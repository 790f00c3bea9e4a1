// The pay entry screen, offscreen, on a copy of the demo's pay database: driven
// through its widgets, checked in the database.

#include "pay/ui/paie_for.h"

#include "reference/ui/screens2_fixture.h"
#include "widgets/data_grid.h"
#include "widgets/lookup_combo.h"
#include "widgets/record_navigator.h"
#include "widgets/record_table_model.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QHeaderView>
#include <QTimer>
#include <QGroupBox>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QToolButton>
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
    /// Keys as a clerk types them: each to the widget that has the focus.
    void keys(const QString &text)
    {
        for (const QChar c : text) {
            ASSERT_NE(QApplication::focusWidget(), nullptr);
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        }
    }
    void press(Qt::Key key)
    {
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QTest::keyClick(QApplication::focusWidget(), key);
        // A cell editor closes on Enter through a queued call.
        QApplication::processEvents();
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

    // Regression: "Agence 2" stored its prefix as the line's project. It starts the
    // code in the project picker; the line keeps its project.
    const QVariant project = lines->value(lines->currentRow(), u("PROJET"));
    child<QPushButton>(u("agency2"))->click();
    auto *grid = child<lumbra::ui::DataGrid>(u("lineGrid"));
    auto *picker = grid->viewport()->findChild<lumbra::ui::LookupCombo *>();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->currentText(), u("02-2026-"));
    EXPECT_GE(picker->maxVisibleItems(), 15);
    EXPECT_EQ(lines->value(lines->currentRow(), u("PROJET")), project);
    QTest::keyClick(picker, Qt::Key_Escape);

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

// Regression: a line typed by keyboard was stored without a type and counted in no
// gross; only a click in the rate list fixed it, and the list ignored the keyboard.
TEST_F(PaieFor, ALineTypedByKeyboardCountsInItsPayRow)
{
    ASSERT_TRUE(screen_->goToEmployee(u("1003")));
    const double machine = pay("GBRUTMAC", u("1003"), u("C-2026-01"));
    auto *grid = child<lumbra::ui::DataGrid>(u("lineGrid"));
    auto *lines = grid->recordModel();
    screen_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen_.get()));
    grid->setFocus();
    grid->setCurrentIndex(lines->index(0, 0));
    press(Qt::Key_Insert);
    ASSERT_EQ(lines->state(), lumbra::ui::RecordTableModel::State::Insert);
    // Project, Tab, activity, Tab, Tab (its contract came with it), quantity, Tab, rate,
    // Enter: the rate typed is the machine rate of the activity.
    keys(u("01-2026-001"));
    press(Qt::Key_Tab);
    keys(u("MACH"));
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    keys(u("10"));
    press(Qt::Key_Tab);
    keys(u("85"));
    press(Qt::Key_Return);
    EXPECT_TRUE(messages_.isEmpty()) << messages_.join(u("|")).toStdString();
    EXPECT_EQ(single(u("SELECT TYPE_ACT || '/' || CONTRAT || '/' || MONTANT FROM Tra_real "
                       "WHERE EPNUM = '1003' AND CODE_ACT = 'MACH'"))
                  .toString(),
              u("M/C-2026-01/850.0"));
    EXPECT_DOUBLE_EQ(pay("GBRUTMAC", u("1003"), u("C-2026-01")), machine + 850);
    EXPECT_EQ(child<lumbra::ui::DataGrid>(u("payGrid"))->footerText(2), u("850.00 $"));

    // The rate list by keyboard: Down to the second rate, Enter picks it.
    ASSERT_TRUE(lines->insertRecord(true));
    lines->setValue(lines->currentRow(), u("CODE_ACT"), u("ABAT"));
    lines->setValue(lines->currentRow(), u("QUANTITE"), 2.0);
    ASSERT_TRUE(lines->post());
    auto *rates = child<QTableView>(u("rateGrid"));
    rates->setFocus();
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    EXPECT_EQ(single(u("SELECT CLASSE || '/' || TAUX || '/' || TYPE_ACT FROM Tra_real "
                       "WHERE EPNUM = '1003' AND CODE_ACT = 'ABAT' AND QUANTITE = 2"))
                  .toString(),
              u("Abattage feuillus/16.0/H"));
}

// Regression: "Cotisation syndicale" typed 10,5 went back to 7.25 and "Allocation de
// scie" 30 back to 25 without a word: standing amounts of the employee are set by
// the recomputation, on his first pay row. Their boxes say so and take no typing;
// elsewhere what the clerk types stays.
TEST_F(PaieFor, StandingAmountsAreShownAsComputedAndTypedOnesStay)
{
    ASSERT_TRUE(screen_->goToEmployee(u("1002")));
    ASSERT_TRUE(screen_->goToPayRow(u("C-2026-02")));
    for (const char *box : {"AUTRD2", "AUTD2", "AUTRD4"}) {
        SCOPED_TRACE(box);
        auto *edit = child<QLineEdit>(u(box));
        EXPECT_TRUE(edit->isReadOnly());
        EXPECT_TRUE(edit->toolTip().startsWith(u("Calculé par la paie"))) << edit->toolTip().toStdString();
    }
    EXPECT_TRUE(child<QLineEdit>(u("AUTD2"))->toolTip().contains(u("montant fixe")));
    // A slot the employee has no standing amount in keeps the value typed.
    EXPECT_FALSE(child<QLineEdit>(u("AUTRD5"))->isReadOnly());
    type(u("AUTRD5"), u("10,5"));
    type(u("AUTD3"), u("4,25"));
    EXPECT_DOUBLE_EQ(pay("AUTRD5", u("1002"), u("C-2026-02")), 10.5);
    EXPECT_DOUBLE_EQ(pay("AUTD3", u("1002"), u("C-2026-02")), 4.25);
    EXPECT_EQ(child<QLineEdit>(u("AUTRD5"))->text(), u("10.50"));
    // Moving away and back recomputes: the typed values are still there.
    ASSERT_TRUE(screen_->goToEmployee(u("1001")));
    ASSERT_TRUE(screen_->goToEmployee(u("1002")));
    EXPECT_DOUBLE_EQ(pay("AUTRD5", u("1002"), u("C-2026-02")), 10.5);
    EXPECT_DOUBLE_EQ(pay("AUTD2", u("1002"), u("C-2026-02")), 7.25);

    // "Dernière" is stored on the pay row.
    child<QCheckBox>(u("REMARQUE2"))->click();
    EXPECT_EQ(single(u("SELECT REMARQUE2 FROM SDERP WHERE EPNUM = '1002'")).toString(), u("OUI"));
}

// A revenue box refuses text that is not an amount: one French message for each
// refusal, the pay row left as it was and the box showing the stored amount again.
TEST_F(PaieFor, RevenueBoxRefusesWhatIsNotAnAmount)
{
    ASSERT_TRUE(screen_->goToEmployee(u("1002")));
    ASSERT_TRUE(screen_->goToPayRow(u("C-2026-02")));
    type(u("AUTRD5"), u("10,5"));
    const auto payRow = [this] {
        QSqlQuery q(db());
        q.prepare(u("SELECT * FROM SDERP WHERE EPNUM = ? AND CONTRAT = ?"));
        q.addBindValue(u("1002"));
        q.addBindValue(u("C-2026-02"));
        QStringList values;
        if (q.exec() && q.next()) {
            for (int c = 0; c < q.record().count(); ++c)
                values << q.value(c).toString();
        }
        return values;
    };
    const QStringList before = payRow();
    ASSERT_FALSE(before.isEmpty());
    for (const char *typed : {"abc", "nan", "-inf", "12,5x"}) {
        SCOPED_TRACE(typed);
        messages_.clear();
        type(u("AUTRD5"), u(typed));
        ASSERT_EQ(messages_.size(), 1) << messages_.join(u("|")).toStdString();
        EXPECT_TRUE(messages_[0].endsWith(u("« %1 » n'est pas un nombre.").arg(u(typed))))
            << messages_[0].toStdString();
        EXPECT_EQ(payRow(), before);
        EXPECT_EQ(child<QLineEdit>(u("AUTRD5"))->text(), u("10.50"));
    }
}

// Regression: every change of employee hid the slots not flagged for him, so a
// one-off revenue could not be typed. Only the navigator's "Premier" narrows them.
TEST_F(PaieFor, SlotsNarrowOnlyOnFirst)
{
    const auto shownSlots = [this] {
        int n = 0;
        for (int k = 1; k <= 20; ++k)
            n += child<QLineEdit>(u("AUTRD%1").arg(k))->isVisibleTo(screen_.get()) ? 1 : 0;
        for (int k = 1; k <= 20; ++k)
            n += child<QLineEdit>(u("AUTD%1").arg(k))->isVisibleTo(screen_.get()) ? 1 : 0;
        return n;
    };
    // The demo names ten revenues and ten deductions.
    ASSERT_TRUE(screen_->goToEmployee(u("1003")));
    EXPECT_EQ(shownSlots(), 20);
    child<QToolButton>(u("setBookmark"))->click();
    auto *navigator = child<lumbra::ui::RecordNavigator>(u("employeeNavigator"));
    navigator->trigger(lumbra::ui::RecordNavigator::First);
    const QString first = screen_->currentEmployee();
    EXPECT_NE(first, u("1003"));
    // The first employee's own: vacation (revenue 4) and union dues (deduction 2).
    EXPECT_LT(shownSlots(), 20);
    EXPECT_TRUE(child<QLineEdit>(u("AUTRD4"))->isVisibleTo(screen_.get()));
    EXPECT_TRUE(child<QLineEdit>(u("AUTD2"))->isVisibleTo(screen_.get()));
    navigator->trigger(lumbra::ui::RecordNavigator::Next);
    EXPECT_EQ(shownSlots(), 20);
    // Back to the bookmark.
    child<QToolButton>(u("gotoBookmark"))->click();
    EXPECT_EQ(screen_->currentEmployee(), u("1003"));
}

// The screen fits a 1366 × 768 screen: nothing scrolls sideways.
TEST_F(PaieFor, FitsA1366By768Screen)
{
    screen_->resize(1366, 768);
    QApplication::processEvents();
    EXPECT_LE(screen_->minimumSizeHint().width(), 1366);
    EXPECT_LE(screen_->minimumSizeHint().height(), 768);
    EXPECT_EQ(screen_->size(), QSize(1366, 768));
    for (const char *name : {"lineGrid", "payGrid", "employeeGrid"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(child<QTableView>(u(name))->horizontalScrollBar()->isVisible());
    }
    EXPECT_FALSE(child<QScrollArea>(u("slotScroll"))->horizontalScrollBar()->isVisible());
    // Every revenue and deduction name whole.
    for (auto *label : child<QScrollArea>(u("slotScroll"))->widget()->findChildren<QLabel *>()) {
        if (label->isVisibleTo(screen_.get())) {
            EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
        }
    }
    // The ledger group, as its caption and boxes read.
    child<QPushButton>(u("ledgerToggle"))->click();
    QStringList captions;
    for (auto *label : child<QGroupBox>(u("ledger"))->findChildren<QLabel *>())
        captions << label->text();
    EXPECT_EQ(captions, (QStringList{u("Salaire"), u("B.M"), u("Vacances"), u("Taux de base"),
                                     u("Machine")}));
}

// The employee picker: fifteen rows at least, every column whole, and by number when
// the settings say the pay is typed by employee number ("GET_NO_EMP").
TEST_F(PaieFor, EmployeePickerShowsFifteenRowsInTheSettingsOrder)
{
    exec(u("UPDATE CONSTANT SET GET_NO_EMP = ?"), {u("O")});
    QStringList numbers;
    int height = 0, rows = 0;
    bool whole = true;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto *view = dialog->findChild<QTableView *>(u("employeePicker"));
        ASSERT_NE(view, nullptr);
        for (int r = 0; r < view->model()->rowCount(); ++r)
            numbers << view->model()->index(r, 2).data().toString();
        for (int c = 0; c < view->model()->columnCount(); ++c) {
            for (int r = 0; r < view->model()->rowCount(); ++r) {
                const QString text = view->model()->index(r, c).data().toString();
                whole = whole && view->columnWidth(c) > view->fontMetrics().horizontalAdvance(text);
            }
        }
        height = view->viewport()->height();
        rows = height / view->verticalHeader()->defaultSectionSize();
        dialog->reject();
    });
    child<QPushButton>(u("addEmployee"))->click();
    // The AVANTAGE list comes by name: Gagnon 1002, Roy 1003, Tremblay 1001.
    EXPECT_EQ(numbers, (QStringList{u("1001"), u("1002"), u("1003")}));
    EXPECT_TRUE(whole);
    EXPECT_GE(rows, 15) << height;
}

}  // namespace
