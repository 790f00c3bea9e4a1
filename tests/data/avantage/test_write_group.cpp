// Write groups: the posts of one operation share one journal sync, write nothing to
// the files before that sync, are durable before the pay database commits anything,
// and a process killed inside a group leaves every table whole.

#include "app/errors.h"
#include "data/avantage/ava_table.h"
#include "data/avantage/stand_in.h"
#include "data/avantage/write_group.h"
#include "data/dbf/dbf_table.h"
#include "data/dbf/write_journal.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/qt_printers.h"

#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace lumbra;
using namespace lumbra::avantage;

namespace {

class WriteGroupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        createStandInCompany(dir_.path(), QStringLiteral("01"), QStringLiteral("Essai"));
        folder_ = QDir(dir_.path()).filePath(QStringLiteral("AVA01"));
    }

    QString path(const char *file) const { return QDir(folder_).filePath(QString::fromLatin1(file)); }

    QByteArray bytes(const char *file) const
    {
        QFile f(path(file));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    /// Records in the table as the files on disk hold them (no journal, no group).
    std::uint32_t onDisk(const char *file) const
    {
        return dbf::DbfTable::open(path(file).toStdString(), dbf::OpenMode::ReadOnly)->recordCount();
    }

    void expectConsistent(const char *name)
    {
        std::ostringstream report;
        EXPECT_EQ(verifyTable(folder_, *table(name), report), 0) << report.str();
    }

    QTemporaryDir dir_;
    QString folder_;
};

void addBank(AvaTable &t, int n)
{
    t.append();
    t.setValue(QStringLiteral("BNUM"), QString::number(n).rightJustified(6, QLatin1Char('0')));
    t.setValue(QStringLiteral("BDAT"), QStringLiteral("2026/05/01"));
    t.setValue(QStringLiteral("BCHQ"), QString::number(5000 + n));
    t.setValue(QStringLiteral("BMNT"), 12.5 + n);
    t.post();
}

}  // namespace

// Fifty posts to two tables in a group: nothing reaches the files before the group's
// end (write-ahead: a power cut finds no byte without its synced entry), then one
// journal sync per table makes them durable, against one per post outside a group.
TEST_F(WriteGroupTest, PostsOfAGroupShareOneSyncPerTableAndWaitForIt)
{
    const QByteArray bankBefore = bytes("BANQUE.DBF");
    const QByteArray indexBefore = bytes("BANQUE.CDX");
    const std::uint64_t start = dbf::syncCount();
    {
        auto bank = AvaTable::open(folder_, QStringLiteral("BANQUE"));
        auto trans = AvaTable::open(folder_, QStringLiteral("TRANS"));
        const std::uint64_t opened = dbf::syncCount();
        {
            WriteGroup group;
            {
                WriteGroup nested;  // joins: its end flushes nothing
                for (int n = 1; n <= 50; ++n) {
                    addBank(*bank, n);
                    trans->append();
                    trans->setValue(QStringLiteral("TNOSEQ"), QStringLiteral("B%1").arg(n));
                    trans->setValue(QStringLiteral("TMNT"), double(n));
                    trans->post();
                }
            }
            // The tables read their own waiting posts; the files hold none of them.
            bank->setOrder(QStringLiteral("BNUM"));
            ASSERT_TRUE(bank->findKey({QStringLiteral("000037")}));
            EXPECT_DOUBLE_EQ(bank->number(QStringLiteral("BMNT")), 49.5);
            EXPECT_EQ(bytes("BANQUE.DBF"), bankBefore);
            EXPECT_EQ(bytes("BANQUE.CDX"), indexBefore);
            EXPECT_EQ(dbf::syncCount(), opened);
        }
        EXPECT_EQ(dbf::syncCount() - opened, 2u);
        EXPECT_EQ(onDisk("BANQUE.DBF"), 50u);
        EXPECT_EQ(onDisk("TRANS.DBF"), 50u);

        // The same posts outside a group: a sync each.
        const std::uint64_t ungrouped = dbf::syncCount();
        for (int n = 51; n <= 60; ++n)
            addBank(*bank, n);
        EXPECT_EQ(dbf::syncCount() - ungrouped, 10u);
    }
    EXPECT_GT(dbf::syncCount(), start);
    expectConsistent("BANQUE");
    expectConsistent("TRANS");
}

// The pay database records steps as done right after AVANTAGE posts: inside a group,
// any commit of an open connection first makes the waiting posts durable.
TEST_F(WriteGroupTest, APayDatabaseCommitFlushesTheGroupFirst)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("group-pay"));
    db.setDatabaseName(QDir(dir_.path()).filePath(QStringLiteral("pay.sqlite")));
    ASSERT_TRUE(db.open());
    {
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE DONE (N INTEGER)")));
        auto bank = AvaTable::open(folder_, QStringLiteral("BANQUE"));
        WriteGroup group;
        addBank(*bank, 1);
        addBank(*bank, 2);
        EXPECT_EQ(onDisk("BANQUE.DBF"), 0u);
        // An autocommitted statement, as the transfer's supplier-totals journal writes.
        q.prepare(QStringLiteral("INSERT INTO DONE (N) VALUES (?)"));
        q.addBindValue(2);
        ASSERT_TRUE(q.exec());
        EXPECT_EQ(onDisk("BANQUE.DBF"), 2u);
        addBank(*bank, 3);
        EXPECT_EQ(onDisk("BANQUE.DBF"), 2u);
        // An explicit transaction too.
        ASSERT_TRUE(db.transaction());
        q.addBindValue(3);
        ASSERT_TRUE(q.exec());
        ASSERT_TRUE(db.commit());
        EXPECT_EQ(onDisk("BANQUE.DBF"), 3u);
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("group-pay"));
    expectConsistent("BANQUE");
}

// A counter read again through a second object of the same table (as an operation
// re-opens SOLDE): it sees the waiting post and writes without waiting on this
// process's own locks.
TEST_F(WriteGroupTest, ASecondObjectOnTheSameTableSeesAndJoinsTheWaitingPosts)
{
    WriteGroup group;
    auto first = AvaTable::open(folder_, QStringLiteral("BANQUE"));
    first->setLockWait(100);
    addBank(*first, 1);
    auto second = AvaTable::open(folder_, QStringLiteral("BANQUE"));
    second->setLockWait(100);
    second->setOrder(QStringLiteral("BNUM"));
    ASSERT_TRUE(second->findKey({QStringLiteral("000001")}));
    addBank(*second, 2);
    // And back: the first object sees the second's post.
    first->setOrder(QStringLiteral("BNUM"));
    EXPECT_TRUE(first->findKey({QStringLiteral("000002")}));
    addBank(*first, 3);
    EXPECT_EQ(first->recordCount(), 3u);
}

// A post refused half-way (a value that does not fit) inside a group takes back only
// its own writes: the posts waiting before it stay and reach the file.
TEST_F(WriteGroupTest, ARefusedPostKeepsThePostsWaitingBeforeIt)
{
    auto bank = AvaTable::open(folder_, QStringLiteral("BANQUE"));
    {
        WriteGroup group;
        addBank(*bank, 1);
        bank->append();
        bank->setValue(QStringLiteral("BNUM"), QStringLiteral("000002"));
        EXPECT_THROW(bank->setValue(QStringLiteral("BMNT"), 1e30), UserError);
        bank->cancel();
        addBank(*bank, 3);
    }
    EXPECT_EQ(onDisk("BANQUE.DBF"), 2u);
    bank.reset();
    expectConsistent("BANQUE");
}

// A process killed inside a group, after a flush and with more posts waiting: the
// table holds exactly the flushed posts, whole, and takes writes again.
TEST_F(WriteGroupTest, AProcessKilledInsideAGroupLeavesTheFlushedPostsWhole)
{
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        {
            WriteGroup group;
            auto bank = AvaTable::open(folder_, QStringLiteral("BANQUE"));
            for (int n = 1; n <= 20; ++n)
                addBank(*bank, n);
            WriteGroup::flush();
            for (int n = 21; n <= 40; ++n)
                addBank(*bank, n);
            ::_exit(9);
        }
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 9);
    EXPECT_EQ(onDisk("BANQUE.DBF"), 20u);
    expectConsistent("BANQUE");
    auto bank = AvaTable::open(folder_, QStringLiteral("BANQUE"));
    addBank(*bank, 21);
    bank.reset();
    EXPECT_EQ(onDisk("BANQUE.DBF"), 21u);
    expectConsistent("BANQUE");
}

// Regression: a line break typed in a description reached PDESC of a payable, and the
// accounting package shows every field on one line. Every text written to a field is
// checked, in a group or not, before anything is written.
TEST(AvaTableText, ControlCharactersAreRefusedNamingTheFieldAndTable)
{
    QTemporaryDir dir;
    createStandInCompany(dir.path(), QStringLiteral("01"), QStringLiteral("Essai"));
    const QString folder = QDir(dir.path()).filePath(QStringLiteral("AVA01"));
    auto t = AvaTable::open(folder, QStringLiteral("PYBBIL"));
    struct Case {
        const char *name;
        QString text;
    };
    const Case cases[] = {
        {"line feed", QStringLiteral("Paie\nsemaine 12")},
        {"carriage return", QStringLiteral("Paie\r")},
        {"tab", QStringLiteral("Paie\tsemaine")},
        {"nul", QString(QChar(0)) + QStringLiteral("Paie")},
        {"escape", QStringLiteral("\x1b[0m")},
        {"delete", QStringLiteral("Paie\x7f")},
        {"C1 next line", QString(QChar(0x85))},
        {"unicode line separator", QString(QChar(0x2028))},
    };
    t->append();
    t->setValue(QStringLiteral("PCOMPTE"), QStringLiteral("000001"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            t->setValue(QStringLiteral("PDESC"), c.text);
            ADD_FAILURE() << "accepted";
        } catch (const UserError &e) {
            const QString message = e.message();
            EXPECT_TRUE(message.contains(QStringLiteral("« PDESC »"))) << message.toStdString();
            EXPECT_TRUE(message.contains(QStringLiteral("PYBBIL.DBF"))) << message.toStdString();
            EXPECT_TRUE(message.contains(QStringLiteral("contrôle"))) << message.toStdString();
        }
        EXPECT_EQ(t->text(QStringLiteral("PDESC")), QString());
    }
    // Accented letters and punctuation are text, not control characters.
    t->setValue(QStringLiteral("PDESC"), QStringLiteral("Paie, semaine 12 : Côté"));
    t->post();
    EXPECT_EQ(t->text(QStringLiteral("PDESC")), QStringLiteral("Paie, semaine 12 : Côté"));
}
