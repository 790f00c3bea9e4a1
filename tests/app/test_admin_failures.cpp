// lumbra-admin when the pay database cannot be written or read as usual: read-only
// media, another program writing, a damaged file, a full disk. Each failure is one
// French line saying what to do, exit 1, no result lines; the reading commands work
// without writing the database at all.

#include "support/admin_process.h"
#include "support/test_sql.h"

#include "data/avantage/ava_table.h"

#include <QDateTime>
#include <QFileInfo>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <sys/mount.h>

#include <map>

#include <gtest/gtest.h>

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

using Outcome = lumbra::test::AdminOutcome;

QByteArray bytesOf(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

/// What a clerk must never read: the engines' and the system's English.
const char *const kEnglish[] = {"database", "Unable", "locked", "readonly", "malformed",
                                "No such file", "No space", "disk is full", "Error"};

/// A failure as the command line must give it: exit 1, nothing on stdout, one French
/// line on stderr holding expected.
void expectFrenchFailure(const Outcome &r, const char *expected)
{
    EXPECT_TRUE(r.finished);
    EXPECT_EQ(r.code, 1) << r.err.toStdString();
    EXPECT_EQ(r.out, QString());
    EXPECT_EQ(r.err.count(u'\n'), 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(u(expected))) << r.err.toStdString();
    for (const char *english : kEnglish)
        EXPECT_FALSE(r.err.contains(u(english))) << english << ": " << r.err.toStdString();
}

class AdminFailures : public lumbra::test::DemoCopy {
protected:
    void SetUp() override
    {
        DemoCopy::SetUp();
        mdb_ = QFileInfo(payDatabase_).absolutePath();
    }

    void TearDown() override
    {
        if (mounted_)
            ::umount2(QFile::encodeName(mdb_).constData(), MNT_DETACH);
    }

    /// Runs a statement on the pay database from this process.
    void exec(const QString &sql, const QVariantList &values = {})
    {
        onPayDatabase([&](QSqlDatabase db) { lumbra::testing::sqlExec(db, sql, values); });
    }

    /// Ages the AVANTAGE files (as on a real installation, written days ago), then
    /// opens the installation once so that the copies of EMPLOY and CONTRA are current.
    void settleCopies()
    {
        const QDateTime past = QDateTime::currentDateTime().addSecs(-3600);
        for (const QString &name : QDir(avantageFolder_).entryList(QDir::Files)) {
            QFile f(QDir(avantageFolder_).filePath(name));
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.setFileTime(past, QFileDevice::FileModificationTime));
        }
        const Outcome first = admin({u("period-dates")});
        ASSERT_EQ(first.code, 0) << first.err.toStdString();
    }

    /// Renames an AVANTAGE employee, as the accounting package would.
    void renameEmployee(const QString &epnum, const QString &name)
    {
        auto employees = lumbra::avantage::AvaTable::open(avantageFolder_, u("EMPLOY"));
        employees->setOrder(u("EPNUM"));
        ASSERT_TRUE(employees->findKey({epnum}));
        employees->edit();
        employees->setValue(u("EPNOM"), name);
        employees->post();
    }

    /// A closed period's pay of employee 1001, for a reversal to write.
    void archivedPay()
    {
        exec(u("INSERT INTO PAYEE (EPNUM, CONTRAT, DATE_FIN, GBRUTHOM) VALUES (?, ?, ?, ?)"),
             {u("1001"), u("C-2026-01"), u("2026/11/28"), 100.0});
    }

    /// Puts the pay database's folder on a tmpfs of its own (its files copied in),
    /// of size bytes; false (the test skips) when this process may not mount.
    bool mountDataFolder(qint64 size)
    {
        std::map<QString, QByteArray> files;
        for (const QString &name : QDir(mdb_).entryList(QDir::Files))
            files[name] = bytesOf(QDir(mdb_).filePath(name));
        const QByteArray options = "size=" + QByteArray::number(size);
        const QByteArray target = QFile::encodeName(mdb_);
        if (::mount("tmpfs", target.constData(), "tmpfs", 0, options.constData()) != 0)
            return false;
        mounted_ = true;
        for (const auto &[name, bytes] : files) {
            QFile f(QDir(mdb_).filePath(name));
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            EXPECT_EQ(f.write(bytes), bytes.size());
        }
        return true;
    }

    void remountReadOnly()
    {
        ASSERT_EQ(::mount("tmpfs", QFile::encodeName(mdb_).constData(), "tmpfs",
                          MS_REMOUNT | MS_RDONLY, nullptr),
                  0);
    }

    /// Fills the mounted folder until the disk refuses a byte more.
    void fillDisk()
    {
        QFile filler(QDir(mdb_).filePath(u("remplissage")));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
        QFile one(QDir(mdb_).filePath(u("un_de_plus")));
        ASSERT_TRUE(one.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        while (one.write("x", 1) == 1) {
        }
    }

    QString mdb_;
    bool mounted_ = false;
};

TEST_F(AdminFailures, ReadingCommandsWriteNothingOnceTheCopiesAreCurrent)
{
    settleCopies();
    const QByteArray before = bytesOf(payDatabase_);
    const QDateTime modified = QFileInfo(payDatabase_).lastModified();
    for (const QStringList &command :
         {QStringList{u("period-dates")}, QStringList{u("pay-show"), u("1001")},
          QStringList{u("history"), u("1001"), u("2026/01/01"), u("2026/12/31")}}) {
        const Outcome r = admin(command);
        EXPECT_EQ(r.code, 0) << command.join(u' ').toStdString() << r.err.toStdString();
    }
    EXPECT_EQ(bytesOf(payDatabase_), before);
    EXPECT_EQ(QFileInfo(payDatabase_).lastModified(), modified);
    EXPECT_EQ(QFileInfo(payDatabase_ + u("-journal")).exists(), false);

    // Changed in AVANTAGE: the next opening copies it again.
    renameEmployee(u("1001"), u("Nom changé"));
    ASSERT_EQ(admin({u("period-dates")}).code, 0);
    QSqlDatabase db = QSqlDatabase::addDatabase(u("QSQLITE"), u("copy-check"));
    {
        db.setDatabaseName(payDatabase_);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(u("SELECT EPNOM FROM Employ WHERE EPNUM = '1001'")));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), u("Nom changé"));
        q.finish();
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(u("copy-check"));
}

TEST_F(AdminFailures, ReadOnlyMediaServeTheReadingCommandsAndRefuseWritesInFrench)
{
    settleCopies();
    archivedPay();
    renameEmployee(u("1001"), u("Nom changé"));  // a copy due, which cannot be written
    if (!mountDataFolder(64 << 20))
        GTEST_SKIP() << "no tmpfs: this test mounts one as root";
    remountReadOnly();
    for (const QStringList &command :
         {QStringList{u("period-dates")}, QStringList{u("pay-show"), u("1001")},
          QStringList{u("history"), u("1001"), u("2026/01/01"), u("2026/12/31")}}) {
        const Outcome r = admin(command);
        EXPECT_EQ(r.code, 0) << command.join(u' ').toStdString() << r.err.toStdString();
        EXPECT_FALSE(r.out.isEmpty());
    }
    expectFrenchFailure(admin({u("cumul-reverse"), u("2026/11/28")}), "lecture seule");
}

TEST_F(AdminFailures, BehindAnotherWriterReadingWorksAndWritingSaysToWait)
{
    settleCopies();
    archivedPay();
    QSqlDatabase db = QSqlDatabase::addDatabase(u("QSQLITE"), u("other-writer"));
    {
        db.setDatabaseName(payDatabase_);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(u("BEGIN IMMEDIATE")));
        ASSERT_TRUE(q.exec(u("UPDATE CONSTANT SET DATE_DEBUT = DATE_DEBUT")));

        const Outcome shown = admin({u("pay-show"), u("1001")});
        EXPECT_EQ(shown.code, 0) << shown.err.toStdString();
        expectFrenchFailure(admin({u("cumul-reverse"), u("2026/11/28")}), "occupée");

        ASSERT_TRUE(q.exec(u("ROLLBACK")));
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(u("other-writer"));
    EXPECT_EQ(admin({u("cumul-reverse"), u("2026/11/28")}).code, 0);
}

TEST_F(AdminFailures, ADamagedPayDatabaseIsNamedAsSuch)
{
    const QByteArray sound = bytesOf(payDatabase_);
    struct Case {
        const char *name;
        qsizetype from;  // bytes overwritten from here to the end
    };
    for (const Case &c : {Case{"header", 0}, Case{"pages after the first", 4096}}) {
        SCOPED_TRACE(c.name);
        QByteArray damaged = sound;
        for (qsizetype i = c.from; i < damaged.size(); ++i)
            damaged[i] = char(0x5a ^ (i & 0xff));
        QFile f(payDatabase_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(damaged);
        f.close();
        expectFrenchFailure(admin({u("history"), u("1001"), u("2026/01/01"), u("2026/12/31")}),
                            "endommagée");
    }
}

TEST_F(AdminFailures, AFullDiskSaysSoAndWritesNothing)
{
    settleCopies();
    archivedPay();
    const QString before = payDatabaseDump();
    if (!mountDataFolder(QFileInfo(payDatabase_).size() + (256 << 10)))
        GTEST_SKIP() << "no tmpfs: this test mounts one as root";
    fillDisk();
    expectFrenchFailure(admin({u("cumul-reverse"), u("2026/11/28")}), "Le disque est plein");
    // Reading still works on the full disk.
    EXPECT_EQ(admin({u("pay-show"), u("1001")}).code, 0);
    EXPECT_EQ(payDatabaseDump(), before);
}

TEST_F(AdminFailures, RefusalsRepeatABadValueOnOneShortLine)
{
    const QString hostile = u("2026/11/28\n") + QString(300, u'9');
    const Outcome r = admin({u("cumul-reverse"), hostile});
    expectFrenchFailure(r, "n'est pas une date");
    EXPECT_LT(r.err.size(), 200) << r.err.toStdString();
    const Outcome unknown = admin({QString(500, u'z')});
    EXPECT_EQ(unknown.code, 2);
    EXPECT_FALSE(unknown.err.contains(QString(61, u'z')));
}

}  // namespace
