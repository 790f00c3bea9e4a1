#include "app/errors.h"
#include "app/settings.h"
#include "data/avantage/ava_table.h"
#include "data/dbf/dbf_table.h"
#include "data/avantage/stand_in.h"
#include "data/data_module.h"
#include "data/database_error.h"
#include "data/record_rules.h"
#include "data/record_writer.h"
#include "data/schema.h"
#include "data/transaction.h"

#include <QDir>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lumbra;
using namespace lumbra::data;

namespace {

// A pay file and a geomatics file under a temporary Lumbra installation.
class DataModuleTest : public ::testing::Test {
protected:
    // Settings are global and outlive the test, so every path is set here before any file is made;
    // the MDB folders are created first because the database files are made inside them.
    void SetUp() override
    {
        root_ = dir_.path();
        QDir(root_).mkpath(QStringLiteral("Lumbra/07/MDB"));
        QDir(root_).mkpath(QStringLiteral("Geo/MDB"));
        settings().lumbraDataPath = root_ + QStringLiteral("/Lumbra/07");
        settings().geomaticsPath = root_ + QStringLiteral("/Geo");
        settings().avantagePath = root_ + QStringLiteral("/AVANTAGE/AVA07");
        makeFile(settings().payDatabaseFile(), db::paySchema());
        makeFile(settings().geomaticsDatabaseFile(), db::geomaticsSchema());
        // Employee 0002 is appended before 0001, so a copy in name order (Bédard before Émond)
        // differs from append order, and the later rowid check can tell the two apart.
        makeAvantageCompany(QStringLiteral("07"), {{QStringLiteral("0002"), QStringLiteral("Émond")},
                                                   {QStringLiteral("0001"), QStringLiteral("Bédard")}},
                            {QStringLiteral("C-07")});
    }

    // A stand-in AVANTAGE company with employees (number, name) and contracts.
    void makeAvantageCompany(const QString &code, const QList<QPair<QString, QString>> &employees,
                             const QStringList &contracts)
    {
        // The folder name AVA plus the code must match avantagePath, which SetUp sets to AVA07 for
        // company 07.
        const QString avantageRoot = root_ + QStringLiteral("/AVANTAGE");
        avantage::createStandInCompany(avantageRoot, code, QStringLiteral("Compagnie ") + code);
        const QString folder = avantageRoot + QStringLiteral("/AVA") + code;
        auto employ = avantage::AvaTable::open(folder, QStringLiteral("EMPLOY"));
        // Each row follows append, setValue, post; the EACTIF value "O" is what the Employ copy is
        // later expected to hold.
        for (const auto &[number, name] : employees) {
            employ->append();
            employ->setValue(QStringLiteral("EPNUM"), number);
            employ->setValue(QStringLiteral("EPNOM"), name);
            employ->setValue(QStringLiteral("EACTIF"), QStringLiteral("O"));
            employ->setValue(QStringLiteral("EPOURVAC"), 4.0);
            employ->post();
        }
        auto contra = avantage::AvaTable::open(folder, QStringLiteral("CONTRA"));
        for (const QString &c : contracts) {
            contra->append();
            contra->setValue(QStringLiteral("CONUM"), c);
            contra->setValue(QStringLiteral("CONOM"), QStringLiteral("Contrat ") + c);
            contra->post();
        }
    }

    // Gathers the first column of every row as text; a failed statement records a test failure and
    // returns whatever was read, usually an empty list.
    static QStringList column(const QString &sql)
    {
        QStringList out;
        // Runs on the pay connection, so this helper only works after create() has opened the
        // module.
        QSqlQuery q(TDataModule1::instance().pay());
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    // The module is a singleton shared by all tests, so closing it here keeps one test's open
    // files from leaking into the next.
    void TearDown() override { TDataModule1::instance().close(); }

    // Builds a database file with every table of the schema, outside the module.
    static void makeFile(const QString &file, const db::SchemaDef &schema)
    {
        QSqlDatabase db = TDataModule1::openDatabaseForCreation(file);
        db::createMissingTables(db, schema);
        db.close();
        // The creation connection is registered under the name "creation", so it is removed by
        // that name before the next openDatabaseForCreation.
        QSqlDatabase::removeDatabase(QStringLiteral("creation"));
    }

    // Returns -1 when the statement gives no row, so a missing result is not mistaken for a count
    // of zero.
    static int count(const QString &sql)
    {
        QSqlQuery q(TDataModule1::instance().pay());
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        return q.next() ? q.value(0).toInt() : -1;
    }

    // Deleted with its contents when the fixture is destroyed; root_ keeps its path for building
    // the installation.
    QTemporaryDir dir_;
    QString root_;
};

}  // namespace

// create() is called twice on the same instance; the second CONSTANT count of 1 shows that
// re-creation adds no second settings row.
TEST_F(DataModuleTest, CreationOpensBothDatabasesAndTakesTheCompanyCode)
{
    TDataModule1 &dm = TDataModule1::instance();
    dm.create();
    EXPECT_TRUE(dm.isOpen());
    EXPECT_EQ(settings().companyCode, QStringLiteral("07"));
    // The single settings rows exist after creation.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM CONSTANT")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM CONST_T")), 1);
    // A pay statement joins a geomatics table through the attached file.
    QSqlQuery(dm.geomatics()).exec(QStringLiteral("SELECT 1"));
    // The geomatics table is read through the pay connection under the schema name geo, so
    // cross-file joins need no second connection.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM geo.Municipa")), 0);
    // …which stays read-only.
    QSqlQuery w(dm.pay());
    // The insert must fail, so the attached geomatics file cannot be written through the pay
    // connection.
    EXPECT_FALSE(w.exec(QStringLiteral("INSERT INTO geo.Municipa (CODE_MUNIC) VALUES ('X')")));
    // Re-running the creation (company change) works on the same object.
    dm.create();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM CONSTANT")), 1);
}

TEST_F(DataModuleTest, MissingDatabasesAreFrenchErrors)
{
    // path points into the settings, so the loop can swap one folder for an absent one and put it
    // back.
    struct Case {
        const char *name;
        QString *path;
        QString expected;
    } cases[] = {
        {"pay", &settings().lumbraDataPath, QStringLiteral("base de données de paie")},
        {"geomatics", &settings().geomaticsPath, QStringLiteral("base de données géomatique")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString saved = *c.path;
        *c.path = root_ + QStringLiteral("/absent/07");
        // create() must throw UserError; returning normally is recorded as a failure, and the loop
        // goes on to restore the path.
        try {
            TDataModule1::instance().create();
            ADD_FAILURE() << "no error";
        } catch (const UserError &e) {
            EXPECT_TRUE(e.message().contains(c.expected)) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("introuvable")));
        }
        *c.path = saved;
        // The missing file was not created by the attempt.
        EXPECT_FALSE(QFileInfo::exists(root_ + QStringLiteral("/absent/07/MDB")));
    }
}

// Simulates an old file by trimming tables through the creation connection, then lets create()
// upgrade it and checks that a second upgrade finds nothing to do.
TEST_F(DataModuleTest, SchemaUpgradeIsIdempotent)
{
    // An old file: CONST_T without its twenty yes/no columns, Employ without EACTIF.
    {
        QSqlDatabase db = TDataModule1::openDatabaseForCreation(settings().payDatabaseFile());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("DROP TABLE CONST_T")));
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE CONST_T (TAUX_KM_C1 REAL, POS_DEPL REAL)")));
        ASSERT_TRUE(q.exec(QStringLiteral("DROP TABLE FOURNI_JOURNAL")));
        // The Employ table is only reshaped when the pay schema defines it.
        if (db::paySchema().table(QStringLiteral("Employ"))) {
            ASSERT_TRUE(q.exec(QStringLiteral("DROP TABLE Employ")));
            ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE Employ (EPNUM TEXT, EPNOM TEXT)")));
        }
        db.close();
        QSqlDatabase::removeDatabase(QStringLiteral("creation"));
    }
    TDataModule1 &dm = TDataModule1::instance();
    dm.create();
    // create() has already upgraded the file, so a second UpdateStructure must report an empty
    // list.
    const QStringList second = dm.UpdateStructure();
    EXPECT_TRUE(second.isEmpty()) << second.join(QLatin1Char(' ')).toStdString();
    // The twenty columns are two groups of ten (REV_TRAN1 to 10, REV_HRE1 to 10); the first and
    // last of each group are probed.
    for (const char *col : {"REV_TRAN1", "REV_TRAN10", "REV_HRE1", "REV_HRE10"}) {
        QSqlQuery q(dm.pay());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT %1 FROM CONST_T").arg(QLatin1String(col)))) << col;
    }
    // The dropped FOURNI_JOURNAL comes back, empty.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM FOURNI_JOURNAL")), 0);
    if (db::paySchema().table(QStringLiteral("Employ"))) {
        // EACTIF was added, then filled by the copy of the employees.
        EXPECT_EQ(count(QStringLiteral("SELECT count(EACTIF) FROM Employ")), 2);
    }
}

TEST_F(DataModuleTest, UpgradeLeavesAFileWithoutConstTUnchanged)
{
    {
        QSqlDatabase db = TDataModule1::openDatabaseForCreation(settings().payDatabaseFile());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("DROP TABLE CONST_T")));
        db.close();
        QSqlDatabase::removeDatabase(QStringLiteral("creation"));
    }
    TDataModule1 &dm = TDataModule1::instance();
    dm.create();
    // The lookup ignores case, so CONST_T recreated under any casing would still be counted.
    EXPECT_EQ(count(QStringLiteral(
                  "SELECT count(*) FROM sqlite_master WHERE name = 'CONST_T' COLLATE NOCASE")),
              0);
}

// The alphabet has 36 characters: 0, A to Z, then 1 to 9.
TEST(VkRandom, TenCharactersOfTheAlphabetEveryPosition)
{
    const QString alphabet = QStringLiteral("0ABCDEFGHIJKLMNOPQRSTUVWXYZ123456789");
    QSet<QString> seen;
    // One flag per position, set once that position has held '9', the alphabet's last character,
    // so every position is shown to reach the end of the alphabet.
    bool ninePerPosition[10] = {};
    for (int i = 0; i < 5000; ++i) {
        const QString key = TDataModule1::VkRandom();
        ASSERT_EQ(key.size(), 10);
        for (int p = 0; p < 10; ++p) {
            ASSERT_TRUE(alphabet.contains(key[p])) << key.toStdString();
            ninePerPosition[p] |= key[p] == QLatin1Char('9');
        }
        seen.insert(key);
    }
    // Calls in the same clock tick must not repeat (the old clock reseeding did).
    EXPECT_EQ(seen.size(), 5000);
    for (int p = 0; p < 10; ++p)
        EXPECT_TRUE(ninePerPosition[p]) << "position " << p;
}

// The column is NOCASE, yet "école" matches "École" and "ÉCOLE" but not "ecole": case is folded,
// accented letters included, while accents still count.
TEST_F(DataModuleTest, TextComparesWithoutCaseAccentsIncluded)
{
    TDataModule1 &dm = TDataModule1::instance();
    dm.create();
    QSqlQuery q(dm.pay());
    ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE Noms (NOM TEXT COLLATE NOCASE)")));
    // With the index in place, the comparisons and the ORDER BY below are also checked through the
    // index.
    ASSERT_TRUE(q.exec(QStringLiteral("CREATE INDEX Noms_NOM ON Noms (NOM)")));
    q.prepare(QStringLiteral("INSERT INTO Noms (NOM) VALUES (?)"));
    q.addBindValue(QVariantList{QStringLiteral("effet"), QStringLiteral("École"),
                                QStringLiteral("ecole"), QStringLiteral("Zèbre"),
                                QStringLiteral("D'AB"), QStringLiteral("ÉCOLE")});
    // One batch binds the six names, inserting one row each.
    ASSERT_TRUE(q.execBatch());

    QSqlQuery find(dm.pay());
    find.prepare(QStringLiteral("SELECT count(*) FROM Noms WHERE NOM = ?"));
    struct Case {
        QString value;
        int count;
    } cases[] = {
        {QStringLiteral("école"), 2},  // "École" and "ÉCOLE", not "ecole"
        {QStringLiteral("ECOLE"), 1},
        {QStringLiteral("d'ab"), 1},
        {QStringLiteral("zÈBRE"), 1},
    };
    for (const Case &c : cases) {
        find.addBindValue(c.value);
        ASSERT_TRUE(find.exec() && find.next());
        EXPECT_EQ(find.value(0).toInt(), c.count) << c.value.toStdString();
    }
    // Accented letters sort beside their base letter, through the index too.
    QSqlQuery order(dm.pay());
    ASSERT_TRUE(order.exec(QStringLiteral("SELECT NOM FROM Noms ORDER BY NOM")));
    QStringList names;
    while (order.next())
        names << order.value(0).toString().toLower();
    EXPECT_EQ(names, (QStringList{QStringLiteral("d'ab"), QStringLiteral("ecole"),
                                  QStringLiteral("école"), QStringLiteral("école"),
                                  QStringLiteral("effet"), QStringLiteral("zèbre")}));
}

TEST_F(DataModuleTest, EmployeesAndContractsFollowTheCompany)
{
    TDataModule1 &dm = TDataModule1::instance();
    dm.create();
    EXPECT_EQ(dm.currentCompany().code, QStringLiteral("07"));
    EXPECT_EQ(dm.currentCompany().name, QStringLiteral("Compagnie 07"));
    // Copied in the name order of AVANTAGE's EPNOM tag, status included.
    EXPECT_EQ(column(QStringLiteral("SELECT EPNUM FROM Employ ORDER BY rowid")),
              (QStringList{QStringLiteral("0001"), QStringLiteral("0002")}));
    EXPECT_EQ(column(QStringLiteral("SELECT EACTIF FROM Employ")),
              (QStringList{QStringLiteral("O"), QStringLiteral("O")}));
    EXPECT_EQ(column(QStringLiteral("SELECT CONUM FROM CONTRA")), QStringList{QStringLiteral("C-07")});

    // Another company: its own pay file and AVANTAGE folder; the copy holds exactly its rows.
    makeAvantageCompany(QStringLiteral("08"), {{QStringLiteral("0100"), QStringLiteral("Tremblay")}},
                        {QStringLiteral("C-08A"), QStringLiteral("C-08B")});
    // Company 08 gets its own pay file, built before create() switches to it.
    QDir(root_).mkpath(QStringLiteral("Lumbra/08/MDB"));
    settings().lumbraDataPath = root_ + QStringLiteral("/Lumbra/08");
    settings().avantagePath = root_ + QStringLiteral("/AVANTAGE/AVA08");
    makeFile(settings().payDatabaseFile(), db::paySchema());
    dm.create();
    EXPECT_EQ(dm.companies().size(), 2);
    // Only 0100 is present, so none of company 07's employees reach company 08's file.
    EXPECT_EQ(column(QStringLiteral("SELECT EPNUM FROM Employ")), QStringList{QStringLiteral("0100")});
    EXPECT_EQ(column(QStringLiteral("SELECT CONUM FROM CONTRA ORDER BY CONUM")),
              (QStringList{QStringLiteral("C-08A"), QStringLiteral("C-08B")}));
}

TEST_F(DataModuleTest, AFailedCopyKeepsThePreviousOne)
{
    TDataModule1 &dm = TDataModule1::instance();
    dm.create();
    // With CONTRA.DBF gone the contract copy cannot run, while EMPLOY.DBF is still readable.
    QFile::remove(root_ + QStringLiteral("/AVANTAGE/AVA07/CONTRA.DBF"));
    EXPECT_THROW(dm.SyncDbfTable(), UserError);
    // Both counts are unchanged (2 employees, 1 contract), so a failed copy leaves the earlier
    // copy of each table in place.
    EXPECT_EQ(column(QStringLiteral("SELECT count(*) FROM Employ")), QStringList{QStringLiteral("2")});
    EXPECT_EQ(column(QStringLiteral("SELECT count(*) FROM CONTRA")), QStringList{QStringLiteral("1")});
}

// Values that break statements built as text: a quote in a name, an address filling
// its field with accents; then a company without any employee.
TEST_F(DataModuleTest, CopyTakesQuotesFullFieldsAndEmptyTables)
{
    const QString folder = root_ + QStringLiteral("/AVANTAGE/AVA07");
    const QString address = QStringLiteral("1234, rue de l'Église-Sainte-Émérentienn");
    // The size check confirms the literal is exactly 40 characters, accents included.
    ASSERT_EQ(address.size(), 40);
    {
        auto employ = avantage::AvaTable::open(folder, QStringLiteral("EMPLOY"));
        employ->append();
        employ->setValue(QStringLiteral("EPNUM"), QStringLiteral("0003"));
        employ->setValue(QStringLiteral("EPNOM"), QStringLiteral("D'Amours"));
        employ->setValue(QStringLiteral("EPNOM2"), QStringLiteral("Jean-\"Zoé\""));
        employ->setValue(QStringLiteral("EADR"), address);
        employ->post();
    }
    TDataModule1 &dm = TDataModule1::instance();
    dm.create();
    // Sorted by name, D'Amours falls between Bédard and Émond.
    EXPECT_EQ(column(QStringLiteral("SELECT EPNOM FROM Employ ORDER BY rowid")),
              (QStringList{QStringLiteral("Bédard"), QStringLiteral("D'Amours"),
                           QStringLiteral("Émond")}));
    EXPECT_EQ(column(QStringLiteral("SELECT EPNOM2 || '|' || EADR FROM Employ WHERE EPNUM = '0003'")),
              QStringList{QStringLiteral("Jean-\"Zoé\"|") + address});

    // Every employee gone from AVANTAGE: the copy is empty, contracts still there.
    {
        auto employ = avantage::AvaTable::open(folder, QStringLiteral("EMPLOY"));
        // first() is called again after each deletion, so the loop runs until first() returns
        // false.
        for (bool ok = employ->first(); ok; ok = employ->first())
            employ->dbf().setDeleted(true);
    }
    // Called without create(): the copy reruns over the open module and must accept an empty
    // employee table.
    dm.SyncDbfTable();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Employ")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM CONTRA")), 1);
}

namespace {

// What reaches a clerk is French: the engines' and the system's English is replaced
// by what happened and what to do, and the program's own French lead is kept.
TEST(FailureText, TechnicalEnglishBecomesFrenchAdvice)
{
    struct Case {
        const char *name;
        const char *message;
        const char *expected;  // the whole result
    };
    // Each expected text is the whole result, so extra or leftover words fail the test.
    const Case cases[] = {
        {"full disk from Qt", "database or disk is full Unable to fetch row",
         "Le disque est plein : libérez de l'espace sur le disque des données, puis recommencez."},
        {"commit behind a writer",
         "Les modifications n'ont pas été enregistrées : database is locked Unable to commit "
         "transaction",
         "Les modifications n'ont pas été enregistrées. La base de données est occupée par un "
         "autre poste ou un autre programme : attendez qu'il ait terminé, puis recommencez."},
        {"system text in parentheses", "/x/EMPLOY.DBF : écriture du journal impossible (No space "
                                       "left on device)",
         "/x/EMPLOY.DBF : écriture du journal impossible. Le disque est plein : libérez de "
         "l'espace sur le disque des données, puis recommencez."},
        {"French stays as it is", "Le code ABAT existe déjà.", "Le code ABAT existe déjà."},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(frenchFailureText(QString::fromUtf8(c.message)), QString::fromUtf8(c.expected))
            << c.name;
    }
    // For these messages only the shape is checked: a known kind, none of the English left, and a
    // " : " between what happened and what to do.
    for (const char *english :
         {"attempt to write a readonly database", "database disk image is malformed",
          "No such file or directory", "file is not a database", "disk I/O error"}) {
        const QString french = frenchFailureText(QString::fromUtf8(english));
        EXPECT_NE(failureKind(QString::fromUtf8(english)), FailureKind::None) << english;
        EXPECT_FALSE(french.contains(QString::fromUtf8(english))) << english;
        EXPECT_TRUE(french.contains(QStringLiteral(" : "))) << english;  // what, then what to do
    }
}

TEST(FailureText, RefusalsEchoAValueOnOneShortLine)
{
    // Newline and tab each become a single space, so the echo stays on one line.
    EXPECT_EQ(echoed(QStringLiteral("a\nb\tc")), QStringLiteral("a b c"));
    const QString echo = echoed(QString(200, QLatin1Char('9')));
    // 200 characters are cut to kEchoedValueLength, the last of them an ellipsis (U+2026).
    EXPECT_EQ(echo.size(), kEchoedValueLength);
    EXPECT_TRUE(echo.endsWith(QChar(0x2026)));
}

}  // namespace
