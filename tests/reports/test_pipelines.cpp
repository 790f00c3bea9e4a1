/*
 * Tests SqlPipeline, the SQL data source of the reports. A template declares a pipeline that reads
 * a whole table and a parameterized query pipeline that is run once per outer row through a
 * subdetail link. The tests also cover positional binding, the French UserError messages for a bad
 * statement, an unbound placeholder or an invalid table name, and the extraction of placeholder
 * names with quoted text ignored. Each test gets a fresh in-memory SQLite database.
 */
#include "report_test_support.h"

#include "app/errors.h"
#include "reports/sql_pipeline.h"

#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace lumbra::reports {
namespace {

class SqlPipelineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The connection has a fixed name, so TearDown has to remove it before the next test adds
        // it again.
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reports_sql"));
        db_.setDatabaseName(QStringLiteral(":memory:"));
        ASSERT_TRUE(db_.open());
        QSqlQuery q(db_);
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE EMPLOY (EPNUM TEXT, EPNOM TEXT)")));
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE TRA_REAL (EPNUM TEXT, MONTANT REAL)")));
        ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO EMPLOY VALUES (?, ?)")));
        // execBatch binds the lists column by column, which gives the rows (0002, Gagnon) and
        // (0001, Tremblay), inserted out of EPNUM order so that the order attribute is what sorts
        // them.
        q.addBindValue(QVariantList{QStringLiteral("0002"), QStringLiteral("0001")});
        q.addBindValue(QVariantList{QStringLiteral("Gagnon"), QStringLiteral("Tremblay")});
        ASSERT_TRUE(q.execBatch());
        ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO TRA_REAL VALUES (?, ?)")));
        // This gives three TRA_REAL rows: 0001 with 10.0, 0002 with 20.0, and 0001 with 0.5.
        q.addBindValue(QVariantList{QStringLiteral("0001"), QStringLiteral("0002"),
                                    QStringLiteral("0001")});
        q.addBindValue(QVariantList{10.0, 20.0, 0.5});
        ASSERT_TRUE(q.execBatch());
    }
    void TearDown() override
    {
        // The handle is released before removeDatabase, because Qt warns when a connection that is
        // still in use is removed.
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("reports_sql"));
    }

    QSqlDatabase db_;
};

TEST_F(SqlPipelineTest, TemplateDeclaredTableAndBoundSubDetail)
{
    Report report(QStringLiteral("essai"));
    report.setDatabase(db_);
    // :minimum is filled from this report parameter, while :EPNUM is filled from the current emp
    // row through link="EPNUM".
    report.setParameter(QStringLiteral("minimum"), 1.0);
    const auto pages = test::layoutText(report, QStringLiteral(R"(
<report>
  <pipeline name="emp" table="EMPLOY" order="EPNUM"/>
  <pipeline name="travaux">
    SELECT EPNUM, MONTANT FROM TRA_REAL WHERE EPNUM = :EPNUM AND MONTANT >= :minimum
    ORDER BY MONTANT
  </pipeline>
  <body pipeline="emp">
    <detail height="5">
      <field field="EPNOM"/>
      <subdetail pipeline="travaux" link="EPNUM">
        <band height="5"><field field="MONTANT" format="money"/></band>
      </subdetail>
    </detail>
  </body>
  <summary height="5"><sum field="MONTANT" pipeline="travaux" format="money"/></summary>
</report>)"));
    // The summary sums the subdetail's MONTANT over all the rows shown: 10 + 20 = 30.00 $.
    ASSERT_EQ(pages.size(), 1);
    // 0.5 is under the bound minimum; the table is read in EPNUM order.
    EXPECT_EQ(test::texts(pages[0]),
              (QStringList{QStringLiteral("Tremblay"), QStringLiteral("10.00 $"),
                           QStringLiteral("Gagnon"), QStringLiteral("20.00 $"),
                           QStringLiteral("30.00 $")}));
}

// Each "?" takes the next list value: EPNUM "0001" and minimum 1.0 keep 10.0 and leave out 0.5.
TEST_F(SqlPipelineTest, PositionalValuesAreBoundInOrder)
{
    // A value with a quote stays a value.
    SqlPipeline rows(QStringLiteral("travaux"), db_,
                     QStringLiteral("SELECT MONTANT FROM TRA_REAL WHERE EPNUM = ? AND MONTANT >= ? "
                                    "ORDER BY MONTANT"),
                     QVariantList{QStringLiteral("0001"), 1.0});
    QList<double> amounts;
    for (bool ok = rows.first(); ok; ok = rows.next())
        amounts << rows.record().value(QStringLiteral("MONTANT")).toDouble();
    EXPECT_EQ(amounts, QList<double>{10.0});
    // The whole text is bound as one EPNUM value, which matches no row, so first() is false.
    SqlPipeline none(QStringLiteral("x"), db_, QStringLiteral("SELECT * FROM EMPLOY WHERE EPNUM = ?"),
                     QVariantList{QStringLiteral("0001' OR '1'='1")});
    EXPECT_FALSE(none.first());
}

TEST_F(SqlPipelineTest, ErrorsAreFrench)
{
    struct Case {
        const char *name;
        std::function<void()> run;
        const char *expected;
    };
    // The first two cases raise their error no later than first(), when the statement is run;
    // forTable refuses the name as soon as it is called.
    const Case cases[] = {
        {"bad statement",
         [&] { SqlPipeline(QStringLiteral("x"), db_, QStringLiteral("SELECT * FROM NULLE")).first(); },
         "Erreur SQL dans la source de données « x »"},
        {"unbound placeholder",
         [&] {
             SqlPipeline(QStringLiteral("x"), db_,
                         QStringLiteral("SELECT * FROM EMPLOY WHERE EPNUM = :num"))
                 .first();
         },
         "Aucune valeur pour le paramètre « :num »"},
        {"table name not an identifier",
         [&] { SqlPipeline::forTable(QStringLiteral("x"), db_, QStringLiteral("EMPLOY; DROP")); },
         "Nom de table ou de colonne invalide"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.run();
            // This line is reached only when the lambda returns without throwing.
            ADD_FAILURE() << "no error";
        } catch (const UserError &e) {
            EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(c.expected)))
                << e.message().toStdString();
        }
    }
}

TEST(SqlPlaceholders, QuotedTextIsNotAPlaceholder)
{
    // The names come back once each in the order they first appear: ':x' inside single quotes, a:b
    // inside double quotes and the D::text cast are skipped, and the repeated :EPNUM is listed
    // once.
    EXPECT_EQ(SqlPipeline::placeholders(QStringLiteral(
                  "SELECT ':x', \"a:b\" FROM T WHERE A = :EPNUM AND B = :date_fin "
                  "AND C = :EPNUM AND D::text = '1'")),
              (QStringList{QStringLiteral("EPNUM"), QStringLiteral("date_fin")}));
}

}  // namespace
}  // namespace lumbra::reports
