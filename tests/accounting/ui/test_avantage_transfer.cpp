// TAvantage's transfer group, offscreen, on a copy of the demo installation: the
// first cheque number read from AVANTAGE, an empty date refused with nothing written,
// and the demo period transferred, after which the window closes.

#include "pay/ui/period_screens_fixture.h"

#include "accounting/folder_files.h"

#include "accounting/pay_transfer.h"
#include "accounting/ui/avantage.h"
#include "accounting/ui/avantage_transfer.h"
#include "data/avantage/ava_table.h"
#include "widgets/date_edit.h"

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

TEST_F(AvantageTransferScreen, TransfersThePeriodAndCloses)
{
    ui::TAvantage screen;
    screen.show();
    ui::AvantageTransferPart &part = screen.transferPart();
    part.chequeDate()->setValue(QDate(2026, 12, 17));
    QTest::mouseClick(part.transferButton(), Qt::LeftButton);
    EXPECT_EQ(errors_, QStringList());
    EXPECT_FALSE(screen.isVisible());
    EXPECT_EQ(part.progress()->value(), part.progress()->maximum());
    EXPECT_EQ(single(u("SELECT count(*) FROM SDERP WHERE TRANS_PAIE = 0")).toInt(), 0);
    EXPECT_EQ(single(u("SELECT Date_e_chq FROM CONSTANT")).toString(), u("2026/12/17"));
    auto payables = avantage::AvaTable::open(avantage(), u("PYBBIL"), true);
    EXPECT_TRUE(payables->first());
}

}  // namespace
}  // namespace lumbra::testing
