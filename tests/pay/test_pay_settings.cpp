// The settings row as every pay reader sees it.

#include "app/errors.h"
#include "pay/pay_context.h"
#include "pay/pay_settings.h"
#include "support/scratch_pay_db.h"

namespace lumbra::testing {
namespace {

class PaySettingsTest : public ScratchPayDb {
protected:
    void SetUp() override { openScratch("pay-settings-"); }
};

// With no CONSTANT row, readPaySettings yields an empty settings value: row ID 0, no vacation slot
// and an empty period end.
TEST_F(PaySettingsTest, NoRowGivesEmptySettings)
{
    const pay::PaySettings s = pay::readPaySettings(db_);
    EXPECT_EQ(s.rowId, 0);
    EXPECT_EQ(s.posVac, 0);
    EXPECT_TRUE(s.periodEnd.isEmpty());
}

TEST_F(PaySettingsTest, FirstRowTrimmedAndVacationSlotBounded)
{
    // The stray spaces around the dates, POS_VAC and the bank account check that each text is read
    // trimmed; POUR_REV20 lands in pourRev[19] and NO_GL_D_I5 in deductionAccounts[4], zero-based.
    insert(u("CONSTANT"), {{u("DATE_DEBUT"), u("2026/12/06")}, {u("DATE_FIN"), u("2026/12/12 ")},
                           {u("Date_e_chq"), u(" 2026/12/17")}, {u("POS_VAC"), u(" 4")},
                           {u("NO_GL_BANQ"), u("1010 ")}, {u("NO_GL_D_I5"), u("2360")},
                           {u("POUR_REV20"), 0.04}});
    // A second row with an older period end: the expectations below show that only the first row
    // is read.
    insert(u("CONSTANT"), {{u("DATE_FIN"), u("1999/01/01")}});
    pay::PaySettings s = pay::readPaySettings(db_);
    EXPECT_GT(s.rowId, 0);
    EXPECT_EQ(s.periodStart, u("2026/12/06"));
    EXPECT_EQ(s.periodEnd, u("2026/12/12"));
    EXPECT_EQ(s.chequeDate, u("2026/12/17"));
    EXPECT_EQ(s.posVac, 4);
    EXPECT_EQ(s.bankAccount, u("1010"));
    EXPECT_EQ(s.deductionAccounts[4], u("2360"));
    EXPECT_DOUBLE_EQ(s.pourRev[19], 0.04);

    // A slot the twenty revenues do not have is no slot at all.
    for (const char *stored : {"0", "21", "-1", "quatre", ""}) {
        // Each of these stored values is outside 1 to 20 or not a number, so posVac must read as
        // 0.
        data::BoundSql{u("UPDATE CONSTANT SET POS_VAC = ?"), {u(stored)}}.run(db_);
        EXPECT_EQ(pay::readPaySettings(db_).posVac, 0) << stored;
    }
}

TEST_F(PaySettingsTest, SheetAndAgencySettingsComeFromTheSameRow)
{
    // APP_CORDE "O" reads as true; RECH_PROJ2 is trimmed into agencySearch[1], and the absent
    // first search reads as an empty string.
    insert(u("CONSTANT"), {{u("APP_CORDE"), u("O")}, {u("TIGE_PAY_V"), true},
                           {u("RECH_PROJ2"), u(" 02-1 ")}});
    const pay::PaySettings s = pay::readPaySettings(db_);
    EXPECT_TRUE(s.apparentInCords);
    EXPECT_TRUE(s.stemsPaidByVolume);
    EXPECT_EQ(s.agencySearch[0], QString());
    EXPECT_EQ(s.agencySearch[1], u("02-1"));
}

TEST_F(PaySettingsTest, EditingNeedsTheRowAndSavesThroughTheWriter)
{
    // Without a CONSTANT row there is nothing to edit, so editPaySettings throws UserError.
    EXPECT_THROW(pay::editPaySettings(writer()), UserError);
    insert(u("CONSTANT"), {{u("DATE_FIN"), u("2026/12/12")}});
    data::Record row = pay::editPaySettings(writer());
    row.setValue(u("DATE_FIN"), u("2026/12/19"));
    pay::savePaySettings(writer(), row);
    EXPECT_EQ(pay::readPaySettings(db_).periodEnd, u("2026/12/19"));
}

// A writer keeps the revenue flags it was given with its company, but the period
// settings follow the row: the period start changes them while the writers live on.
TEST_F(PaySettingsTest, WriterContextKeepsItsFlagsAndFollowsThePeriod)
{
    insert(u("CONSTANT"), {{u("DATE_FIN"), u("2026/12/12")}, {u("POS_VAC"), u("4")}});
    EXPECT_FALSE(pay::payContext(writer()).vacation[1]);  // none given: settings alone
    EXPECT_TRUE(pay::payContext(writer()).subject[1]);

    pay::PayContext given = pay::readPayContext(db_, {}, {});
    given.vacation[1] = true;
    given.hoursOption = true;
    pay::setPayContext(writer(), given);
    data::Record row = pay::editPaySettings(writer());
    row.setValue(u("DATE_FIN"), u("2026/12/19"));
    row.setValue(u("POS_VAC"), u("5"));
    pay::savePaySettings(writer(), row);

    // After the save, the period end and vacation slot come from the new row, while the vacation
    // flag and hours option stay as setPayContext gave them.
    const pay::PayContext now = pay::payContext(writer());
    EXPECT_EQ(now.periodEnd, u("2026/12/19"));
    EXPECT_EQ(now.posVac, 5);
    EXPECT_TRUE(now.vacation[1]);
    EXPECT_TRUE(now.hoursOption);
}

}  // namespace
}  // namespace lumbra::testing
