// A transfer that fails, or whose process dies, at any of its steps, then run again:
// each employee ends with exactly one pay payable, payment, bank record and set of
// payroll entries, no number is given twice, and every index agrees with its table.

#include "accounting/transfer_fixture.h"

#include "accounting/supplier_totals_journal.h"

#include "app/errors.h"

#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <set>

namespace lumbra::testing {
namespace {

class TransferCrash : public TransferDb {
protected:
    /// Number of stages a whole transfer of the fixture passes.
    int stagesOfAWholeRun()
    {
        int stages = 0;
        transfer(input(), [&](std::string_view) { ++stages; });
        return stages;
    }

    /// The transfer fails (throws) at its n-th stage.
    void failAt(int n)
    {
        int seen = 0;
        EXPECT_THROW(transfer(input(),
                              [&](std::string_view) {
                                  if (++seen == n)
                                      throw UserError(u("panne"));
                              }),
                     UserError);
    }

    /// The transfer runs in a child process, on its own connection, which dies at its
    /// n-th stage: no unwinding, nothing closed.
    void dieAt(int n)
    {
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(u("QSQLITE"), u("crash-child"));
                db.setDatabaseName(db_.databaseName());
                if (!db.open())
                    ::_exit(3);
                data::RecordWriter writer(db, interaction_, rules_);
                int seen = 0;
                accounting::PayTransferHooks hooks;
                hooks.seed = 1000 + quint64(n);
                hooks.stage = [&](std::string_view) {
                    if (++seen == n)
                        ::_exit(9);
                };
                try {
                    accounting::transferPay(writer, input(), hooks);
                } catch (...) {
                    ::_exit(4);
                }
            }
            ::_exit(5);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 9) << "the child did not reach stage " << n;
    }

    /// What a whole transfer leaves, whatever happened before it.
    void expectTransferredOnce()
    {
        EXPECT_EQ(fileProblems(), std::string());
        // One payable per supplier employee, each with one payment and one bank record.
        const QStringList payables = records("PYBBIL", {u("PFOUR"), u("PCOMPTE"), u("PTOTAL")});
        EXPECT_EQ(payables.size(), 3) << payables.join(u("\n")).toStdString();
        std::set<QString> numbers, sequences, cheques;
        auto pay = table("PYBACM");
        pay->setOrder(u("PANOPA"));
        auto bank = table("BANQUE");
        bank->setOrder(u("BNUM"));
        for (const char *epnum : {"0001", "0002", "0003"}) {
            SCOPED_TRACE(epnum);
            auto p = at("PYBBIL", "PFOUR", {u("000000") + u(epnum), u(kDateFin)});
            EXPECT_TRUE(numbers.insert(p->text(u("PCOMPTE"))).second);
            ASSERT_TRUE(pay->findKey({p->text(u("PCOMPTE")) + u("-01")}));
            EXPECT_DOUBLE_EQ(pay->number(u("PAMONT")), p->number(u("PTOTAL")));
            EXPECT_TRUE(sequences.insert(pay->text(u("PASEQ"))).second);
            if (pay->text(u("PACHEQ")) != u("0")) {
                EXPECT_TRUE(cheques.insert(pay->text(u("PACHEQ"))).second);
            }
            ASSERT_TRUE(bank->findKey({pay->text(u("PASEQ"))}));
            EXPECT_EQ(bank->text(u("BCHQ")), pay->text(u("PACHEQ")) == u("0") ? QString()
                                                                           : pay->text(u("PACHEQ")));
        }
        EXPECT_EQ(cheques.size(), 2u);
        EXPECT_EQ(avaCount("PYBACM"), 3);
        EXPECT_EQ(avaCount("BANQUE"), 3);
        // The distribution: 0001 three lines, 0002 two, 0003 one.
        EXPECT_EQ(avaCount("TRANS"), 6);
        // Suppliers: 0001 kept, 0002 and 0003 created, each counted once.
        EXPECT_EQ(avaCount("FOURNI"), 3);
        // The running totals count each payable once, wherever the stop came.
        auto kept = at("FOURNI", "FNUM", {u("0000000001")});
        EXPECT_DOUBLE_EQ(kept->number(u("FACM")), 1100);
        EXPECT_DOUBLE_EQ(kept->number(u("FACA")), 1200);
        EXPECT_DOUBLE_EQ(kept->number(u("FACD")), 1300);
        auto created = at("FOURNI", "FNUM", {u("0000000002")});
        for (const char *total : {"FACM", "FACA", "FACD"})
            EXPECT_DOUBLE_EQ(created->number(u(total)), 500) << total;
        EXPECT_EQ(accounting::SupplierTotalsJournal::pending(db_), 0);

        // The payroll: the entries of the fixture, their lines each once under one entry.
        EXPECT_EQ(records("SAISIE", {u("SEMP"), u("SCONT"), u("STAUX")}),
                  QStringList({u("SEMP=0002 SCONT=C-1 STAUX=200"), u("SEMP=0004 SCONT=C-1 STAUX=300"),
                               u("SEMP=0004 SCONT=C-1 STAUX=50"), u("SEMP=0004 SCONT=C-2 STAUX=60"),
                               u("SEMP=0005 SCONT=C-1 STAUX=150")}));
        const QStringList codes = records("SAISIE", {u("SADDID")});
        EXPECT_EQ(QSet<QString>(codes.begin(), codes.end()).size(), codes.size());
        const QStringList deductions = records("SAIDED", {u("SADDID"), u("SCODDED")});
        EXPECT_EQ(deductions.size(), 3) << deductions.join(u("\n")).toStdString();
        EXPECT_EQ(records("SAIREV", {u("SADDID")}).size(), 3);
        for (const QString &line : deductions + records("SAIREV", {u("SADDID")}))
            EXPECT_TRUE(codes.contains(line.left(17))) << "a line without its entry: "
                                                       << line.toStdString();
        EXPECT_EQ(count(u("SDERP"), u("TRANS_PAIE"), true), 6);
        EXPECT_EQ(single(u("SELECT Date_e_chq FROM CONSTANT")).toString(), u("2024/03/14"));
    }
};

// A failure at each step in turn, then a whole run: the same files every time.
TEST_F(TransferCrash, FailingAtEveryStepThenRunningAgainConverges)
{
    const QMap<QString, QByteArray> pristine = files();
    const QString pay = payState();
    const int stages = stagesOfAWholeRun();
    ASSERT_GT(stages, 30);
    for (int n = 1; n <= stages; ++n) {
        SCOPED_TRACE(n);
        // Back to the untransferred state.
        reset();
        ASSERT_TRUE(files().size() == pristine.size());
        ASSERT_EQ(payState(), pay);
        failAt(n);
        transfer();
        expectTransferredOnce();
        if (HasFailure())
            break;
    }
}

// Processes killed at steps drawn at random (a fixed seed, so the run is repeatable),
// then a whole run in this process.
TEST_F(TransferCrash, KilledProcessesThenRunningAgainConverges)
{
    const int stages = stagesOfAWholeRun();
    std::mt19937 random(20240314);
    std::uniform_int_distribution<int> pick(1, stages);
    for (int trial = 0; trial < 6; ++trial) {
        const int n = pick(random);
        SCOPED_TRACE(n);
        reset();
        dieAt(n);
        transfer();
        expectTransferredOnce();
        if (HasFailure())
            break;
    }
}

// Two failures in a row, at different steps, before the run that finishes.
TEST_F(TransferCrash, TwoFailuresInARowStillConverge)
{
    failAt(9);
    failAt(20);
    transfer();
    expectTransferredOnce();
}

// Stopped between the payable and the supplier's totals, after which another program
// changed those totals: the re-run does not guess, it leaves them and says so.
TEST_F(TransferCrash, TotalsChangedByAnotherProgramAfterAStopAreLeftAndReported)
{
    bool stopped = false;
    EXPECT_THROW(transfer(input(),
                          [&](std::string_view stage) {
                              if (stage == "payable" && !stopped) {
                                  stopped = true;
                                  throw UserError(u("panne"));
                              }
                          }),
                 UserError);
    ASSERT_EQ(accounting::SupplierTotalsJournal::pending(db_), 1);
    {
        auto f = avantage::AvaTable::open(folder_, u("FOURNI"));
        f->setOrder(u("FNUM"));
        ASSERT_TRUE(f->findKey({u("0000000001")}));
        f->edit();
        f->setValue(u("FACM"), 150.0);
        f->post();
    }
    const accounting::PayTransferCounts again = transfer();
    ASSERT_EQ(again.warnings.size(), 1);
    EXPECT_TRUE(again.warnings.front().contains(u("0000000001"))) << again.warnings.front().toStdString();
    auto f = at("FOURNI", "FNUM", {u("0000000001")});
    EXPECT_DOUBLE_EQ(f->number(u("FACM")), 150);
    EXPECT_DOUBLE_EQ(f->number(u("FACA")), 200);
    EXPECT_EQ(accounting::SupplierTotalsJournal::pending(db_), 0);
    // The payable was not written twice.
    EXPECT_EQ(avaCount("PYBBIL"), 3);
}

}  // namespace
}  // namespace lumbra::testing
