#include "app/errors.h"
#include "data/avantage/ava_table.h"
#include "data/avantage/stand_in.h"
#include "demo/demo_avantage.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/qt_printers.h"

#include <sstream>

using namespace lumbra;
using namespace lumbra::avantage;

namespace {

class AvaTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = dir_.path();
        // folder_ names the AVA01 folder the tests expect for company code "01".
        createStandInCompany(root_, QStringLiteral("01"), QStringLiteral("Groupement forestier de l'Est"));
        folder_ = QDir(root_).filePath(QStringLiteral("AVA01"));
    }

    // Every table and index file of the folder passes the engine's verifier.
    void expectConsistent(const std::string &tableName)
    {
        std::ostringstream report;
        // A zero return means the table and its index files passed; the report text is shown only
        // when they did not.
        const int rc = verifyTable(folder_, *table(tableName), report);
        EXPECT_EQ(rc, 0) << report.str();
    }

    // Fills the fields between append and post; post writes the record and its key into each tag
    // of the table.
    void addEmployee(AvaTable &t, const QString &num, const QString &nom, const QString &prenom)
    {
        t.append();
        t.setValue(QStringLiteral("EPNUM"), num);
        t.setValue(QStringLiteral("EPNOM"), nom);
        t.setValue(QStringLiteral("EPNOM2"), prenom);
        t.setValue(QStringLiteral("EPOURVAC"), 4.0);
        t.post();
    }

    QTemporaryDir dir_;
    QString root_;
    QString folder_;
};

}  // namespace

TEST_F(AvaTableTest, StandInCompanyHasEveryTableAndTheCompanyRecord)
{
    for (const TableDecl &t : tables()) {
        // findFileNoCase returns an empty string when no file matches in any case, so isEmpty
        // means the file is missing.
        const QString folder = t.inRoot ? root_ : folder_;
        EXPECT_FALSE(findFileNoCase(folder, QString::fromStdString(t.fileName())).isEmpty()) << t.name;
        for (const IndexFileDecl &f : t.indexFiles)
            EXPECT_FALSE(findFileNoCase(folder, QString::fromStdString(f.fileName)).isEmpty()) << f.fileName;
    }
    auto identif = AvaTable::open(root_, QStringLiteral("IDENTIF"));
    // IDENTIF's open order finds the company by its code.
    ASSERT_TRUE(identif->findKey({QStringLiteral("01")}));
    EXPECT_EQ(identif->text(QStringLiteral("IDENTNOM")), QStringLiteral("Groupement forestier de l'Est"));
    // Creating again changes nothing.
    createStandInCompany(root_, QStringLiteral("01"), QStringLiteral("Autre nom"));
    auto again = AvaTable::open(root_, QStringLiteral("IDENTIF"));
    EXPECT_EQ(again->recordCount(), 1u);
}

TEST_F(AvaTableTest, OrdersFollowAppendsAndEdits)
{
    {
        auto employ = AvaTable::open(folder_, QStringLiteral("EMPLOY"));
        // A freshly opened EMPLOY stands in the EPNOM order.
        EXPECT_EQ(employ->order(), QStringLiteral("EPNOM"));
        // Numbers are added out of order, so the EPNUM order differs from the physical one.
        addEmployee(*employ, QStringLiteral("0003"), QStringLiteral("Émond"), QStringLiteral("Hélène"));
        addEmployee(*employ, QStringLiteral("0001"), QStringLiteral("Tremblay"), QStringLiteral("Jean"));
        addEmployee(*employ, QStringLiteral("0002"), QStringLiteral("Bédard"), QStringLiteral("Luc"));
        addEmployee(*employ, QStringLiteral("0004"), QStringLiteral("Côté"), QStringLiteral("Marie"));
    }
    expectConsistent("EMPLOY");

    auto employ = AvaTable::open(folder_, QStringLiteral("EMPLOY"));
    QStringList byName;
    for (bool ok = employ->first(); ok; ok = employ->next())
        byName << employ->text(QStringLiteral("EPNOM"));
    // Accented names sit with their base letter, as the package's own files keep them.
    EXPECT_EQ(byName, (QStringList{QStringLiteral("Bédard"), QStringLiteral("Côté"),
                                   QStringLiteral("Émond"), QStringLiteral("Tremblay")}));

    employ->setOrder(QStringLiteral("EPNUM"));
    ASSERT_TRUE(employ->findKey({QStringLiteral("0002")}));
    EXPECT_EQ(employ->text(QStringLiteral("EPNOM2")), QStringLiteral("Luc"));
    EXPECT_FALSE(employ->findKey({QStringLiteral("0009")}));
    // A failed findKey leaves the table at its end rather than on a record.
    EXPECT_TRUE(employ->eof());

    // Changing a key field moves the record in every tag.
    ASSERT_TRUE(employ->findKey({QStringLiteral("0001")}));
    // Both key fields change at once, so post must drop the old key from each tag and insert the
    // new one.
    employ->edit();
    employ->setValue(QStringLiteral("EPNOM"), QStringLiteral("Albert"));
    employ->setValue(QStringLiteral("EPNUM"), QStringLiteral("0009"));
    employ->post();
    EXPECT_EQ(employ->text(QStringLiteral("EPNUM")), QStringLiteral("0009"));
    EXPECT_FALSE(employ->findKey({QStringLiteral("0001")}));
    EXPECT_TRUE(employ->findKey({QStringLiteral("0009")}));
    employ->setOrder(QStringLiteral("EPNOM"));
    ASSERT_TRUE(employ->first());
    // "Albert" sorts before "Bédard", so it becomes the first name in EPNOM.
    EXPECT_EQ(employ->text(QStringLiteral("EPNOM")), QStringLiteral("Albert"));
    employ.reset();
    expectConsistent("EMPLOY");
}

TEST_F(AvaTableTest, RangesAndFilters)
{
    {
        auto pyb = AvaTable::open(folder_, QStringLiteral("PYBBIL"));
        struct Row {
            const char *compte, *date, *four;
            double solde;
        } rows[] = {
            {"000001", "2023/01/15", "0000000012", 100.0},
            {"000002", "2023/02/01", "0000000012", 0.0},
            {"000003", "2023/03/01", "0000000012", 55.5},
            {"000004", "2023/02/10", "0000000013", 12.0},
        };
        for (const Row &r : rows) {
            pyb->append();
            pyb->setValue(QStringLiteral("PCOMPTE"), QString::fromLatin1(r.compte));
            pyb->setValue(QStringLiteral("PDATE"), QString::fromLatin1(r.date));
            pyb->setValue(QStringLiteral("PFOUR"), QString::fromLatin1(r.four));
            pyb->setValue(QStringLiteral("PSOLDE"), r.solde);
            pyb->post();
        }
    }
    expectConsistent("PYBBIL");
    auto pyb = AvaTable::open(folder_, QStringLiteral("PYBBIL"));
    // Supplier 12 from February on: a range over two key fields.
    pyb->setRange({QStringLiteral("0000000012"), QStringLiteral("2023/02/01")},
                  {QStringLiteral("0000000012"), QStringLiteral("2023/12/31")});
    QStringList comptes;
    // setRange already positions on the first record in range, so the loop tests eof instead of
    // calling first(). Here 000001 falls in January and 000004 belongs to supplier 13, which
    // leaves 000002 and 000003.
    for (bool ok = !pyb->eof(); ok; ok = pyb->next())
        comptes << pyb->text(QStringLiteral("PCOMPTE"));
    EXPECT_EQ(comptes, (QStringList{QStringLiteral("000002"), QStringLiteral("000003")}));
    // Searched with the supplier alone: the first of its payables.
    pyb->cancelRange();
    ASSERT_TRUE(pyb->findKey({QStringLiteral("0000000013")}));
    EXPECT_EQ(pyb->text(QStringLiteral("PCOMPTE")), QStringLiteral("000004"));
    // A filter on the balance, in the current order and in physical order.
    pyb->setFilter(QStringLiteral("PSOLDE <> 0"));
    comptes.clear();
    for (bool ok = pyb->first(); ok; ok = pyb->next())
        comptes << pyb->text(QStringLiteral("PCOMPTE"));
    EXPECT_EQ(comptes, (QStringList{QStringLiteral("000001"), QStringLiteral("000003"),
                                    QStringLiteral("000004")}));
    // An empty order is physical order, and the filter still holds; the first record, 000001,
    // passes it.
    pyb->setOrder(QString());
    pyb->first();
    EXPECT_EQ(pyb->text(QStringLiteral("PCOMPTE")), QStringLiteral("000001"));
}

TEST_F(AvaTableTest, ErrorsNameTheFile)
{
    // With one index file gone, opening the table must fail and say which file is missing.
    QFile::remove(findFileNoCase(folder_, QStringLiteral("EPNOM.CDX")));
    try {
        AvaTable::open(folder_, QStringLiteral("EMPLOY"));
        FAIL() << "no error";
    } catch (const UserError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("EPNOM.CDX"))) << e.message().toStdString();
    }
    try {
        // No AVA09 folder exists, so the message names the table file it could not find.
        AvaTable::open(QDir(root_).filePath(QStringLiteral("AVA09")), QStringLiteral("CONTRA"));
        FAIL() << "no error";
    } catch (const UserError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("CONTRA.DBF"))) << e.message().toStdString();
    }
    auto contra = AvaTable::open(folder_, QStringLiteral("CONTRA"));
    contra->append();
    // Too long for CONUM (10): refused, nothing cut.
    EXPECT_THROW(contra->setValue(QStringLiteral("CONUM"), QStringLiteral("12345678901")), UserError);
    // cancel discards the appended record, leaving the table empty.
    contra->cancel();
    EXPECT_EQ(contra->recordCount(), 0u);
}

namespace {
// The first Python that has dbfread ("" if none): the one on PATH may be a private build.
QString pythonWithDbfread()
{
    for (const QString &candidate : {QStringLiteral("python3"), QStringLiteral("/usr/bin/python3")}) {
        QProcess p;
        p.start(candidate, {QStringLiteral("-c"), QStringLiteral("import dbfread")});
        // A timeout, crash or non-zero exit counts as the module being absent, and the next
        // candidate is tried.
        if (p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            return candidate;
    }
    return QString();
}
}  // namespace

// An independent reader (Debian's python3-dbfread) sees in every table of a demo
// company the same records and values as the engine.
TEST(AvaDemoCompany, AnIndependentReaderSeesTheSameValues)
{
    const QString python = pythonWithDbfread();
    if (python.isEmpty())
        GTEST_SKIP() << "python3 with the dbfread module (python3-dbfread) not found";
    QTemporaryDir dir;
    // Builds a demo company with data for 2026 in a throwaway directory.
    demo::createDemoAvantage(dir.path(), 2026);
    const QString folder = QDir(dir.path()).filePath(QStringLiteral("AVA01"));
    // Decoding is strict cp1252, so an unreadable byte makes the script fail instead of passing
    // silently. Values print as the engine side below writes them: nulls empty, numbers with four
    // decimals, logicals as True or False, text without trailing blanks.
    const char *script = R"(
import sys, dbfread
t = dbfread.DBF(sys.argv[1], encoding='cp1252', char_decode_errors='strict')
def show(v):
    if v is None:
        return ''
    if isinstance(v, bool):
        return str(v)
    if isinstance(v, (int, float)):
        return '%.4f' % v
    return str(v).rstrip()
for r in t:
    print('|'.join(show(v) for v in r.values()))
)";
    for (const TableDecl &decl : tables()) {
        // Only tables in the company folder are compared.
        if (decl.inRoot)
            continue;
        SCOPED_TRACE(decl.name);
        QProcess p;
        p.start(python, {QStringLiteral("-c"), QString::fromLatin1(script),
                         findFileNoCase(folder, QString::fromStdString(decl.fileName()))});
        ASSERT_TRUE(p.waitForFinished(60000));
        // A non-zero exit, such as a strict decoding error, shows the script's error output.
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        // SkipEmptyParts drops the empty piece after the final newline.
        const QStringList theirs = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);

        QStringList ours;
        auto t = AvaTable::open(folder, decl, true);
        // Physical order, so records come out in file order, as dbfread reads them.
        t->setOrder(QString());
        for (bool ok = t->first(); ok; ok = t->next()) {
            QStringList values;
            // Fields are joined in declaration order, which must match the column order that
            // r.values() yields.
            for (const FieldDecl &f : decl.fields) {
                const QString name = QString::fromStdString(f.name);
                // A blank numeric text becomes an empty string, matching the script's None;
                // otherwise the number gets four decimals, like '%.4f'.
                if (f.type == 'N')  // blank numbers are null for the other reader
                    values << (t->text(name).isEmpty() ? QString() : QString::number(t->number(name), 'f', 4));
                else if (f.type == 'L')  // a blank logical is null too
                    values << (t->text(name).isEmpty() ? QString()
                               : t->flag(name)       ? QStringLiteral("True")
                                                     : QStringLiteral("False"));
                else
                    values << t->text(name);
            }
            ours << values.join(QLatin1Char('|'));
        }
        // Both lists must agree record for record and field for field.
        EXPECT_EQ(ours, theirs);
    }
}
