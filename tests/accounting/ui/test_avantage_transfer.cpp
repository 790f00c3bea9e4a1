// TAvantage's transfer group, offscreen, on a copy of the demo installation: the
// first cheque number read from AVANTAGE, an empty date refused with nothing written,
// Enter never starting the transfer by itself, and the demo period transferred after
// one question, after which the window tells what it wrote and closes.

#include "pay/ui/period_screens_fixture.h"

#include "accounting/folder_files.h"

#include "accounting/pay_transfer.h"
#include "app/formats.h"
#include "accounting/ui/avantage.h"
#include "accounting/ui/avantage_transfer.h"
#include "data/avantage/ava_table.h"
#include "widgets/date_edit.h"

#include <QApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

namespace lumbra::testing {
namespace {

class AvantageTransferScreen : public PeriodScreens {
protected:
    QString avantage() const { return settings().avantagePath; }

    QMap<QString, QByteArray> avantageFiles() const { return dbfFiles(avantage()); }
};

TEST_F(AvantageTransferScreen, EmptyDateIsRefusedAndNothingWritten)
{
    ui::TAvantage screen;
    screen.show();
    ui::AvantageTransferPart &part = screen.transferPart();
    EXPECT_EQ(part.firstCheque()->text(), u("10521"));  // the demo's SNOCHQB1
    EXPECT_TRUE(part.chequeDate()->isBlank());
    const auto before = avantageFiles();
    QTest::mouseClick(part.transferButton(), Qt::LeftButton);
    EXPECT_EQ(messages_, QStringList({accounting::emptyChequeDateMessage()}));
    EXPECT_TRUE(avantageFiles() == before);
    EXPECT_EQ(single(u("SELECT count(*) FROM SDERP WHERE TRANS_PAIE = 1")).toInt(), 0);
    EXPECT_TRUE(screen.isVisible());
}

TEST_F(AvantageTransferScreen, TransfersThePeriodAfterOneQuestionAndTellsWhatItWrote)
{
    const int employees = single(u("SELECT count(DISTINCT EPNUM) FROM SDERP")).toInt();
    const double total =
        single(u("SELECT SUM(GBRUTHOM + GBRUTMAC + GBRUTCON + AVANCE_H + AVANCE_M + AVANCE_C "
                 "+ VACPAY) FROM SDERP"))
            .toDouble();
    const int rows = single(u("SELECT count(*) FROM SDERP")).toInt();
    ui::TAvantage screen;
    screen.show();
    ui::AvantageTransferPart &part = screen.transferPart();
    part.chequeDate()->setValue(QDate(2026, 12, 17));
    QTest::mouseClick(part.transferButton(), Qt::LeftButton);
    EXPECT_EQ(errors_, QStringList());
    ASSERT_EQ(messages_.size(), 2) << messages_.join(u'|').toStdString();
    EXPECT_TRUE(messages_[0].contains(u("la paie de %1 employé(s)").arg(employees)))
        << messages_[0].toStdString();
    EXPECT_TRUE(messages_[0].contains(fmt::money(total))) << messages_[0].toStdString();
    EXPECT_TRUE(messages_[0].contains(u("2026/12/17")));
    EXPECT_TRUE(messages_[1].contains(u("%1 paie(s) marquée(s) transférée(s)").arg(rows)))
        << messages_[1].toStdString();
    EXPECT_FALSE(screen.isVisible());
    EXPECT_EQ(part.progress()->value(), part.progress()->maximum());
    EXPECT_EQ(single(u("SELECT count(*) FROM SDERP WHERE TRANS_PAIE = 0")).toInt(), 0);
    EXPECT_EQ(single(u("SELECT Date_e_chq FROM CONSTANT")).toString(), u("2026/12/17"));
    auto payables = avantage::AvaTable::open(avantage(), u("PYBBIL"), true);
    EXPECT_TRUE(payables->first());
}

// Bug 2026-12-13: Enter typed after the date started the transfer at once.
TEST_F(AvantageTransferScreen, EnterInTheDateBoxDoesNotStartTheTransfer)
{
    ui::TAvantage screen;
    screen.show();
    screen.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
    ui::AvantageTransferPart &part = screen.transferPart();
    const auto before = avantageFiles();
    part.chequeDate()->setFocus();
    QTest::keyClicks(part.chequeDate(), u("20261217"));
    QTest::keyClick(part.chequeDate(), Qt::Key_Return);
    EXPECT_EQ(part.chequeDate()->value(), QDate(2026, 12, 17));
    EXPECT_EQ(messages_, QStringList());
    EXPECT_EQ(QApplication::focusWidget(), part.firstCheque());  // Enter moves on
    QTest::keyClick(part.firstCheque(), Qt::Key_Return);
    EXPECT_EQ(messages_, QStringList());
    // Enter on the button asks; "Non" writes nothing and leaves the window open.
    answerYes_ = false;
    QTest::keyClick(part.transferButton(), Qt::Key_Return);
    ASSERT_EQ(messages_.size(), 1);
    EXPECT_TRUE(messages_[0].startsWith(u("Désirez-vous transférer dans AVANTAGE")));
    EXPECT_TRUE(avantageFiles() == before);
    EXPECT_EQ(single(u("SELECT count(*) FROM SDERP WHERE TRANS_PAIE = 1")).toInt(), 0);
    EXPECT_TRUE(screen.isVisible());
}

}  // namespace
}  // namespace lumbra::testing
