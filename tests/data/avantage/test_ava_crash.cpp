// Crash and second-writer tests: child processes write a table through AvaTable and
// are killed at random points, or write it two at a time; the files must then pass
// the verifier with every record once. LUMBRA_KILL_TRIALS sets the number of kills
// (a few by default; a few hundred on demand).

#include "app/errors.h"
#include "data/avantage/ava_table.h"
#include "data/avantage/stand_in.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/qt_printers.h"

#include <csignal>
#include <iostream>
#include <map>
#include <cstdlib>
#include <random>
#include <set>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace lumbra;
using namespace lumbra::avantage;

namespace {

QString bankNumber(char writer, int n)
{
    return QString(QLatin1Char(writer)) + QString::number(n).rightJustified(5, QLatin1Char('0'));
}

QString randomDate(std::mt19937 &rng)
{
    return QStringLiteral("2026/%1/%2")
        .arg(int(rng() % 12 + 1), 2, 10, QLatin1Char('0'))
        .arg(int(rng() % 28 + 1), 2, 10, QLatin1Char('0'));
}

// Appends (writer's numbers following its last one) and edits keys of random records
// until ops is reached; reports each finished post on ackFd ('a' append, 'e' edit).
void writeBank(const QString &folder, char writer, unsigned seed, int ops, int ackFd)
{
    std::mt19937 rng(seed);
    auto t = AvaTable::open(folder, QStringLiteral("BANQUE"));
    t->setLockWait(20000);
    t->setOrder(QString());
    int next = 1;
    for (bool more = t->first(); more; more = t->next())
        if (t->text(QStringLiteral("BNUM")).startsWith(QLatin1Char(writer)))
            ++next;
    for (int i = 0; i < ops; ++i) {
        const bool append = t->recordCount() == 0 || rng() % 3 != 0;
        if (append) {
            t->append();
            t->setValue(QStringLiteral("BNUM"), bankNumber(writer, next++));
            t->setValue(QStringLiteral("BTYP"), QStringLiteral("2"));
        } else {
            t->goTo(static_cast<quint32>(rng() % t->recordCount() + 1));
            t->edit();
        }
        t->setValue(QStringLiteral("BDAT"), randomDate(rng));
        t->setValue(QStringLiteral("BFRN"), QString::number(rng() % 1000));
        t->setValue(QStringLiteral("BCHQ"), QString::number(rng() % 100000));
        t->setValue(QStringLiteral("BGLB"), QString::number(rng() % 50));
        t->post();
        if (ackFd >= 0) {
            const char kind = append ? 'a' : 'e';
            if (::write(ackFd, &kind, 1) != 1)
                break;
        }
    }
}

pid_t spawnWriter(const QString &folder, char writer, unsigned seed, int ops, int ackFd)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        int rc = 0;
        try {
            writeBank(folder, writer, seed, ops, ackFd);
        } catch (...) {
            rc = 3;
        }
        ::_exit(rc);
    }
    return pid;
}

class AvaCrashTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        createStandInCompany(dir_.path(), QStringLiteral("01"), QStringLiteral("Essai"));
        folder_ = QDir(dir_.path()).filePath(QStringLiteral("AVA01"));
    }

    // Reopens for writing (which finishes what a crash left), then checks every index
    // and that each writer's numbers run 1..n once each; returns n per writer.
    std::map<char, int> reopenAndCheck()
    {
        AvaTable::open(folder_, QStringLiteral("BANQUE")).reset();
        std::ostringstream report;
        EXPECT_EQ(verifyTable(folder_, *table("BANQUE"), report), 0) << report.str();
        auto t = AvaTable::open(folder_, QStringLiteral("BANQUE"), true);
        t->setOrder(QStringLiteral("BNUM"));
        std::map<char, int> last;
        for (bool more = t->first(); more; more = t->next()) {
            const QString num = t->text(QStringLiteral("BNUM"));
            const char writer = num.at(0).toLatin1();
            const int expected = ++last[writer];
            EXPECT_EQ(num, bankNumber(writer, expected)) << "lost or doubled";
            if (num != bankNumber(writer, expected))
                break;
        }
        return last;
    }

    QTemporaryDir dir_;
    QString folder_;
};

}  // namespace

// Regression: a kill during a post left an index without the new record or with an
// edited record under its old key, and nothing noticed on reopening.
TEST_F(AvaCrashTest, KilledWritersLeaveFilesThatConvergeOnReopening)
{
    const char *env = std::getenv("LUMBRA_KILL_TRIALS");
    const int trials = env ? std::atoi(env) : 6;
    std::mt19937 rng(20261213);
    int acked = 0;
    int appends = 0;
    for (int trial = 0; trial < trials; ++trial) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t pid = spawnWriter(folder_, 'K', rng(), 1000000, fds[1]);
        ::close(fds[1]);
        // Let it post a few records, then kill it at a random moment of the next ones.
        const int before = int(rng() % 20) + 1;
        char buf[64];
        int seen = 0;
        auto take = [&](ssize_t n) {
            seen += int(n);
            for (ssize_t i = 0; i < n; ++i)
                appends += buf[i] == 'a';
        };
        while (seen < before) {
            const ssize_t n = ::read(fds[0], buf, std::min<int>(sizeof buf, before - seen));
            if (n <= 0)
                break;
            take(n);
        }
        ::usleep(static_cast<useconds_t>(rng() % 3000));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ssize_t n;
        while ((n = ::read(fds[0], buf, sizeof buf)) > 0)
            take(n);
        ::close(fds[0]);
        acked += seen;
        const auto last = reopenAndCheck();
        const int kept = last.count('K') ? last.at('K') : 0;
        // Every append that returned is there; the one under way at the kill may be.
        EXPECT_GE(kept, appends) << "trial " << trial;
        EXPECT_LE(kept, appends + 1) << "trial " << trial;
        if (HasFailure())
            return;
        appends = kept;
    }
    std::cout << trials << " kills, " << acked << " posts acknowledged\n";
}

// Regression: two writers appending to one table broke its indexes within seconds.
TEST_F(AvaCrashTest, TwoWritersBothFinishWithSoundFiles)
{
    constexpr int kOps = 400;
    const pid_t a = spawnWriter(folder_, 'A', 1, kOps, -1);
    const pid_t b = spawnWriter(folder_, 'B', 2, kOps, -1);
    int statusA = 0, statusB = 0;
    ::waitpid(a, &statusA, 0);
    ::waitpid(b, &statusB, 0);
    ASSERT_TRUE(WIFEXITED(statusA));
    ASSERT_TRUE(WIFEXITED(statusB));
    EXPECT_EQ(WEXITSTATUS(statusA), 0);
    EXPECT_EQ(WEXITSTATUS(statusB), 0);
    const auto last = reopenAndCheck();
    // Each writer appends about two times in three; each of its records is there once.
    EXPECT_GT(last.count('A') ? last.at('A') : 0, kOps / 2);
    EXPECT_GT(last.count('B') ? last.at('B') : 0, kOps / 2);
}

TEST_F(AvaCrashTest, AWriterHoldingTheTableMakesTheOtherFailInFrench)
{
    auto holder = AvaTable::open(folder_, QStringLiteral("BANQUE"));
    holder->append();
    holder->setValue(QStringLiteral("BNUM"), bankNumber('H', 1));
    holder->post();
    holder->setOrder(QString());
    ASSERT_TRUE(holder->first());
    holder->edit();  // holds the record lock until post or cancel
    auto other = AvaTable::open(folder_, QStringLiteral("BANQUE"));
    other->setLockWait(50);
    other->setOrder(QString());
    ASSERT_TRUE(other->first());
    try {
        other->edit();
        FAIL() << "the record was locked";
    } catch (const UserError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("La table BANQUE.DBF est utilisée par un autre programme."));
    }
    holder->cancel();
    other->edit();
    other->setValue(QStringLiteral("BNOM"), QStringLiteral("Libéré"));
    other->post();
}
