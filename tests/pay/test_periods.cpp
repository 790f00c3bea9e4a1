// Starting a new pay period: the fate of each work line and pay, the cumulatives per
// contract, the vacation drawn from AVANTAGE, and the refusals that change nothing.

#include "pay/period_fixture.h"

#include "app/errors.h"
#include "pay/evad_journal.h"
#include "pay/periods.h"

namespace lumbra::testing {
namespace {

const QString kEnd = u("2024/03/16");
const QDate kStart(2024, 3, 10);

class PeriodStart : public PeriodDb {
protected:
    pay::PeriodStartCounts start(const QString &end = kEnd)
    {
        return pay::startPeriod(writer(), folder_, kStart, end);
    }
};

TEST_F(PeriodStart, EachWorkLineIsArchivedKeptOrDeletedByItsFlags)
{
    payRow("0001", "C-100", 100, 0);
    struct Case {
        int id;
        const char *epnum;  // 0001 has a pay this period, 0002 none
        bool retarde;
        bool paye;
        bool archived;
        bool kept;
    };
    const Case cases[] = {
        {1, "0001", false, false, true, false},   // paid: archived then deleted
        {2, "0002", false, false, false, false},  // not paid: deleted, never archived
        {3, "0001", true, false, false, true},    // postponed, even paid: kept, not archived
        {4, "0001", false, true, true, true},     // repeating and paid: archived and kept
        {5, "0002", false, true, false, true},    // repeating, not paid: kept only
        {6, "0001", true, true, false, true},     // postponed wins over repeating
    };
    for (const Case &c : cases)
        workLine(c.id, c.epnum, c.retarde, c.paye, 10.0 * c.id);

    const auto counts = start();

    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        // Archived lines are found by their amount (the archive does not keep the ID).
        EXPECT_EQ(count(u("TRAV_PAY"), u("MONTANT"), 10.0 * c.id), c.archived ? 1 : 0);
        EXPECT_EQ(count(u("Tra_real"), u("ID"), c.id), c.kept ? 1 : 0);
    }
    EXPECT_EQ(counts.linesArchived, 2);
    EXPECT_EQ(counts.linesKept, 4);
    EXPECT_EQ(counts.linesDeleted, 2);
    // Kept lines move to the new period.
    EXPECT_EQ(count(u("Tra_real"), u("DATE_FIN"), kEnd), 4);
    EXPECT_EQ(single(u("SELECT TRANS_PAY FROM TRAV_PAY WHERE MONTANT = ?"), {40.0}).toInt(), 1);
}

TEST_F(PeriodStart, PaysGoToCumulativesAndArchiveAndVacationIsDrawnFromAvantage)
{
    cumulative("0001", "C-100", 5.0);
    payRow("0001", "c-100", 100, 30);  // the existing row, whatever the case
    payRow("0001", "C-200", 200, 20);  // a new row for the same employee
    payRow("0002", "C-100", 50, 0);    // no vacation paid: EVAD unchanged
    payRow("0009", "C-100", 10, 5);    // not in AVANTAGE: skipped silently

    const auto counts = start();

    EXPECT_EQ(counts.cumulativesUpdated, 1);
    EXPECT_EQ(counts.cumulativesCreated, 3);
    EXPECT_EQ(counts.paysArchived, 4);
    EXPECT_EQ(counts.balancesChanged, 1);
    EXPECT_EQ(counts.balanceConflicts, QStringList());

    // Existing row: its amounts plus the pay's.
    EXPECT_DOUBLE_EQ(cumulativeValue("0001", "C-100", u("REV_BRUT_H")), 105);
    EXPECT_DOUBLE_EQ(cumulativeValue("0001", "C-100", u("REV_BRUT_C")), 305);
    EXPECT_DOUBLE_EQ(cumulativeValue("0001", "C-100", u("AVANCE_H")), 15);
    EXPECT_DOUBLE_EQ(cumulativeValue("0001", "C-100", u("AV_PREC_H")), 5);
    // Vacation revenue (AUTRD4, POS_VAC = 4) 4 less the 30 drawn from last year.
    EXPECT_DOUBLE_EQ(cumulativeValue("0001", "C-100", u("VAC_PAYE_C")), 5 + 4 - 30);
    EXPECT_DOUBLE_EQ(cumulativeValue("0001", "C-100", u("VAC_PAYE_P")), 35);
    EXPECT_DOUBLE_EQ(cumulativeValue("0001", "C-100", u("VAC_ACC_C")), 9);
    EXPECT_DOUBLE_EQ(cumulativeValue("0001", "C-100", u("C_REV_S12")), 12.5);
    EXPECT_DOUBLE_EQ(cumulativeValue("0001", "C-100", u("C_DED_S2")), 17.25);
    EXPECT_DOUBLE_EQ(cumulativeValue("0001", "C-100", u("C_DED_S20")), 6);
    // New row: the pay's amounts, previous advances at 0.
    EXPECT_DOUBLE_EQ(cumulativeValue("0001", "C-200", u("REV_BRUT_M")), 400);
    EXPECT_DOUBLE_EQ(cumulativeValue("0001", "C-200", u("AV_PREC_M")), 0);
    EXPECT_DOUBLE_EQ(cumulativeValue("0001", "C-200", u("TVQ")), 200 * 0.09975);

    EXPECT_DOUBLE_EQ(evad(u("0001")), 1000 - 30 - 20);
    EXPECT_DOUBLE_EQ(evad(u("0002")), 250);
    EXPECT_EQ(pay::EvadJournal::pending(db_), 0);

    // The archive keeps the amounts, not the remarks nor the flags.
    EXPECT_EQ(count(u("PAYEE"), u("EPNUM"), u("0001")), 2);
    EXPECT_EQ(single(u("SELECT GBRUTCON FROM PAYEE WHERE CONTRAT = ?"), {u("C-200")}).toDouble(), 600);
    EXPECT_EQ(single(u("SELECT count(*) FROM PAYEE WHERE REMARQUE1 IS NOT NULL "
                       "OR TRANS_PAIE <> 0")).toInt(), 0);
    EXPECT_EQ(count(u("SDERP")), 0);
    EXPECT_EQ(count(u("Emp_pay")), 0);
}

TEST_F(PeriodStart, NewDatesAreWrittenWithLeadingZeros)
{
    data::execBound(db_, u("UPDATE CONSTANT SET DATE_DEBUT = ?, DATE_FIN = ?"),
                         {u("2024/02/25"), u("2024/03/02")});
    EXPECT_EQ(pay::nextPeriodStart(db_), QDate(2024, 3, 3));
    pay::startPeriod(writer(), folder_, QDate(2024, 3, 3), u("2024/03/09"));
    EXPECT_EQ(single(u("SELECT DATE_DEBUT FROM CONSTANT")).toString(), u("2024/03/03"));
    EXPECT_EQ(single(u("SELECT DATE_FIN FROM CONSTANT")).toString(), u("2024/03/09"));
}

TEST_F(PeriodStart, WithoutPaysOnlyTheLinesAndDatesChange)
{
    cumulative("0001", "C-100", 5.0);
    workLine(1, "0001", false, false, 10);
    workLine(2, "0001", false, true, 20);
    const QString cumulativesBefore = single(u("SELECT group_concat(REV_BRUT_H) FROM CUMULE")).toString();

    const auto counts = start();

    EXPECT_EQ(counts.cumulativesCreated + counts.cumulativesUpdated + counts.paysArchived, 0);
    EXPECT_EQ(single(u("SELECT group_concat(REV_BRUT_H) FROM CUMULE")).toString(), cumulativesBefore);
    EXPECT_EQ(count(u("TRAV_PAY")), 0);
    EXPECT_EQ(count(u("Tra_real")), 1);
    EXPECT_EQ(single(u("SELECT TRANS_PAY FROM Tra_real")).toInt(), 0);
    EXPECT_EQ(single(u("SELECT DATE_FIN FROM CONSTANT")).toString(), kEnd);
}

TEST_F(PeriodStart, RefusalsChangeNoFile)
{
    struct Case {
        const char *name;
        bool transferred;
        const char *posVac;
        QString end;
        const char *message;
        QDate start = kStart;
    };
    const Case cases[] = {
        {"pay not transferred", false, "4", kEnd, "non transférrées"},
        {"no end date", true, "4", QString(), "date de fin"},
        {"end date not in the calendar", true, "4", u("2024/03/15"), "date de fin"},
        {"vacation slot 0", true, "0", kEnd, "POS_VAC"},
        {"vacation slot 21", true, "21", kEnd, "POS_VAC"},
        {"vacation slot empty", true, "", kEnd, "POS_VAC"},
        // Bug: a period started with the current end was accepted; its pays were then
        // "transferred" against the closed period's payables, booked nowhere.
        {"the current period again", true, "4", u("2024/03/09"), "déjà partie", QDate(2024, 3, 3)},
        {"end date the current end", true, "4", u("2024/03/09"), "ne suit pas"},
        {"end date before the current end", true, "4", u("2024/03/02"), "ne suit pas",
         QDate(2024, 2, 25)},
        {"start on the current end", true, "4", kEnd, "lendemain", QDate(2024, 3, 9)},
        {"start a day late", true, "4", kEnd, "lendemain", QDate(2024, 3, 11)},
        {"start not a date", true, "4", kEnd, "date de début", QDate()},
    };
    workLine(1, "0001", false, false, 10);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        data::execBound(db_, u("DELETE FROM SDERP"));
        payRow("0001", "C-100", 100, 30, c.transferred);
        data::execBound(db_, u("UPDATE CONSTANT SET POS_VAC = ?"), {u(c.posVac)});
        const QString file = db_.databaseName();
        const QByteArray payBefore = fileBytes(file);
        const QByteArray employeesBefore = fileBytes(QDir(folder_).filePath(u("EMPLOY.DBF")));
        try {
            pay::startPeriod(writer(), folder_, c.start, c.end);
            ADD_FAILURE() << "accepted";
        } catch (const UserError &e) {
            EXPECT_TRUE(e.message().contains(u(c.message))) << e.message().toStdString();
        }
        EXPECT_EQ(fileBytes(file), payBefore);
        EXPECT_EQ(fileBytes(QDir(folder_).filePath(u("EMPLOY.DBF"))), employeesBefore);
    }
    EXPECT_EQ(pay::untransferredPayMessage(), u("Impossible il y a des paies non transférrées !!"));
}

TEST_F(PeriodStart, CalendarGivesTheFiftyTwoDatesInOrder)
{
    const QStringList dates = pay::periodEndDates(folder_);
    ASSERT_EQ(dates.size(), 52);
    EXPECT_EQ(dates.first(), u("2024/01/06"));
    EXPECT_EQ(dates.last(), u("2024/12/28"));
    // A second reading gives the same 52, not 104.
    EXPECT_EQ(pay::periodEndDates(folder_), dates);
    // The choices continue weekly through the next year, so December can start January.
    const QStringList choices = pay::periodEndChoices(folder_);
    EXPECT_EQ(choices.mid(0, 52), dates);
    ASSERT_EQ(choices.size(), 52 + 52);
    EXPECT_EQ(choices[52], u("2025/01/04"));
    EXPECT_EQ(choices.last(), u("2025/12/27"));
}

}  // namespace
}  // namespace lumbra::testing
