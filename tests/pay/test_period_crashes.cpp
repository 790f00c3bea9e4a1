// A period start or a year closing that fails, or whose process dies, at any stage,
// then run again: the cumulatives, the archive and the AVANTAGE vacation balances are
// each changed exactly once, and the AVANTAGE employee file stays sound.

#include "pay/period_fixture.h"

#include "app/errors.h"
#include "pay/evad_journal.h"
#include "pay/year_closing.h"

#include <sys/wait.h>
#include <unistd.h>

namespace lumbra::testing {
namespace {

// Picks which of the two pay operations a case drives; seed, run and expectDoneOnce each branch on
// it.
enum class Operation { PeriodStart, YearClosing };
// Throws raises a UserError inside the test process, so the operation unwinds; ProcessKilled ends
// a forked child with _exit at the stage, leaving on disk whatever it had written by then.
enum class Fault { Throws, ProcessKilled };

struct CrashCase {
    Operation operation;
    const char *stage;
    Fault fault;
};

// Gives gtest a readable name for a case in failure messages, e.g. "period start at dated,
// killed".
void PrintTo(const CrashCase &c, std::ostream *os)
{
    *os << (c.operation == Operation::PeriodStart ? "period start" : "year closing") << " at "
        << c.stage << (c.fault == Fault::Throws ? ", failing" : ", killed");
}

class Crash : public PeriodDb, public ::testing::WithParamInterface<CrashCase> {
protected:
    // A period start gets one existing cumulative for 0001/C-100, three pays and three work lines
    // with different postponed/repeating flags; a year closing gets two cumulative rows with
    // accrued and paid vacation.
    void seed()
    {
        if (GetParam().operation == Operation::PeriodStart) {
            cumulative("0001", "C-100", 5.0);
            payRow("0001", "C-100", 100, 30);
            payRow("0002", "C-100", 50, 10);
            payRow("0003", "C-200", 20, 0);
            workLine(1, "0001", false, false, 10);
            workLine(2, "0002", false, true, 20);
            workLine(3, "0003", true, false, 30);
        } else {
            // Only 0001's row has its advances zeroed; 0002's keeps what the fixture gives, and
            // after closing it is the one row left (checked in expectDoneOnce).
            const QVariantMap noAdvance = {{u("AVANCE_H"), 0.0}, {u("AVANCE_M"), 0.0},
                                           {u("AVANCE_C"), 0.0}};
            QVariantMap first = noAdvance;
            first.insert({{u("VAC_ACC_C"), 500.0}, {u("VAC_PAYE_C"), 300.0}});
            cumulative("0001", "C-100", 9.0, first);
            cumulative("0002", "C-100", 9.0, {{u("VAC_ACC_C"), 60.0}, {u("VAC_PAYE_C"), 20.0}});
        }
    }

    // The hook is called with each stage name as the operation passes it; the period start always
    // uses 2024/03/10 to 2024/03/16.
    void run(data::RecordWriter &writer, const pay::StageHook &hook)
    {
        if (GetParam().operation == Operation::PeriodStart)
            pay::startPeriod(writer, folder_, QDate(2024, 3, 10), u("2024/03/16"), hook);
        else
            pay::closeYear(writer, folder_, hook);
    }

    /// Runs the operation in a child process on its own connection, which dies at stage.
    void runAndDie(const std::string &stage)
    {
        // The child opens a new connection to the same database file instead of using db_, so the
        // parent's connection is untouched by whatever the child does.
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        // Exit codes tell the parent what happened: 3 could not open, 4 the operation threw, 5 it
        // finished without reaching the stage, 9 it died at the stage.
        if (child == 0) {
            const QString name = u("crash-child");
            {
                // The inner scope lets db and writer be destroyed when run returns normally,
                // before _exit(5); _exit runs no destructors.
                QSqlDatabase db = QSqlDatabase::addDatabase(u("QSQLITE"), name);
                db.setDatabaseName(db_.databaseName());
                if (!db.open())
                    ::_exit(3);
                data::RecordWriter writer(db, interaction_, rules_);
                try {
                    run(writer, [&](std::string_view s) {
                        if (s == stage)
                            ::_exit(9);  // as a kill: no unwinding, no rollback
                    });
                } catch (...) {
                    ::_exit(4);
                }
            }
            ::_exit(5);  // the stage was never reached
        }
        // Only a normal exit with status 9 proves the child stopped at the requested stage rather
        // than failing earlier or finishing.
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 9) << "the child did not reach " << stage;
    }

    // Worked numbers: 0001/C-100 REV_BRUT_H is 105 = 5 seeded + 100 paid; EVAD 970 = 1000 - 30 and
    // 240 = 250 - 10 drawn. After closing, EVAD 1200 = 1000 + 500 - 300 and 290 = 250 + 60 - 20.
    void expectDoneOnce()
    {
        EXPECT_EQ(pay::EvadJournal::pending(db_), 0);
        EXPECT_EQ(employeeFileProblems(), std::string());
        if (GetParam().operation == Operation::PeriodStart) {
            EXPECT_EQ(count(u("CUMULE")), 3);
            EXPECT_DOUBLE_EQ(cumulativeValue("0001", "C-100", u("REV_BRUT_H")), 105);
            EXPECT_DOUBLE_EQ(cumulativeValue("0002", "C-100", u("REV_BRUT_M")), 100);
            EXPECT_DOUBLE_EQ(cumulativeValue("0003", "C-200", u("REV_BRUT_C")), 60);
            EXPECT_EQ(count(u("PAYEE")), 3);
            EXPECT_EQ(count(u("TRAV_PAY")), 2);
            EXPECT_EQ(count(u("SDERP")), 0);
            EXPECT_EQ(count(u("Tra_real")), 2);
            EXPECT_EQ(single(u("SELECT DATE_FIN FROM CONSTANT")).toString(), u("2024/03/16"));
            EXPECT_DOUBLE_EQ(evad(u("0001")), 970);
            EXPECT_DOUBLE_EQ(evad(u("0002")), 240);
            EXPECT_DOUBLE_EQ(evad(u("0003")), 0);
        } else {
            EXPECT_EQ(count(u("CUMULE")), 1);
            EXPECT_DOUBLE_EQ(cumulativeValue("0002", "C-100", u("AVANCE_H")), 9);
            EXPECT_DOUBLE_EQ(cumulativeValue("0002", "C-100", u("REV_BRUT_H")), 0);
            EXPECT_DOUBLE_EQ(evad(u("0001")), 1200);
            EXPECT_DOUBLE_EQ(evad(u("0002")), 290);
        }
    }
};

// Whatever the stage and fault, a second plain run followed by expectDoneOnce must show each store
// changed once, with no journal entries left pending.
TEST_P(Crash, RunAgainChangesEachStoreExactlyOnce)
{
    seed();
    const std::string stage = GetParam().stage;
    if (GetParam().fault == Fault::Throws) {
        EXPECT_THROW(run(writer(), [&](std::string_view s) {
                         if (s == stage)
                             throw UserError(u("panne"));
                     }),
                     UserError);
    } else {
        runAndDie(stage);
    }
    // From these two stages on, the period is already committed, so the rerun finishes what is
    // left and then refuses with the "déjà partie" message instead of starting again.
    if (GetParam().operation == Operation::PeriodStart
        && (stage == "committed" || stage == "balance-written")) {
        // The period started: the same start again finishes its leftovers, then says so.
        try {
            run(writer(), {});
            ADD_FAILURE() << "started twice";
        } catch (const UserError &e) {
            EXPECT_EQ(e.message(), u("La période du 2024/03/10 au 2024/03/16 est déjà partie."));
        }
    } else {
        run(writer(), {});
    }
    expectDoneOnce();
}

// Two faults times nine period-start stages plus three year-closing stages gives 24 cases.
std::vector<CrashCase> crashCases()
{
    std::vector<CrashCase> cases;
    for (Fault f : {Fault::Throws, Fault::ProcessKilled}) {
        for (const char *s : {"checked", "cumulatives", "pay-history", "paid-flags", "work-history",
                              "emptied", "dated", "committed", "balance-written"})
            cases.push_back({Operation::PeriodStart, s, f});
        for (const char *s : {"cumulatives", "committed", "balance-written"})
            cases.push_back({Operation::YearClosing, s, f});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryStage, Crash, ::testing::ValuesIn(crashCases()),
                         [](const auto &info) {
                             std::string name = std::string(info.param.operation == Operation::PeriodStart
                                                                ? "PeriodStart_"
                                                                : "YearClosing_")
                                 + info.param.stage
                                 + (info.param.fault == Fault::Throws ? "_Fails" : "_Killed");
                             // gtest test names may hold only letters, digits and underscores, so
                             // "pay-history" becomes "pay_history".
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace
}  // namespace lumbra::testing
