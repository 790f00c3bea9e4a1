#pragma once

// lumbra-admin run as a clerk's script runs it: a separate process on a private copy
// of the demo installation, with its exit code and both output streams.

#include "app/config_file.h"
#include "support/demo_fixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lumbra::test {

struct AdminOutcome {
    int code = -1;
    QString out;
    QString err;
    bool finished = false;
};

/// Runs the command line (LUMBRA_ADMIN_PROGRAM) with args; a command that waits
/// fails after a minute instead of hanging the suite.
inline AdminOutcome runAdmin(const QStringList &args, const QString &workDir = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("LUMBRA_CONFIG"));
    p.setProcessEnvironment(env);
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.start(QString::fromUtf8(LUMBRA_ADMIN_PROGRAM), args);
    AdminOutcome r;
    r.finished = p.waitForFinished(60000);
    if (!r.finished) {
        p.kill();
        p.waitForFinished();
    }
    r.code = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

/// The value of a "NAME=VALUE" line of out; empty when absent.
inline QString outputValue(const QString &out, const QString &name)
{
    for (const QString &line : out.split(u'\n')) {
        if (line.startsWith(name + u'='))
            return line.mid(name.size() + 1);
    }
    return {};
}

/// A private, writable copy of the shared demo installation, with its configuration
/// naming the copy's folders.
class DemoCopy : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString demo = sharedDemoInstallation();
        ASSERT_FALSE(demo.isEmpty());
        ASSERT_TRUE(dir_.isValid());
        QDirIterator it(demo, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString target = QDir(dir_.path()).filePath(QDir(demo).relativeFilePath(file));
            QDir().mkpath(QFileInfo(target).absolutePath());
            ASSERT_TRUE(QFile::copy(file, target)) << target.toStdString();
            QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        }
        ConfigValues values = readConfigFile(QDir(demo).filePath(QStringLiteral("KorvoAppPath.ini")));
        for (QString *path : {&values.avantagePath, &values.lumbraDataPath, &values.geomaticsPath})
            path->replace(QDir::toNativeSeparators(demo), QDir::toNativeSeparators(dir_.path()));
        config_ = dir_.filePath(QStringLiteral("KorvoAppPath.ini"));
        writeConfigFile(config_, values);
        payDatabase_ = QDir(values.lumbraDataPath).filePath(QStringLiteral("MDB/DataLumbra.sqlite"));
        avantageFolder_ = values.avantagePath;
    }

    /// lumbra-admin --config <the copy> args…
    AdminOutcome admin(QStringList args) const
    {
        args.prepend(config_);
        args.prepend(QStringLiteral("--config"));
        return runAdmin(args);
    }

    /// Runs fn on a connection of this process to the copy's pay database, closed after.
    template <typename Fn>
    auto onPayDatabase(Fn fn) const
    {
        struct Closer {
            ~Closer() { QSqlDatabase::removeDatabase(QStringLiteral("demo-copy")); }
        } closer;
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("demo-copy"));
        db.setDatabaseName(payDatabase_);
        EXPECT_TRUE(db.open());
        return fn(db);
    }

    /// Every row of every table of the pay database, as text, but the copies of the
    /// AVANTAGE employees and contracts (Employ, CONTRA) and what they were taken from
    /// (COPIE_AVANTAGE), which an opening makes again when AVANTAGE changed: equal
    /// dumps mean the command wrote nothing.
    QString payDatabaseDump() const
    {
        QString out;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("dump"));
            db.setDatabaseName(payDatabase_);
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            EXPECT_TRUE(db.open());
            QSqlQuery tables(db);
            EXPECT_TRUE(tables.exec(QStringLiteral(
                "SELECT name FROM sqlite_master WHERE type = 'table' "
                "AND upper(name) NOT IN ('EMPLOY', 'CONTRA', 'COPIE_AVANTAGE') ORDER BY name")));
            QStringList names;
            while (tables.next())
                names << tables.value(0).toString();
            for (const QString &name : names) {
                QSqlQuery rows(db);
                EXPECT_TRUE(rows.exec(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(name)));
                while (rows.next()) {
                    out += name + u':';
                    for (int i = 0; i < rows.record().count(); ++i)
                        out += rows.value(i).toString() + u'|';
                    out += u'\n';
                }
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("dump"));
        return out;
    }

    QTemporaryDir dir_;
    QString config_;
    QString payDatabase_;
    QString avantageFolder_;
};

}  // namespace lumbra::test
