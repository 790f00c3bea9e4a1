// The sheet commands of lumbra-admin run as a separate process on a copy of the demo.

#include "demo_copy.h"

#include "data/text_collation.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>

#include <ostream>

#include <gtest/gtest.h>

// Failures print texts as texts.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace lumbra::testing {
namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// code stays -1 only if it is never set from the process.
struct Outcome {
    int code = -1;
    QString out;
    QString err;
};

// LUMBRA_CONFIG is removed so only an explicit --config chooses the installation; LC_ALL is set
// only when a locale is given, so tests can run the command under another locale.
Outcome admin(const QStringList &args, const QString &locale = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u("LUMBRA_CONFIG"));
    env.insert(u("LUMBRA_NO_SYNC"), u("1"));
    if (!locale.isEmpty())
        env.insert(u("LC_ALL"), locale);
    p.setProcessEnvironment(env);
    p.start(QString::fromUtf8(LUMBRA_ADMIN_PROGRAM), args);
    Outcome r;
    // After 60 seconds the process is killed and waited for, so a hung command fails the test
    // instead of blocking it.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
    }
    r.code = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

/// The NAME=VALUE lines of a command's output.
QMap<QString, QString> values(const QString &out)
{
    // A line with no '=' maps to itself as key and value, since left(-1) and mid(0) both return
    // the whole line; a repeated name keeps its last value.
    QMap<QString, QString> map;
    for (const QString &line : out.split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype eq = line.indexOf(u'=');
        map.insert(line.left(eq), line.mid(eq + 1));
    }
    return map;
}

class SheetCommands : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(demo_.ok()); }

    /// Opens the copy's pay database on a connection of the test.
    QSqlDatabase payDb()
    {
        // Reuses the named connection, so every row() call in a test shares one open database.
        if (QSqlDatabase::contains(u("sheet-commands")))
            return QSqlDatabase::database(u("sheet-commands"));
        QSqlDatabase db = QSqlDatabase::addDatabase(u("QSQLITE"), u("sheet-commands"));
        db.setDatabaseName(demo_.values().lumbraDataPath + u("/MDB/")
                           + QLatin1String(kPayDatabaseName));
        db.open();
        db::installTextCollation(db);
        return db;
    }
    // database(..., false) fetches the connection without reopening it just to close it.
    void TearDown() override
    {
        if (QSqlDatabase::contains(u("sheet-commands"))) {
            QSqlDatabase::database(u("sheet-commands"), false).close();
            QSqlDatabase::removeDatabase(u("sheet-commands"));
        }
    }
    /// The first row of a statement, values bound; the statement is finished before
    /// returning so that the command's process can write.
    QVariantList row(const QString &sql, const QVariantList &bound = {})
    {
        // Returns an empty list when the statement fails or yields no row; callers test isEmpty or
        // size before using values.
        QSqlQuery q(payDb());
        q.prepare(sql);
        for (const QVariant &v : bound)
            q.addBindValue(v);
        QVariantList out;
        if (q.exec() && q.next()) {
            for (int i = 0; i < q.record().count(); ++i)
                out << q.value(i);
        }
        return out;
    }
    QStringList withConfig(const QStringList &args) const
    {
        return QStringList{u("--config"), demo_.config()} + args;
    }

    DemoCopy demo_;
};

// Worked example of the apparent rule: "F-19" gives "F-1" plus 9 + 1, so "F-110"; stems give 0;
// board feet stop at a blank ("P-7 bis" gives "P-8") and refuse a final letter.
TEST_F(SheetCommands, NextNumberProposals)
{
    const struct {
        const char *name;
        QStringList args;
        int code;
        const char *out;
    } cases[] = {
        {"after a number", {u("A"), u("--after"), u("F-19")}, 0, "NO_FEUILLE=F-110\n"},
        {"stems", {u("T"), u("--after"), u("T-4")}, 0, "NO_FEUILLE=0\n"},
        {"board feet after a blank", {u("P"), u("--after"), u("P-7 bis")}, 0, "NO_FEUILLE=P-8\n"},
        {"board feet ending in a letter", {u("P"), u("--after"), u("P-A")}, 1, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome r = admin(withConfig(QStringList{u("sheet-next-number")} + c.args));
        EXPECT_EQ(r.code, c.code) << r.err.toStdString();
        EXPECT_EQ(r.out, u(c.out));
    }
    // Without --after: after the last sheet entered of the kind.
    const QString last =
        row(u("SELECT NO_FEUILLE FROM Mesuapp ORDER BY rowid DESC LIMIT 1")).value(0).toString();
    ASSERT_FALSE(last.isEmpty());
    const Outcome r = admin(withConfig({u("sheet-next-number"), u("A")}));
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // The proposal replaces the last character by its digit plus one, the same rule as "F-19" to
    // "F-110".
    EXPECT_EQ(r.out, u("NO_FEUILLE=") + last.left(last.size() - 1)
                         + QString::number(last.right(1).toInt() + 1) + u("\n"));

    // An unknown kind or a missing kind is a usage error, exit code 2.
    EXPECT_EQ(admin(withConfig({u("sheet-next-number"), u("X")})).code, 2);
    EXPECT_EQ(admin(withConfig({u("sheet-next-number")})).code, 2);
}

TEST_F(SheetCommands, RecomputePrintsTotalsAndRolesAsStored)
{
    const QString number =
        row(u("SELECT NO_FEUILLE FROM Mesupmp WHERE REPORT_C = 0 ORDER BY rowid LIMIT 1"))
            .value(0)
            .toString();
    ASSERT_FALSE(number.isEmpty());

    // Under a French desktop the figures keep their ".".
    const Outcome r = admin(withConfig({u("sheet-recompute"), u("P"), number, u("--rule"),
                                        u("I"), u("--rates")}),
                            u("fr_CA.UTF-8"));
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QMap<QString, QString> printed = values(r.out);
    // The output must list exactly these names, in this order, one per line.
    const QStringList order = {u("TOTAL_BRUT"), u("TOTAL_RED"), u("TOTAL_NET"),
                               u("PRIX_DEBH"), u("MONT_D_H"), u("PRIX_DEBM"), u("MONT_D_M"),
                               u("PRIX_BUC1"), u("MONT_C_1"), u("PRIX_BUC2"), u("MONT_C_2"),
                               u("PRIX_BUC3"), u("MONT_C_3"), u("PRIX_BUC4"), u("MONT_C_4")};
    QStringList names;
    for (const QString &line : r.out.split(u'\n', Qt::SkipEmptyParts))
        names << line.section(u'=', 0, 0);
    EXPECT_EQ(names, order);

    for (const QString &name : order) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(printed.value(name).contains(QLatin1Char(',')));
        // Each printed figure must equal the value stored in the sheet's row, so the command
        // prints what it stored.
        EXPECT_EQ(printed.value(name).toDouble(),
                  row(u("SELECT %1 FROM Mesupmp WHERE NO_FEUILLE = ?").arg(name), {number})
                      .value(0)
                      .toDouble());
    }
    EXPECT_GT(printed.value(u("TOTAL_NET")).toDouble(), 0.0);
}

TEST_F(SheetCommands, ReportedOrMissingSheetsAreRefusedAndNothingWritten)
{
    const QVariantList reported = row(u("SELECT NO_FEUILLE, MONT_C_1 FROM Mesuapp "
                                        "WHERE REPORT_C = 1 ORDER BY rowid LIMIT 1"));
    ASSERT_EQ(reported.size(), 2) << "the demo has a reported apparent sheet";
    const QString number = reported.value(0).toString();
    const double amount = reported.value(1).toDouble();
    // Changing an input of every reported sheet means a recomputation that went ahead would give
    // new amounts; MONT_C_1 must stay as read.
    row(u("UPDATE Mesuapp SET HAUT1 = HAUT1 + 5 WHERE REPORT_C = 1"));

    const Outcome locked = admin(withConfig({u("sheet-recompute"), u("A"), number, u("--rates")}));
    EXPECT_EQ(locked.code, 1);
    EXPECT_EQ(locked.out, QString());
    EXPECT_EQ(locked.err, u("Impossible de modifier, feuille reportée !!\n"));
    EXPECT_EQ(row(u("SELECT MONT_C_1 FROM Mesuapp WHERE NO_FEUILLE = ?"), {number})
                  .value(0)
                  .toDouble(),
              amount);

    // A sheet number absent from the table is refused with exit code 1 and an "n'existe pas"
    // message.
    const Outcome missing = admin(withConfig({u("sheet-recompute"), u("T"), u("NULLE-PART")}));
    EXPECT_EQ(missing.code, 1);
    EXPECT_TRUE(missing.err.contains(u("n'existe pas"))) << missing.err.toStdString();
    // An unknown --rule value is a usage error, exit code 2, checked even on a reported sheet.
    EXPECT_EQ(admin(withConfig({u("sheet-recompute"), u("A"), number, u("--rule"), u("Z")})).code,
              2);
}

}  // namespace
}  // namespace lumbra::testing
