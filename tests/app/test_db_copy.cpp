// lumbra-admin db-copy: the demo installation moved into an empty PostgreSQL
// database, row for row.

#include "app/connection_line.h"
#include "data/postgres_connection.h"
#include "data/schema.h"
#include "data/sql_dialect.h"
#include "support/admin_process.h"
#include "support/pg_test_server.h"

#include <QSqlError>
#include <QTemporaryDir>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <memory>

namespace db = lumbra::db;
using lumbra::test::AdminOutcome;
using lumbra::test::ScratchPgDatabase;

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

class DbCopy : public lumbra::test::DemoCopy {
protected:
    void SetUp() override
    {
        if (lumbra::test::pgTestServer().connection.isEmpty())
            GTEST_SKIP() << lumbra::test::pgTestServer().skipReason.toStdString();
        DemoCopy::SetUp();
        target_ = std::make_unique<ScratchPgDatabase>();
        ASSERT_FALSE(target_->connection().isEmpty()) << target_->error().toStdString();
    }
    void TearDown() override
    {
        if (QSqlDatabase::contains(u("copy-target"))) {
            QSqlDatabase::database(u("copy-target"), false).close();
            QSqlDatabase::removeDatabase(u("copy-target"));
        }
        target_.reset();
    }

    AdminOutcome copy() const { return admin({u("db-copy"), u("--to"), target_->connection()}); }

    QSqlDatabase target()
    {
        if (QSqlDatabase::contains(u("copy-target")))
            return QSqlDatabase::database(u("copy-target"));
        return lumbra::data::openPostgres(lumbra::parseConnectionLine(target_->connection()),
                                          u("copy-target"), u("base de test"));
    }

    /// Every row of a declared table, its declared columns as text, in row-key order.
    static QStringList rows(QSqlDatabase db, const db::TableDef &t, const QString &schema = {})
    {
        const db::Engine engine = db::engineOf(db);
        QStringList cols;
        for (const db::ColumnDef &c : t.columns)
            cols << db::sqlName(c.name, engine);
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(u("SELECT %1 FROM %2 ORDER BY rowid")
                               .arg(cols.join(u(", ")), db::qualifiedName(schema, t.name, engine))))
            << q.lastError().text().toStdString();
        QStringList out;
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < cols.size(); ++i)
                values << (q.isNull(i) ? u("NULL") : q.value(i).toString());
            out << values.join(u("|"));
        }
        return out;
    }

    std::unique_ptr<ScratchPgDatabase> target_;
};

TEST_F(DbCopy, CopiesEveryRowAndPrintsTheCounts)
{
    const AdminOutcome r = copy();
    ASSERT_EQ(r.code, 0) << r.err.toStdString();

    qint64 total = 0;
    onPayDatabase([&](QSqlDatabase pay) {
        for (const db::TableDef &t : db::paySchema().tables) {
            SCOPED_TRACE(t.name.toStdString());
            const QStringList source = rows(pay, t);
            EXPECT_EQ(lumbra::test::outputValue(r.out, t.name), QString::number(source.size()));
            // Value for value: amounts, yes/no, text dates, keys.
            EXPECT_EQ(rows(target(), t), source);
            total += source.size();
        }
    });
    for (const db::TableDef &t : db::geomaticsSchema().tables) {
        const QString count = lumbra::test::outputValue(r.out, u("geo.") + t.name);
        EXPECT_FALSE(count.isEmpty()) << t.name.toStdString();
        EXPECT_EQ(rows(target(), t, u("geo")).size(), count.toInt()) << t.name.toStdString();
        total += count.toLongLong();
    }
    EXPECT_EQ(lumbra::test::outputValue(r.out, u("TOTAL")), QString::number(total));
    EXPECT_GT(total, 100);
    EXPECT_EQ(r.out.count(QLatin1Char('\n')),
              qsizetype(db::paySchema().tables.size() + db::geomaticsSchema().tables.size() + 1));

    // Keys go on after the copied ones.
    QSqlQuery next(target());
    ASSERT_TRUE(next.exec(u("INSERT INTO SDERP (EPNUM) VALUES ('9999') RETURNING ID")));
    ASSERT_TRUE(next.next());
    QSqlQuery max(target());
    ASSERT_TRUE(max.exec(u("SELECT max(ID) FROM SDERP WHERE EPNUM <> '9999'")) && max.next());
    EXPECT_EQ(next.value(0).toLongLong(), max.value(0).toLongLong() + 1);

    const AdminOutcome check = lumbra::test::runAdmin(
        {u("schema-check"), u("--postgresql"), target_->connection()});
    EXPECT_EQ(check.code, 0) << check.out.toStdString();

    // Once there, the target is no longer empty: a second copy is refused, nothing
    // printed, nothing added.
    const AdminOutcome again = copy();
    EXPECT_EQ(again.code, 1);
    EXPECT_TRUE(again.err.contains(u("n'est pas vide"))) << again.err.toStdString();
    EXPECT_EQ(again.out, QString());
    EXPECT_EQ(rows(target(), *db::paySchema().table(u("Tra_real"))).size(),
              lumbra::test::outputValue(r.out, u("Tra_real")).toInt());
}

TEST_F(DbCopy, AFailedCopyLeavesTheTargetEmpty)
{
    struct Case {
        const char *name;
        const char *sabotage;  // run on the copy's SQLite pay database
        const char *says;
    } cases[] = {
        {"a column the program does not declare", "ALTER TABLE Usine ADD COLUMN EXTRA TEXT",
         "Usine.EXTRA"},
        // SQLite keeps a text in a number column; the server refuses it halfway
        // through the copy.
        {"a text in a number column", "UPDATE Tra_real SET MONTANT = 'beaucoup'",
         "Tra_real"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        onPayDatabase([&](QSqlDatabase pay) {
            QSqlQuery q(pay);
            ASSERT_TRUE(q.exec(u(c.sabotage))) << q.lastError().text().toStdString();
        });
        const AdminOutcome r = copy();
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.contains(u(c.says))) << r.err.toStdString();
        EXPECT_EQ(r.out, QString());
        EXPECT_EQ(db::tableNames(target()), QStringList());
        EXPECT_EQ(db::tableNames(target(), u("geo")), QStringList());
        onPayDatabase([&](QSqlDatabase pay) {
            // Undo the column for the next case: a fresh copy of the table.
            QSqlQuery q(pay);
            q.exec(u("ALTER TABLE Usine DROP COLUMN EXTRA"));
        });
    }
}

}  // namespace

namespace {

TEST_F(DbCopy, InitDemoBuildsTheDemoOnTheServer)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(u("demo"));
    // A password on the command line is refused before anything is made.
    const AdminOutcome refused = lumbra::test::runAdmin(
        {u("init-demo"), folder, u("--postgresql"), target_->connection() + u(" password=x")});
    EXPECT_EQ(refused.code, 1);
    EXPECT_FALSE(QFileInfo::exists(folder));

    const AdminOutcome r = lumbra::test::runAdmin(
        {u("init-demo"), folder, u("--postgresql"), target_->connection()});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const lumbra::ConfigValues values =
        lumbra::readConfigFile(QDir(folder).filePath(u("KorvoAppPath.ini")));
    EXPECT_EQ(lumbra::parseConnectionLine(values.postgresConnection),
              lumbra::parseConnectionLine(target_->connection()));
    // The server holds the demo's current company and geomatics, as the files do.
    EXPECT_EQ(db::checkSchema(target(), db::paySchema()), QStringList());
    const QString payFile = QDir(values.lumbraDataPath).filePath(u("MDB/DataLumbra.sqlite"));
    const QString name = u("init-demo-pay");
    {
        QSqlDatabase pay = QSqlDatabase::addDatabase(u("QSQLITE"), name);
        pay.setDatabaseName(payFile);
        ASSERT_TRUE(pay.open());
        for (const char *table : {"SDERP", "Tra_real", "CUMULE", "PAYEE"}) {
            const db::TableDef &t = *db::paySchema().table(u(table));
            EXPECT_EQ(rows(target(), t), rows(pay, t)) << table;
        }
        pay.close();
    }
    QSqlDatabase::removeDatabase(name);
}

}  // namespace

namespace {

// The shared write path on the server: the same commands on the demo built on the
// server and on the demo in files print the same, pay lines added included.
TEST_F(DbCopy, PayCommandsPrintTheSameOnBothEngines)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(u("demo"));
    const AdminOutcome made = lumbra::test::runAdmin(
        {u("init-demo"), folder, u("--postgresql"), target_->connection()});
    ASSERT_EQ(made.code, 0) << made.err.toStdString();
    const QString serverConfig = QDir(folder).filePath(u("KorvoAppPath.ini"));

    const QStringList steps[] = {
        {u("pay-show"), u("1001")},
        // A new pay line: its key read back, the pay row recomputed and rewritten.
        {u("pay-line"), u("1001"), u("C-2026-01"), u("ABAT"), u("12.5"), u("3.5"), u("H")},
        // An employee enrolled: pay rows and their revenues and deductions inserted.
        {u("pay-enrol"), u("1005")},
        {u("pay-line"), u("1005"), u("C-2026-01"), u("ABAT"), u("2"), u("3.5"), u("M")},
        {u("pay-show"), u("1001")},
        {u("pay-show"), u("1005")},
    };
    for (const QStringList &step : steps) {
        SCOPED_TRACE(step.join(u(" ")).toStdString());
        const AdminOutcome files = admin(step);
        const AdminOutcome server =
            lumbra::test::runAdmin(QStringList{u("--config"), serverConfig} + step);
        ASSERT_EQ(files.code, 0) << files.err.toStdString();
        ASSERT_EQ(server.code, 0) << server.err.toStdString();
        EXPECT_EQ(server.out, files.out);
        EXPECT_FALSE(files.out.isEmpty());
    }
}

}  // namespace
