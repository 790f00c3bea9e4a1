// report-check and report-sheets on a copy of the demo, as a script runs them.
#include "support/admin_process.h"

#include <QSqlDatabase>
#include <QSqlQuery>

namespace {

using lumbra::test::outputValue;

// Converts UTF-8 literals so accented messages such as "déjà" compare correctly.
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

class ReportCommands : public lumbra::test::DemoCopy {};

// For each kind the count report-check announces must equal the sheets report-sheets reports; a
// second run must report 0 sheets and 0 lines and leave the database dump unchanged.
TEST_F(ReportCommands, ReportsEveryKindOnceThenNothing)
{
    const lumbra::test::AdminOutcome check = admin({u("report-check")});
    EXPECT_EQ(check.code, 0) << check.err.toStdString();
    EXPECT_EQ(check.err, QString());
    for (const char *kind : {"A", "T", "P", "B"}) {
        SCOPED_TRACE(kind);
        const QString unreported = outputValue(check.out, u(kind) + u("_NON_REPORTEES"));
        ASSERT_FALSE(unreported.isEmpty()) << check.out.toStdString();
        const lumbra::test::AdminOutcome first = admin({u("report-sheets"), u(kind)});
        EXPECT_EQ(first.code, 0) << first.err.toStdString();
        EXPECT_EQ(outputValue(first.out, u("FEUILLES")), unreported);
        // Pressing again finds nothing left and writes nothing.
        const QString before = payDatabaseDump();
        const lumbra::test::AdminOutcome again = admin({u("report-sheets"), u(kind)});
        EXPECT_EQ(again.code, 0);
        EXPECT_EQ(outputValue(again.out, u("FEUILLES")), u("0"));
        EXPECT_EQ(outputValue(again.out, u("LIGNES")), u("0"));
        EXPECT_EQ(payDatabaseDump(), before);
    }
}

TEST_F(ReportCommands, AFailingCheckWritesNothing)
{
    // The bad sheet is written through a connection of the test that is closed and removed before
    // any command runs.
    QSqlDatabase db = QSqlDatabase::addDatabase(u("QSQLITE"), u("report-commands"));
    {
        db.setDatabaseName(payDatabase_);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(u("INSERT INTO Mesuapp (NO_FEUILLE, PROJET, REPORT_C) VALUES ('Z-1', 'NULLE', 0)")));
        db.close();
    }
    // The handle is dropped before removeDatabase because Qt warns when a connection is removed
    // while still in use.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(u("report-commands"));
    const QString before = payDatabaseDump();
    const lumbra::test::AdminOutcome check = admin({u("report-check")});
    EXPECT_EQ(check.code, 1);
    EXPECT_TRUE(check.err.contains(u("La feuille no. Z-1 n'a pas de projet valide"))) << check.err.toStdString();
    const lumbra::test::AdminOutcome refused = admin({u("report-sheets"), u("A")});
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.out, QString());
    EXPECT_TRUE(refused.err.contains(u("Z-1"))) << refused.err.toStdString();
    EXPECT_EQ(payDatabaseDump(), before);
    // An unknown kind is a usage error, exit code 2, unlike the refusal's 1.
    EXPECT_EQ(admin({u("report-sheets"), u("Q")}).code, 2);
}

}  // namespace
