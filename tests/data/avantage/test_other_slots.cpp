// The twenty other revenues and deductions as every reader takes them from REVADD and
// DEDADD: fixed record numbers in stored order, what a short file lacks left undefined.

#include "data/avantage/ava_table.h"
#include "data/avantage/other_slots.h"
#include "data/avantage/stand_in.h"

#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

namespace lumbra::avantage {
namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

void fill(const QString &folder, const char *table, int records,
          const std::function<void(AvaTable &, int)> &record)
{
    createStandInTable(folder, *avantage::table(table));
    auto t = AvaTable::open(folder, u(table));
    for (int r = 1; r <= records; ++r) {
        t->append();
        record(*t, r);
        t->post();
    }
}

TEST(OtherSlots, RecordsFromTheirFirstOnAndNothingPastTheEnd)
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    // REVADD stops at record 335: slots 1 to 5 only.
    fill(folder, "REVADD", kFirstOtherRevenueRecord + 4, [](AvaTable &t, int r) {
        t.setValue(u("SDREV"), u("Revenu %1").arg(r));
        t.setValue(u("RPOST"), u("4%1").arg(r));
        t.setValue(u("REPREV"), r == kFirstOtherRevenueRecord + 1 ? u("NNNNNNNOO") : u("N"));
        t.setValue(u("SAVIMPOS"), r == kFirstOtherRevenueRecord + 2);
    });
    fill(folder, "DEDADD", kFirstOtherDeductionRecord + kOtherCount - 1, [](AvaTable &t, int r) {
        t.setValue(u("SDDED"), u("Retenue %1").arg(r));
        t.setValue(u("DPOST"), u("2%1").arg(r));
    });

    const OtherSlots revenues = readOtherRevenues(folder);
    EXPECT_EQ(revenues[0].caption, u("Revenu 331"));
    EXPECT_EQ(revenues[0].account, u("4331"));
    EXPECT_TRUE(revenues[1].flagAt(7));   // vacation flag of the pay
    EXPECT_TRUE(revenues[1].flagAt(8));   // taxable flag of the statements
    EXPECT_FALSE(revenues[0].flagAt(8));  // a short flag text has no such character
    EXPECT_TRUE(revenues[2].notSubject);
    EXPECT_TRUE(revenues[4].defined);
    EXPECT_FALSE(revenues[5].defined);
    EXPECT_EQ(revenues[5].caption, QString());
    EXPECT_FALSE(revenues[5].notSubject);

    const OtherSlots deductions = readOtherDeductions(folder);
    EXPECT_EQ(deductions[0].caption, u("Retenue 221"));
    EXPECT_EQ(deductions[kOtherCount - 1].account, u("2240"));
    EXPECT_TRUE(deductions[kOtherCount - 1].defined);
}

}  // namespace
}  // namespace lumbra::avantage
