/*
 * Tests FolderSql, which runs SELECT statements with bound values over the DBF tables of an
 * AVANTAGE company folder and refuses any statement that writes. The fixture tests share one demo
 * company built once per suite in a temporary directory, and write to its tables through AvaTable
 * between statements to show that later statements see the change. The last test builds its own
 * 3000-record table and reads the work counters FolderSql keeps. These counters show how many
 * copies and copied values each statement costs, and that a table is copied again only when its
 * file's bytes change.
 */
#include "app/errors.h"
#include "data/avantage/ava_table.h"
#include "data/avantage/folder_sql.h"
#include "data/avantage/stand_in.h"
#include "demo/demo_avantage.h"
#include "data/dbf/dbf_table.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/qt_printers.h"

using namespace lumbra;
using namespace lumbra::avantage;

namespace {

class FolderSqlTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The folder is built once and shared, so records one test appends to BANQUE stay for the
        // tests after it.
        dir_ = new QTemporaryDir;
        demo::createDemoAvantage(dir_->path(), 2026);
    }
    static void TearDownTestSuite()
    {
        delete dir_;
        dir_ = nullptr;
    }
    static QString folder() { return QDir(dir_->path()).filePath(QStringLiteral("AVA01")); }

    // Flattens each result row into one string of its values joined by '|', in the order of the
    // result, e.g. 02, 7.25, 0 gives "02|7.25|0".
    static QStringList rows(QSqlQuery q)
    {
        QStringList out;
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values << q.value(i).toString();
            out << values.join(QLatin1Char('|'));
        }
        return out;
    }

    static QTemporaryDir *dir_;
};

QTemporaryDir *FolderSqlTest::dir_ = nullptr;

}  // namespace

TEST_F(FolderSqlTest, StatementsOfThePayWithBoundValues)
{
    FolderSql sql(folder());
    // An employee's standing deductions, optionally one code.
    EXPECT_EQ(rows(sql.select(QStringLiteral("SELECT ECODDED, EFIXEMP, EPRCEMP FROM EMPDED "
                                             "WHERE EPNUM = ? ORDER BY ECODDED"),
                              {QStringLiteral("1003")})),
              (QStringList{QStringLiteral("02|7.25|0"), QStringLiteral("03|0|0.015")}));
    // Two bound values in order, and keywords in mixed case, in one statement.
    EXPECT_EQ(rows(sql.select(QStringLiteral("SELECT * From EMPDED Where EPNUM = ? AND ECODDED = ?"),
                              {QStringLiteral("1003"), QStringLiteral("03")}))
                  .size(),
              1);
    // Column names come with the results.
    QSqlQuery q = sql.select(QStringLiteral("SELECT * FROM EMPREV WHERE EPNUM = ?"), {QStringLiteral("1001")});
    // With SELECT * the columns keep the table's own field names, so index 1 is ECODREV.
    EXPECT_EQ(q.record().fieldName(1), QStringLiteral("ECODREV"));
    // A value with a quote is only a value.
    EXPECT_TRUE(rows(sql.select(QStringLiteral("SELECT * FROM EMPDED WHERE EPNUM = ?"),
                                {QStringLiteral("1' OR '1'='1")}))
                    .isEmpty());
}

TEST_F(FolderSqlTest, JoinsAndChangesAreSeen)
{
    FolderSql sql(folder());
    {
        // The inner scope ends this AvaTable before FolderSql reads BANQUE, so the posted record
        // is already in the file.
        auto banque = AvaTable::open(folder(), QStringLiteral("BANQUE"));
        banque->append();
        banque->setValue(QStringLiteral("BNUM"), QStringLiteral("003301"));
        banque->setValue(QStringLiteral("BDAT"), QStringLiteral("2026/12/12"));
        banque->setValue(QStringLiteral("BTYP"), QStringLiteral("4"));
        banque->setValue(QStringLiteral("BFRN"), QStringLiteral("000401"));
        banque->setValue(QStringLiteral("BMNT"), 1234.5);
        banque->post();
    }
    // Payments of type 4 joined to their supplier's name; the second column comes back as 1234.5,
    // the amount set above.
    const QString supplierPayments = QStringLiteral(
        "SELECT F.FNOM, B.BMNT FROM BANQUE B INNER JOIN FOURNI F ON B.BFRN = F.FNUM "
        "WHERE B.BTYP = ? AND B.Bfact = ''");
    EXPECT_EQ(rows(sql.select(supplierPayments, {QStringLiteral("4")})),
              QStringList{QStringLiteral("Transport Paquet et fils|1234.5")});
    // A record added after the first load is seen by the next statement.
    {
        auto banque = AvaTable::open(folder(), QStringLiteral("BANQUE"));
        banque->append();
        banque->setValue(QStringLiteral("BNUM"), QStringLiteral("003302"));
        banque->setValue(QStringLiteral("BTYP"), QStringLiteral("4"));
        banque->setValue(QStringLiteral("BFRN"), QStringLiteral("000402"));
        banque->setValue(QStringLiteral("BMNT"), 10.0);
        banque->post();
    }
    // Two rows, because the second payment, left without BDAT, joins supplier 000402.
    EXPECT_EQ(rows(sql.select(supplierPayments, {QStringLiteral("4")})).size(), 2);
}

TEST_F(FolderSqlTest, OnlyReadingIsAllowed)
{
    FolderSql sql(folder());
    for (const QString &statement :
         {QStringLiteral("DELETE FROM EMPDED"), QStringLiteral("SELECT 1; DELETE FROM EMPDED"),
          QStringLiteral("UPDATE EMPDED SET EFIXEMP = 0")}) {
        // Each statement that writes must throw UserError, including one that follows a SELECT
        // after a semicolon.
        EXPECT_THROW(sql.select(statement), UserError) << statement.toStdString();
    }
    try {
        // The error must name the DBF file this table would be read from.
        sql.select(QStringLiteral("SELECT * FROM CUM26"));
        FAIL() << "no error";
    } catch (const UserError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("CUM26.DBF"))) << e.message().toStdString();
    }
}

// Work counted, not timed: a copy is one statement whatever the record count (a value
// bound per record would start thousands), holds only the columns named, and is made
// again only when the file's bytes change.
TEST(FolderSqlWork, CopiesOnlyNamedColumnsInOneStatementAndOnlyWhenTheFileChanges)
{
    QTemporaryDir dir;
    const std::string path = QDir(dir.path()).filePath(QStringLiteral("PYBBIL.DBF")).toStdString();
    constexpr int kRecords = 3000;
    {
        dbf::CreateOptions options;
        options.format = dbf::TableFormat::FoxPro2;
        auto t = dbf::DbfTable::create(path,
                                       {{"PCOMPTE", 'C', 6}, {"PFOUR", 'C', 10},
                                        {"PDESC", 'C', 30}, {"PTOTAL", 'N', 12, 2},
                                        {"PSOLDE", 'N', 12, 2}, {"PCALCF", 'L', 1}},
                                       options);
        for (int i = 0; i < kRecords; ++i) {
            t->beginAppend();
            // For i in 0 to 2999, i % 3 == 0 holds 1000 times, so SUM(PSOLDE) for 000401 is 1000 ×
            // 1.5 = 1500.
            t->setString("PFOUR", i % 3 == 0 ? "000401" : "000402");
            t->setString("PDESC", "Paie");
            t->setDouble("PSOLDE", 1.5);
            t->post();
        }
    }
    FolderSql sql(dir.path());
    const QString owed = QStringLiteral("SELECT SUM(PSOLDE) FROM PYBBIL WHERE PFOUR = ?");
    auto sum = [&](const QString &statement) {
        QSqlQuery q = sql.select(statement, {QStringLiteral("000401")});
        // -1 marks a statement that returned no row.
        return q.next() ? q.value(0).toDouble() : -1.0;
    };
    EXPECT_EQ(1500.0, sum(owed));
    const FolderSql::Work first = sql.work();
    EXPECT_EQ(1, first.copies);
    // Only the columns the statement names are copied: 2 columns × 3000 records = 6000 values.
    EXPECT_EQ(2 * kRecords, first.values);  // PFOUR and PSOLDE only
    EXPECT_LT(first.statements, 20);

    EXPECT_EQ(1500.0, sum(owed));  // unchanged file: the copy serves again
    EXPECT_EQ(1, sql.work().copies);
    EXPECT_EQ(first.values, sql.work().values);

    // A column not copied yet: copied again with the ones before.
    EXPECT_EQ(1000.0, sum(QStringLiteral("SELECT COUNT(PDESC) FROM PYBBIL WHERE PFOUR = ?")));
    EXPECT_EQ(2, sql.work().copies);
    // The new copy takes PFOUR, PSOLDE and PDESC together: 3 × 3000 = 9000 more values, and
    // COUNT(PDESC) for 000401 is 1000.
    EXPECT_EQ(first.values + 3 * kRecords, sql.work().values);
    EXPECT_EQ(1500.0, sum(owed));
    EXPECT_EQ(2, sql.work().copies);
    // "*" takes every column.
    QSqlQuery all = sql.select(QStringLiteral("SELECT * FROM PYBBIL"));
    ASSERT_TRUE(all.next());
    EXPECT_EQ(6, all.record().count());
    // Every column is copied: 6 × 3000 = 18000 more, so 6000 + 9000 + 18000 = first.values + 9 ×
    // kRecords.
    EXPECT_EQ(first.values + 9 * kRecords, sql.work().values);

    // An edit in place that keeps the size and the time (coarse clocks) is seen.
    const QString file = QString::fromStdString(path);
    const QDateTime before = QFileInfo(file).lastModified();
    {
        auto t = dbf::DbfTable::open(path, dbf::OpenMode::ReadWrite);
        t->first();
        t->beginEdit();
        t->setDouble("PSOLDE", 101.5);
        t->post();
    }
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Putting back the old modification time leaves the edit in place with the same size and
        // time, so only the bytes tell the copy apart.
        ASSERT_TRUE(f.setFileTime(before, QFileDevice::FileModificationTime));
    }
    // Record 0 has PFOUR 000401, so the sum becomes 1500 − 1.5 + 101.5 = 1600. The copy count
    // reaches 4: the copy for "*" was the third, and the changed file forces the fourth.
    EXPECT_EQ(1600.0, sum(owed));
    EXPECT_EQ(4, sql.work().copies);
}
