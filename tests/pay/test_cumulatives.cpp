// Maintenance of the cumulatives per contract: reversal of a period, rebuild from the
// pay history, merge of duplicates, year closing; and the vacation balance journal.

#include "pay/period_fixture.h"

#include "app/errors.h"
#include "pay/cumulatives.h"
#include "pay/evad_journal.h"
#include "pay/year_closing.h"

namespace lumbra::testing {
namespace {

// Starts a period, then reverses it. Every CUMULE column must come back as it was, and each
// employee's vacation balance, read by evad, must return to its value before the start.
TEST_F(PeriodDb, ReversalAfterStartGivesBackTheCumulativesAndTheBalance)
{
    cumulative("0001", "C-100", 5.0);
    cumulative("0002", "C-100", 1.0);
    payRow("0001", "C-100", 100, 30);
    payRow("0002", "C-100", 50, 10);
    // This is taken before the start, so the comparison after the reversal covers every column of
    // every row, not only the sums the pays touched.
    const auto before = rowsText(u("SELECT * FROM CUMULE ORDER BY ID"));
    pay::startPeriod(writer(), folder_, QDate(2024, 3, 10), u("2024/03/16"));
    // Start must have taken 0001's 30 of vacation pay from his balance, 1000 − 30 = 970, or the
    // reversal has nothing to give back.
    ASSERT_DOUBLE_EQ(evad(u("0001")), 970);

    const auto counts = pay::reversePeriod(writer(), folder_, u("2024/03/09"));

    // Both rows already exist, so they are updated and none is created. balancesChanged counts the
    // two employees whose balance moved back.
    EXPECT_EQ(counts.updated, 2);
    EXPECT_EQ(counts.created, 0);
    EXPECT_EQ(counts.balancesChanged, 2);
    EXPECT_EQ(rowsText(u("SELECT * FROM CUMULE ORDER BY ID")), before);
    EXPECT_DOUBLE_EQ(evad(u("0001")), 1000);
    EXPECT_DOUBLE_EQ(evad(u("0002")), 250);
}

// With no CUMULE row for 0002/C-300, the reversal creates one holding the period's amounts
// negated. Only pays dated 2024/02/03 count; adding the 999 of 2024/02/10 would make REV_BRUT_H
// −1099.
TEST_F(PeriodDb, ReversalWithoutCumulativeRowCreatesTheNegatedAmounts)
{
    payRow("0002", "C-300", 100, 0, true, "PAYEE", "2024/02/03");
    payRow("0002", "C-300", 999, 0, true, "PAYEE", "2024/02/10");  // another period

    const auto counts = pay::reversePeriod(writer(), folder_, u("2024/02/03"));

    EXPECT_EQ(counts.created, 1);
    EXPECT_DOUBLE_EQ(cumulativeValue("0002", "C-300", u("REV_BRUT_H")), -100);
    EXPECT_DOUBLE_EQ(cumulativeValue("0002", "C-300", u("AV_PREC_C")), 0);
    // −(vacation revenue 4 − VACPAY_P 0).
    EXPECT_DOUBLE_EQ(cumulativeValue("0002", "C-300", u("VAC_PAYE_C")), -4);
    // No vacation was paid out in the period, so 0002's balance stays at 250.
    EXPECT_DOUBLE_EQ(evad(u("0002")), 250);
}

// 2024/02/04 is a valid date on which no pay ends, and 2016/12/31 comes before the whole history.
// Neither counts a row, writes a value or is noted as reversed.
TEST_F(PeriodDb, ReversalOfAnUnknownDateChangesNothing)
{
    cumulative("0001", "C-100", 5.0);
    payRow("0001", "C-100", 100, 30, true, "PAYEE", "2024/02/03");
    const QString before = snapshot();
    for (const char *typed : {"2024/02/04", "2016/12/31"}) {
        const auto counts = pay::reversePeriod(writer(), folder_, u(typed));
        EXPECT_EQ(counts.updated + counts.created, 0) << typed;
    }
    EXPECT_EQ(snapshot(), before);
    // Not noted: that period may still close and be reversed then.
    EXPECT_EQ(count(u("RENVERSEMENT")), 0);
}

// Bug: three reversals of one period took its pays out of the cumulatives three
// times; a typed text that was no date ran and answered with zeros.
TEST_F(PeriodDb, APeriodIsReversedOnceAndOnlyADateIsTaken)
{
    cumulative("0001", "C-100", 5.0);
    payRow("0001", "C-100", 100, 30, true, "PAYEE", "2024/02/03");
    // The first reversal updates the one row and notes the period's end date in RENVERSEMENT. That
    // note is what refuses the repeat below.
    const auto first = pay::reversePeriod(writer(), folder_, u("2024/02/03"));
    EXPECT_EQ(first.updated, 1);
    EXPECT_EQ(single(u("SELECT DATE_FIN FROM RENVERSEMENT")).toString(), u("2024/02/03"));
    // This is the state after the one allowed reversal. Each refused case below must leave it
    // identical, RENVERSEMENT included.
    const QString reversed = snapshot() + rowsText(u("SELECT * FROM RENVERSEMENT"));

    // The 200 characters check that the message shows only part of the value, staying under 160
    // characters in all.
    const QString longText = QString(200, u'9');
    struct Case {
        const char *name;
        QString typed;
        const char *message;
    };
    // The repeat of the reversed period is refused as already reversed. Every other text is
    // refused as not a date: an impossible day, other separators, a one-digit month, an empty
    // text, or a date followed by a second line.
    const Case cases[] = {
        {"the same period again", u("2024/02/03"), "déjà été renversés"},
        {"no such day", u("2024/02/30"), "n'est pas une date"},
        {"dashes", u("2024-02-03"), "n'est pas une date"},
        {"one-digit month", u("2024/2/03"), "n'est pas une date"},
        {"empty", QString(), "n'est pas une date"},
        {"a quote stays a value", u("x' OR '1'='1"), "n'est pas une date"},
        {"a line break", u("2024/02/03\n2024/02/10"), "n'est pas une date"},
        {"long text", longText, "n'est pas une date"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A return instead of a throw is a failure. An exception of another type than UserError is
        // not caught here and fails the test.
        try {
            pay::reversePeriod(writer(), folder_, c.typed);
            ADD_FAILURE() << "accepted";
        } catch (const UserError &e) {
            EXPECT_TRUE(e.message().contains(u(c.message))) << e.message().toStdString();
            // One line, the value cut short.
            EXPECT_FALSE(e.message().contains(u'\n'));
            EXPECT_LT(e.message().size(), 160);
        }
        EXPECT_EQ(snapshot() + rowsText(u("SELECT * FROM RENVERSEMENT")), reversed);
    }

    // A rebuild counts the period again: its reversal is due anew.
    pay::rebuildCumulatives(writer(), 2024);
    // The rebuild clears RENVERSEMENT, so the same period can be reversed once more and again
    // updates its one row.
    EXPECT_EQ(count(u("RENVERSEMENT")), 0);
    EXPECT_EQ(pay::reversePeriod(writer(), folder_, u("2024/02/03")).updated, 1);
}

// Rebuild for 2024 sums the pays dated after January 1 into the rows that exist. The 100 of
// 2024/01/06 plus the 10 of 2024/02/03 give 110; the 7000 of 2024/01/01 and the 9000 of 2023 are
// left out.
TEST_F(PeriodDb, RebuildSumsThisYearsHistoryIntoExistingRows)
{
    cumulative("0001", "C-100", 5.0);
    payRow("0001", "C-100", 100, 30, true, "PAYEE", "2024/01/06");
    payRow("0001", "C-100", 10, 0, true, "PAYEE", "2024/02/03");
    payRow("0001", "C-100", 7000, 0, true, "PAYEE", "2024/01/01");  // not after Jan 1
    payRow("0001", "C-100", 9000, 0, true, "PAYEE", "2023/12/30");  // last year
    payRow("0002", "C-100", 100, 0, true, "PAYEE", "2024/01/06");   // no row: skipped

    const auto counts = pay::rebuildCumulatives(writer(), 2024);

    // Only 0001's row is updated. 0002's pay has no CUMULE row, so it is counted as skipped and no
    // row is created, leaving CUMULE with one row.
    EXPECT_EQ(counts.updated, 1);
    EXPECT_EQ(counts.skipped, 1);
    EXPECT_EQ(count(u("CUMULE")), 1);
    EXPECT_DOUBLE_EQ(cumulativeValue("0001", "C-100", u("REV_BRUT_H")), 110);
    EXPECT_DOUBLE_EQ(cumulativeValue("0001", "C-100", u("AV_PREC_H")), 5);  // left as is
    // This is the vacation revenue of the two pays, 4 for the 100 and 0.4 for the 10, less the 30
    // paid out that VAC_PAYE_P holds.
    EXPECT_DOUBLE_EQ(cumulativeValue("0001", "C-100", u("VAC_PAYE_C")), 4 + 0.4 - 30);
    EXPECT_DOUBLE_EQ(cumulativeValue("0001", "C-100", u("VAC_PAYE_P")), 30);
    EXPECT_DOUBLE_EQ(cumulativeValue("0001", "C-100", u("C_REV_S12")), 15);
}

// Seven rows with IDs 1 to 7 are made. Rows 3 and 7 are then replaced by two rows of the same
// 0001/C-100, leaving six distinct employee-contract pairs.
TEST_F(PeriodDb, MergeLeavesOneRowPerContractWithEverySumAndANewId)
{
    for (int id = 1; id <= 7; ++id)
        insert(u("CUMULE"), {{u("ID"), id}, {u("EPNUM"), u("9%1").arg(id)}, {u("NO_CONTRAT"), u("X")}});
    data::execBound(db_, u("DELETE FROM CUMULE WHERE ID IN (3, 7)"));
    insert(u("CUMULE"), {{u("ID"), 3}, {u("EPNUM"), u("0001")}, {u("NO_CONTRAT"), u("C-100")},
                         {u("REV_BRUT_H"), 10.0}, {u("AV_PREC_M"), 2.0}, {u("C_DED_S20"), 1.5}});
    insert(u("CUMULE"), {{u("ID"), 7}, {u("EPNUM"), u("0001")}, {u("NO_CONTRAT"), u("C-100")},
                         {u("REV_BRUT_H"), 5.0}, {u("AV_PREC_M"), 3.0}, {u("C_DED_S20"), 2.0}});

    const auto counts = pay::mergeCumulatives(writer());

    // Every row is replaced, even those without a duplicate: six merged rows are created and all
    // seven old rows deleted.
    EXPECT_EQ(counts.created, 6);
    EXPECT_EQ(counts.deleted, 7);
    EXPECT_EQ(count(u("CUMULE"), u("EPNUM"), u("0001")), 1);
    // The merged row takes an ID above 7, the highest old one.
    EXPECT_GT(single(u("SELECT ID FROM CUMULE WHERE EPNUM = ?"), {u("0001")}).toInt(), 7);
    // Each amount is the sum of the pair: 10 + 5 = 15, 2 + 3 = 5, 1.5 + 2 = 3.5.
    EXPECT_DOUBLE_EQ(cumulativeValue("0001", "C-100", u("REV_BRUT_H")), 15);
    EXPECT_DOUBLE_EQ(cumulativeValue("0001", "C-100", u("AV_PREC_M")), 5);  // carried too
    EXPECT_DOUBLE_EQ(cumulativeValue("0001", "C-100", u("C_DED_S20")), 3.5);
}

// The merge appends the merged rows before deleting the old ones: stopped in
// between, it must not leave both (every cumulative doubled).
TEST_F(PeriodDb, MergeStoppedBetweenAppendAndDeleteLeavesTheRowsAsTheyWere)
{
    cumulative("0001", "C-100", 5.0);
    cumulative("0001", "C-100", 6.0);
    const QString before = snapshot();
    // mergeCumulatives calls this hook with the name of each stage. Throwing at "appended" stops
    // the merge after the append and before the delete.
    const auto failAfterAppend = [](std::string_view stage) {
        if (stage == "appended")
            throw UserError(u("panne"));
    };
    EXPECT_THROW(pay::mergeCumulatives(writer(), failAfterAppend), UserError);
    EXPECT_EQ(snapshot(), before);
}

// Closing the year keeps 0001/C-100 for its AVANCE_C of 75 and zeroes its other amounts. It
// deletes 0001/C-200, which has no advance; that is the one deletion counted.
TEST_F(PeriodDb, YearClosingKeepsAdvancesAndCarriesUnpaidVacation)
{
    QVariantMap advancesOnly = {{u("AVANCE_H"), 0.0}, {u("AVANCE_M"), 0.0}, {u("AVANCE_C"), 75.0},
                                {u("VAC_ACC_C"), 500.0}, {u("VAC_PAYE_C"), 300.0}};
    cumulative("0001", "C-100", 9.0, advancesOnly);
    cumulative("0001", "C-200", 9.0, {{u("AVANCE_H"), 0.0}, {u("AVANCE_M"), 0.0},
                                      {u("AVANCE_C"), 0.0}, {u("VAC_ACC_C"), 50.0},
                                      {u("VAC_PAYE_C"), 20.0}});
    // More paid than accumulated: nothing taken from the balance.
    cumulative("0002", "C-100", 9.0, {{u("VAC_ACC_C"), 10.0}, {u("VAC_PAYE_C"), 40.0}});

    const auto counts = pay::closeYear(writer(), folder_);

    EXPECT_EQ(counts.deleted, 1);
    EXPECT_EQ(counts.updated, 2);
    EXPECT_EQ(counts.balancesChanged, 1);
    // 0001 carries 500 − 300 = 200 from C-100 and 50 − 20 = 30 from C-200. 0002 paid out 40 of 10
    // accumulated, so his 250 stays and balancesChanged is 1.
    EXPECT_DOUBLE_EQ(evad(u("0001")), 1000 + 200 + 30);
    EXPECT_DOUBLE_EQ(evad(u("0002")), 250);
    // The deleted C-200 row reads as −1 here.
    EXPECT_EQ(cumulativeValue("0001", "C-200", u("AVANCE_C")), -1);
    EXPECT_DOUBLE_EQ(cumulativeValue("0001", "C-100", u("AVANCE_C")), 75);
    EXPECT_DOUBLE_EQ(cumulativeValue("0002", "C-100", u("AVANCE_M")), 9);
    // Every amount column of the kept 0001/C-100 row other than the AVANCE_ ones must be zero.
    for (const QString &c : pay::cumulativeAmountColumns()) {
        if (!c.startsWith(u("AVANCE_"))) {
            EXPECT_DOUBLE_EQ(cumulativeValue("0001", "C-100", c), 0) << c.toStdString();
        }
    }
    EXPECT_EQ(pay::yearToClose(QDate(2025, 1, 15)), 2024);
}

// Each journal entry holds a before and an after balance. Replay writes the after value only where
// AVANTAGE still holds the before value.
TEST_F(PeriodDb, JournalReplayWritesOnlyWhereTheFileHoldsTheExpectedBalance)
{
    struct Case {
        const char *epnum;
        double fileHolds;
        double before;
        double after;
        double expected;
        bool conflict;
    };
    const Case cases[] = {
        {"0001", 1000, 1000, 950, 950, false},  // holds before: written
        {"0002", 200, 250, 200, 200, false},    // holds after already: left
        {"0003", 12, 0, 40, 12, true},          // changed meanwhile: left and reported
        {"0042", 0, 0, 10, -1, true},           // gone from AVANTAGE: reported
    };
    for (const Case &c : cases) {
        // 0042 gets no setEvad, so it has no balance in AVANTAGE; −1 is what evad reads for it.
        if (c.expected >= 0)
            setEvad(u(c.epnum), c.fileHolds);
        pay::EvadJournal::record(db_, u(c.epnum), c.before, c.after);
    }

    // 0001 holds its before value 1000 and becomes 950. 0002 already holds its after value 200 and
    // counts as done. 0003 holds 12, neither 0 nor 40, and 0042 is missing: both are reported in
    // the order recorded and left unchanged.
    const auto replay = pay::EvadJournal::replay(db_, folder_);

    EXPECT_EQ(replay.written, 1);
    EXPECT_EQ(replay.alreadyDone, 1);
    ASSERT_EQ(replay.conflicts.size(), 2);
    EXPECT_TRUE(replay.conflicts[0].contains(u("0003")));
    EXPECT_TRUE(replay.conflicts[1].contains(u("0042")));
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(evad(u(c.epnum)), c.expected) << c.epnum;
    // No entry is left pending after the replay, conflicts included, and the employee file shows
    // no problem.
    EXPECT_EQ(pay::EvadJournal::pending(db_), 0);
    EXPECT_EQ(employeeFileProblems(), std::string());
}

}  // namespace
}  // namespace lumbra::testing
