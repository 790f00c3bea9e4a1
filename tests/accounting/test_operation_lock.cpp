// Two clerks at once: the installation-wide operations run one at a time across
// processes, work lines and pay rows wait for the transfer, and a holder killed
// outright leaves no lock behind.

#include "support/admin_process.h"

#include "app/errors.h"
#include "data/operation_lock.h"
#include "data/transaction.h"

#include <QSqlDatabase>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using lumbra::data::OperationLock;
namespace operation = lumbra::data::operation;

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

class OperationLockCommands : public lumbra::test::DemoCopy {
protected:
    void TearDown() override
    {
        releaseHolder();
        QSqlDatabase::removeDatabase(u("lock-probe"));
    }

    /// The pay database as the lock knows it (never opened here).
    QSqlDatabase payDb() const
    {
        QSqlDatabase db = QSqlDatabase::contains(u("lock-probe"))
                              ? QSqlDatabase::database(u("lock-probe"), false)
                              : QSqlDatabase::addDatabase(u("QSQLITE"), u("lock-probe"));
        db.setDatabaseName(payDatabase_);
        return db;
    }

    /// Another process that takes the lock for `name` and keeps it until killed.
    void startHolder(const QString &name)
    {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        QSqlDatabase db = payDb();
        holder_ = ::fork();
        ASSERT_GE(holder_, 0);
        if (holder_ == 0) {
            ::close(ready[0]);
            try {
                OperationLock lock(db, name);
                const char ok = 'y';
                if (::write(ready[1], &ok, 1) != 1)
                    ::_exit(2);
                for (;;)
                    ::pause();
            } catch (...) {
                ::_exit(1);
            }
        }
        ::close(ready[1]);
        char ok = 0;
        ASSERT_EQ(::read(ready[0], &ok, 1), 1) << "the holder did not take the lock";
        ::close(ready[0]);
    }

    /// kill -9, as a crash or a clerk's task manager would.
    void releaseHolder()
    {
        if (holder_ <= 0)
            return;
        ::kill(holder_, SIGKILL);
        ::waitpid(holder_, nullptr, 0);
        holder_ = -1;
    }

    pid_t holder_ = -1;
};

// Bug: two pay-transfer started together both ran and paid every employee twice.
TEST_F(OperationLockCommands, TwoTransfersAtOncePayEveryoneOnce)
{
    const QStringList transfer{u("--config"), config_, u("pay-transfer"), u("--cheque-date"),
                               u("2026-12-19")};
    QProcess first;
    QProcess second;
    first.start(u(LUMBRA_ADMIN_PROGRAM), transfer);
    second.start(u(LUMBRA_ADMIN_PROGRAM), transfer);
    ASSERT_TRUE(first.waitForFinished(60000));
    ASSERT_TRUE(second.waitForFinished(60000));
    int payables = 0;
    int rows = 0;
    int succeeded = 0;
    for (QProcess *p : {&first, &second}) {
        const QString out = QString::fromUtf8(p->readAllStandardOutput());
        const QString err = QString::fromUtf8(p->readAllStandardError());
        if (p->exitCode() == 0) {
            ++succeeded;
            payables += lumbra::test::outputValue(out, u("PAYABLES")).toInt();
            rows += lumbra::test::outputValue(out, u("ROWS_TRANSFERRED")).toInt();
        } else {
            // Refused at once, before writing anything.
            EXPECT_EQ(p->exitCode(), 1);
            EXPECT_TRUE(err.contains(u("Une autre opération est en cours sur cette installation : "
                                       "« Transfert de la paie dans AVANTAGE »")))
                << err.toStdString();
            EXPECT_EQ(out, QString());
        }
    }
    EXPECT_GE(succeeded, 1);
    EXPECT_GE(payables, 1);
    // Each pay row of the period transferred once between the two runs.
    const QStringList dump = payDatabaseDump().split(u'\n');
    EXPECT_EQ(rows, std::count_if(dump.begin(), dump.end(),
                                  [](const QString &l) { return l.startsWith(u("SDERP:")); }));
    const auto again = admin({u("pay-transfer"), u("--cheque-date"), u("2026-12-19")});
    ASSERT_EQ(again.code, 0) << again.err.toStdString();
    EXPECT_EQ(lumbra::test::outputValue(again.out, u("PAYABLES")), u("0"));
}

// Bug: a pay-line written while the transfer ran was marked transferred and never
// booked. Other operations are refused too, naming the one that runs.
TEST_F(OperationLockCommands, PayWaitsForAnotherProcesssTransfer)
{
    startHolder(operation::payTransfer());
    EXPECT_EQ(OperationLock::heldElsewhere(payDb()), operation::payTransfer());
    const QString before = payDatabaseDump();

    const auto line = admin({u("pay-line"), u("1002"), u("C-2026-01"), u("ABAT"), u("12.5"),
                             u("3.5"), u("H")});
    EXPECT_EQ(line.code, 1);
    EXPECT_TRUE(line.err.startsWith(u("Le transfert de la paie est en cours : ")))
        << line.err.toStdString();
    const auto transfer = admin({u("pay-transfer"), u("--cheque-date"), u("2026-12-19")});
    EXPECT_EQ(transfer.code, 1);
    EXPECT_TRUE(transfer.err.contains(u("« Transfert de la paie dans AVANTAGE »")))
        << transfer.err.toStdString();
    EXPECT_THROW(OperationLock(payDb(), operation::periodStart()), lumbra::UserError);
    EXPECT_EQ(payDatabaseDump(), before);

    releaseHolder();
    const auto after = admin({u("pay-line"), u("1002"), u("C-2026-01"), u("ABAT"), u("12.5"),
                              u("3.5"), u("H")});
    EXPECT_EQ(after.code, 0) << after.err.toStdString();
}

// A batch probes the lock once per transaction: a lock taken by another process after
// the probe is seen by the next transaction (a batch asks again itself before it
// commits), and outside a transaction every probe asks.
TEST_F(OperationLockCommands, ProbedOncePerTransaction)
{
    QSqlDatabase db = payDb();
    ASSERT_TRUE(db.open());
    {
        lumbra::data::Transaction transaction(db);
        EXPECT_EQ(OperationLock::heldElsewhereInTransaction(db), std::nullopt);
        startHolder(operation::payTransfer());
        EXPECT_EQ(OperationLock::heldElsewhereInTransaction(db), std::nullopt);
        EXPECT_EQ(OperationLock::heldElsewhere(db), operation::payTransfer());
    }
    EXPECT_EQ(OperationLock::heldElsewhereInTransaction(db), operation::payTransfer());
    {
        lumbra::data::Transaction transaction(db);
        EXPECT_EQ(OperationLock::heldElsewhereInTransaction(db), operation::payTransfer());
        releaseHolder();
    }
    EXPECT_EQ(OperationLock::heldElsewhereInTransaction(db), std::nullopt);
    db.close();
}

// A holder killed with kill -9 leaves the installation free; within one process the
// lock is re-entrant, so an operation may call another.
TEST_F(OperationLockCommands, ReleasedWhenItsHolderDies)
{
    startHolder(operation::cumulativeMerge());
    EXPECT_EQ(OperationLock::heldElsewhere(payDb()), operation::cumulativeMerge());
    releaseHolder();
    EXPECT_EQ(OperationLock::heldElsewhere(payDb()), std::nullopt);
    {
        OperationLock outer(payDb(), operation::yearClosing());
        OperationLock inner(payDb(), operation::cumulativeMerge());
        EXPECT_EQ(OperationLock::heldElsewhere(payDb()), std::nullopt);
    }
    const auto transfer = admin({u("pay-transfer"), u("--cheque-date"), u("2026-12-19")});
    EXPECT_EQ(transfer.code, 0) << transfer.err.toStdString();
}

}  // namespace
