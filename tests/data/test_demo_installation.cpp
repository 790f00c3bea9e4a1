/*
 * These tests check demo::createDemoInstallation, which builds under a root folder a folder tree
 * for two pay companies and a geomatics folder, a configuration file, and SQLite databases filled
 * with reference data and sample sheets for the pay week around a given day. The fixture gives
 * each test a fresh temporary root and runs the installation in SetUp. Its path helpers build file
 * names under that root, and single() reads one value back from a database. Each test opens a
 * database through ScratchDb and checks the schema, the constant row, the links between tables,
 * the sheet totals, French-locale amounts, a second run over an existing install, and the
 * empty-database creators.
 */
#include "demo/demo_installation.h"

#include "app/config_file.h"
#include "app/money.h"
#include "app/paths.h"
#include "app/settings.h"
#include "data/schema.h"

#include "support/french_locale.h"
#include "test_schema_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using lumbra::testing::rowCount;
using lumbra::testing::ScratchDb;
namespace db = lumbra::db;
namespace demo = lumbra::demo;

namespace {

// Accented literals such as "Épinette noire" are UTF-8 source text, so every literal goes through
// fromUtf8 before it is compared.
QString q(const char *text)
{
    return QString::fromUtf8(text);
}

// A Thursday: its pay week runs from Sunday 2026/12/06 to Saturday 2026/12/12.
const QDate kToday(2026, 12, 10);

class DemoInstallation : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An ASSERT in SetUp ends the test before anything is built when the temporary folder
        // could not be made.
        ASSERT_TRUE(dir_.isValid());
        // kToday is a Thursday, so the stored week is Sunday 2026/12/06 to Saturday 2026/12/12,
        // which later tests check as text.
        demo::createDemoInstallation(root(), kToday);
    }

    QString root() const { return dir_.path(); }
    QString path(const QString &relative) const { return QDir(root()).filePath(relative); }
    QString payFile(const char *company) const
    {
        // For example, payFile("02") gives <root>/Lumbra/02/MDB/ followed by the pay database file
        // name.
        return path(q("Lumbra/") + q(company) + q("/MDB/") + q(lumbra::kPayDatabaseName));
    }
    QString geoFile() const
    {
        return path(q("Geomatique/MDB/") + q(lumbra::kGeomaticsDatabaseName));
    }

    // Values bind positionally to the '?' marks in order. The result is column 0 of the first row
    // as text, or an empty QString when prepare, exec or the first next() fails, so a broken query
    // shows up as a mismatch and does not crash.
    static QString single(QSqlDatabase base, const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery query(base);
        query.prepare(sql);
        for (const QVariant &v : values)
            query.addBindValue(v);
        // The && short-circuits, so next() is called only after a successful exec.
        return query.exec() && query.next() ? query.value(0).toString() : QString();
    }

    // QTemporaryDir removes its folder when the fixture is destroyed, so no test sees another
    // test's files.
    QTemporaryDir dir_;
};

TEST_F(DemoInstallation, LaysOutTheFoldersOfBothCompanies)
{
    for (const char *folder : {"Lumbra/01/MDB", "Lumbra/01/RTM", "Lumbra/01/PDF",
                               "Lumbra/02/MDB", "Lumbra/02/RTM", "Lumbra/02/PDF",
                               "Geomatique/MDB", "AVANTAGE"}) {
        // Streaming the folder name into the failure says which of the eight folders is missing.
        EXPECT_TRUE(QFileInfo(path(q(folder))).isDir()) << folder;
    }
    // No scratch file is left behind by a complete run.
    EXPECT_EQ(QDir(path(q("Lumbra/01/MDB"))).entryList(QDir::Files),
              QStringList({q(lumbra::kPayDatabaseName)}));
}

TEST_F(DemoInstallation, ConfigurationPointsAtTheFirstCompany)
{
    const lumbra::ConfigValues values =
        lumbra::readConfigFile(path(q(lumbra::kConfigFileName)));
    // Both sides pass through paths::native, so the check does not depend on separator style.
    EXPECT_EQ(lumbra::paths::native(values.avantagePath),
              lumbra::paths::native(path(q("AVANTAGE/AVA01"))));
    EXPECT_EQ(lumbra::paths::native(values.lumbraDataPath),
              lumbra::paths::native(path(q("Lumbra/01"))));
    EXPECT_EQ(lumbra::paths::native(values.geomaticsPath),
              lumbra::paths::native(path(q("Geomatique"))));
    EXPECT_EQ(values.kizeoApiKey, QString());
    EXPECT_EQ(values.groupCode, q("GFE"));
    // The company code is the data path's last two characters.
    EXPECT_EQ(lumbra::paths::lastChars(values.lumbraDataPath, 2), q("01"));
}

TEST_F(DemoInstallation, DatabasesHoldTheWholeSchema)
{
    for (const char *company : {"01", "02"}) {
        // checkSchema returns a list of differences, and an empty list means the file matches the
        // declared schema.
        ScratchDb pay(payFile(company));
        EXPECT_EQ(db::checkSchema(pay.db(), db::paySchema()), QStringList()) << company;
    }
    ScratchDb geo(geoFile());
    EXPECT_EQ(db::checkSchema(geo.db(), db::geomaticsSchema()), QStringList());
}

TEST_F(DemoInstallation, ConstantRowHoldsTheCurrentWeek)
{
    ScratchDb pay(payFile("01"));
    EXPECT_EQ(rowCount(pay.db(), q("CONSTANT")), 1);
    EXPECT_EQ(rowCount(pay.db(), q("CONST_T")), 1);
    // Dates are stored as yyyy/MM/dd text. Thursday 12/10 maps back to Sunday 12/06 and forward to
    // Saturday 12/12.
    EXPECT_EQ(single(pay.db(), q("SELECT DATE_DEBUT FROM CONSTANT")), q("2026/12/06"));
    EXPECT_EQ(single(pay.db(), q("SELECT DATE_FIN FROM CONSTANT")), q("2026/12/12"));
    const QString pos = single(pay.db(), q("SELECT POS_VAC FROM CONSTANT"));
    // POS_VAC is only bounded to 1..20, not fixed to one value.
    EXPECT_GE(pos.toInt(), 1);
    EXPECT_LE(pos.toInt(), 20);
    // NO_GL_BANQ must be exactly five characters long.
    EXPECT_EQ(single(pay.db(), q("SELECT LENGTH(NO_GL_BANQ) FROM CONSTANT")), q("5"));

    // Any day of the week gives the same period; Sunday starts it.
    QTemporaryDir other;
    // A second install in its own folder uses the Sunday itself as today, and that Sunday must
    // start its own week. Company 02's file is read here, so both companies get the week.
    demo::createDemoInstallation(other.path(), QDate(2026, 12, 6));
    ScratchDb sunday(QDir(other.path()).filePath(q("Lumbra/02/MDB/")
                                                 + q(lumbra::kPayDatabaseName)));
    EXPECT_EQ(single(sunday.db(), q("SELECT DATE_DEBUT || ' ' || DATE_FIN FROM CONSTANT")),
              q("2026/12/06 2026/12/12"));
}

TEST_F(DemoInstallation, ReferenceDataHangsTogether)
{
    ScratchDb pay(payFile("01"));
    const QSqlDatabase d = pay.db();
    // The employee count is checked only as a range of 8 to 12.
    EXPECT_GE(rowCount(d, q("Employ")), 8);
    EXPECT_LE(rowCount(d, q("Employ")), 12);
    EXPECT_EQ(single(d, q("SELECT COUNT(*) FROM Employ WHERE LENGTH(EPNUM) <> 4")), q("0"));
    // 9999 binds as an integer, and exactly two rates carry that class.
    EXPECT_EQ(single(d, q("SELECT COUNT(*) FROM TAUX WHERE TAUX_CLAS = ?"), {9999}), q("2"));
    EXPECT_EQ(single(d, q("SELECT COUNT(DISTINCT TYPE_ACT) FROM TAUX")), q("4"));
    EXPECT_EQ(single(d, q("SELECT ARBRE FROM Ess_inv WHERE CODEARB = ?"), {q("epn")}),
              q("Épinette noire"));
    // Every rate, activity, project and crew member points at something that exists.
    EXPECT_EQ(single(d, q("SELECT COUNT(*) FROM TAUX T LEFT JOIN ACTIVITE A "
                          "ON T.CODE_ACT = A.CODE_ACT WHERE A.CODE_ACT IS NULL")), q("0"));
    EXPECT_EQ(single(d, q("SELECT COUNT(*) FROM ACTIVITE A LEFT JOIN CONTRA C "
                          "ON A.CONTRAT = C.CONUM WHERE C.CONUM IS NULL")), q("0"));
    EXPECT_EQ(single(d, q("SELECT COUNT(*) FROM Taux_cd T LEFT JOIN Ess_inv E "
                          "ON T.CODEARB = E.CODEARB WHERE E.CODEARB IS NULL")), q("0"));
    EXPECT_EQ(single(d, q("SELECT COUNT(*) FROM Mesuapp M LEFT JOIN Employ E "
                          "ON M.BUCHERON1 = E.EPNUM WHERE E.EPNUM IS NULL")), q("0"));
    EXPECT_EQ(single(d, q("SELECT COUNT(*) FROM EMP_TECH WHERE EPNOM = ?"),
                     {q("ADMINISTRATEUR")}), q("1"));

    // Projects belong to owners and properties of the geomatics file.
    QSqlQuery attach(d);
    // ATTACH binds the geomatics file path, so one pay connection can join its tables under the
    // schema name geo.
    attach.prepare(q("ATTACH DATABASE ? AS geo"));
    attach.addBindValue(geoFile());
    ASSERT_TRUE(attach.exec());
    // A project must match a property on both ID_PROP and NO_ACT. Rows left NULL by the LEFT JOIN
    // are orphans, and there must be none.
    EXPECT_EQ(single(d, q("SELECT COUNT(*) FROM PROJET P LEFT JOIN geo.Inf_prop L "
                          "ON P.ID_PROP = L.Id_prop AND P.NO_ACT = L.NO_ACT "
                          "WHERE L.Id_prop IS NULL")), q("0"));
    EXPECT_EQ(single(d, q("SELECT M.NOM_MUNIC FROM PROJET P "
                          "INNER JOIN geo.Inf_prop L ON P.ID_PROP = L.Id_prop "
                          "INNER JOIN geo.Municipa M ON L.Municip = M.CODE_MUNIC "
                          "WHERE P.PROJET = ?"), {q("01-2026-004")}),
              q("Rivière-à-Pierre"));
}

TEST_F(DemoInstallation, SheetsCarryTheirOwnTotalsAndAmounts)
{
    ScratchDb pay(payFile("01"));
    QSqlQuery sheets(pay.db());
    // Columns 1 to 6 read below are TOTAL_BRUT, TOTAL_RED, TOTAL_NET, PRIX_BUC1, MONT_C_1 and
    // DATE_MESU.
    ASSERT_TRUE(sheets.exec(q("SELECT LONGEUR, TOTAL_BRUT, TOTAL_RED, TOTAL_NET, PRIX_BUC1, "
                              "MONT_C_1, DATE_MESU, HAUT1, LONG1, RED1 FROM Mesuapp")));
    int count = 0;
    while (sheets.next()) {
        ++count;
        const double net = sheets.value(3).toDouble();
        EXPECT_NEAR(sheets.value(1).toDouble() - sheets.value(2).toDouble(), net, 1e-9);
        EXPECT_GT(net, 10.0);
        // Amounts of apparent sheets are whole cents of net × rate.
        EXPECT_NEAR(sheets.value(5).toDouble(), net * sheets.value(4).toDouble(), 0.005);
        // The bounds compare fixed-width ISO text. The upper bound ends at 23:59:59, so any time
        // on Saturday 2026-12-12 passes.
        EXPECT_GE(sheets.value(6).toString(), q("2026-12-06"));
        EXPECT_LE(sheets.value(6).toString(), q("2026-12-12T23:59:59"));
    }
    // The loop must have seen exactly three apparent sheets.
    EXPECT_EQ(count, 3);
    // A board-feet sheet counts in thousands: 7 × 16-foot logs of 9 inches (Roy 51)…
    EXPECT_EQ(single(pay.db(), q("SELECT TIGE_16_9 FROM Mesupmp")), q("7"));
    EXPECT_EQ(single(pay.db(), q("SELECT COUNT(*) FROM Mesutig WHERE TOTAL_NET = "
                                 "TOTAL_BRUT - TOTAL_RED AND TOTAL_NET > 0")), q("1"));
}

// Regression: on a French desktop the demo's apparent sheets were priced 0: the
// two-decimal round trip printed "808,62" and read it back as nothing.
TEST(DemoInstallationInFrench, SheetAmountsAreWholeCentsOfNetTimesRate)
{
    // The locale switch happens before anything is built, which is why this is a plain TEST: the
    // fixture would build the install in SetUp, before the body runs.
    LUMBRA_IN_FRENCH_LOCALE();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    demo::createDemoInstallation(dir.path(), kToday);
    ScratchDb pay(dir.filePath(q("Lumbra/01/MDB/") + q(lumbra::kPayDatabaseName)));
    QSqlQuery sheets(pay.db());
    ASSERT_TRUE(sheets.exec(q("SELECT TOTAL_NET, PRIX_BUC1, MONT_C_1 FROM Mesuapp")));
    int count = 0;
    while (sheets.next()) {
        ++count;
        const double amount = sheets.value(0).toDouble() * sheets.value(1).toDouble();
        EXPECT_GT(amount, 0.0);
        // An exact comparison with twoDecimalRoundTrip of net × rate ties the stored amount to
        // that rounding, and the amount > 0 check above catches a zero product.
        EXPECT_EQ(sheets.value(2).toDouble(), lumbra::money::twoDecimalRoundTrip(amount));
    }
    EXPECT_EQ(count, 3);
}

TEST_F(DemoInstallation, SecondCompanyIsSmaller)
{
    ScratchDb first(payFile("01"));
    ScratchDb second(payFile("02"));
    EXPECT_LT(rowCount(second.db(), q("Employ")), rowCount(first.db(), q("Employ")));
    EXPECT_LT(rowCount(second.db(), q("PROJET")), rowCount(first.db(), q("PROJET")));
    EXPECT_GT(rowCount(second.db(), q("PROJET")), 0);
    // Counting codes NOT LIKE '02-%' and expecting 0 shows every project of company 02 carries its
    // prefix.
    EXPECT_EQ(single(second.db(), q("SELECT COUNT(*) FROM PROJET WHERE PROJET NOT LIKE ?"),
                     {q("02-%")}), q("0"));
}

TEST_F(DemoInstallation, RunningAgainOverwritesNothingAndCompletesWhatIsMissing)
{
    {
        // The inner block closes this ScratchDb before the install runs again.
        ScratchDb pay(payFile("01"));
        QSqlQuery edit(pay.db());
        // Setting a different week lets the later read show whether the CONSTANT row was
        // rewritten.
        edit.prepare(q("UPDATE CONSTANT SET DATE_DEBUT = ?, DATE_FIN = ?"));
        edit.addBindValue(q("2027/01/03"));
        edit.addBindValue(q("2027/01/09"));
        ASSERT_TRUE(edit.exec());
    }
    lumbra::ConfigValues edited = lumbra::readConfigFile(path(q(lumbra::kConfigFileName)));
    edited.groupCode = q("XYZ");
    lumbra::writeConfigFile(path(q(lumbra::kConfigFileName)), edited);
    // Removing company 02's pay file leaves one piece for the second run to complete.
    ASSERT_TRUE(QFile::remove(payFile("02")));
    // An unchanged file size afterward is taken as the sign that the geomatics file was left
    // alone.
    const qint64 geoSize = QFileInfo(geoFile()).size();

    // Thirty days after 2026/12/10 is Saturday 2027/01/09, whose week runs Sunday 2027/01/03 to
    // 2027/01/09.
    demo::createDemoInstallation(root(), kToday.addDays(30));

    ScratchDb pay(payFile("01"));
    EXPECT_EQ(single(pay.db(), q("SELECT DATE_DEBUT FROM CONSTANT")), q("2027/01/03"));
    EXPECT_EQ(rowCount(pay.db(), q("CONSTANT")), 1);
    // Still three sheets, so the sample sheets are not added a second time.
    EXPECT_EQ(rowCount(pay.db(), q("Mesuapp")), 3);
    EXPECT_EQ(lumbra::readConfigFile(path(q(lumbra::kConfigFileName))).groupCode, q("XYZ"));
    EXPECT_EQ(QFileInfo(geoFile()).size(), geoSize);
    // The missing company file is made again, for the new current week.
    ScratchDb second(payFile("02"));
    // The re-created file holds the new week from the second run's day, 2027/01/03.
    EXPECT_EQ(single(second.db(), q("SELECT DATE_DEBUT FROM CONSTANT")), q("2027/01/03"));
}

TEST(DemoEmptyDatabases, HoldEveryTableAndNoRow)
{
    QTemporaryDir dir;
    // "sub" does not exist yet, so the pay creator must make the parent folder itself.
    const QString payPath = QDir(dir.path()).filePath(q("sub/pay.sqlite"));
    const QString geoPath = QDir(dir.path()).filePath(q("geo.sqlite"));
    demo::createPayDatabase(payPath);
    demo::createGeomaticsDatabase(geoPath);
    demo::createPayDatabase(payPath);  // a second call leaves the file as it is

    ScratchDb pay(payPath);
    EXPECT_EQ(db::checkSchema(pay.db(), db::paySchema()), QStringList());
    for (const db::TableDef &t : db::paySchema().tables)
        EXPECT_EQ(rowCount(pay.db(), t.name), 0) << t.name.toStdString();
    ScratchDb geo(geoPath);
    EXPECT_EQ(db::checkSchema(geo.db(), db::geomaticsSchema()), QStringList());
    // Only Inf_prod is counted on the geomatics side.
    EXPECT_EQ(rowCount(geo.db(), q("Inf_prod")), 0);
}

}  // namespace
