// The commands pay-lists and pay-statements of lumbra-admin, run as a clerk's script
// runs them, on a copy of the demo installation (its period with AVANTAGE's pay
// results, not yet transferred).
#include "support/admin_process.h"

#include "pdf_text.h"

#include "data/avantage/ava_table.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

#include <sstream>

#include <unistd.h>

namespace {

using lumbra::testing::havePdfToText;
using lumbra::testing::pdfText;

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

QStringList filesOf(const QString &out)
{
    QStringList files;
    for (const QString &line : out.split(u'\n')) {
        if (line.startsWith(u("FICHIER=")))
            files << line.mid(8);
    }
    return files;
}

/// The text of each page of a PDF file, blanks removed.
QStringList pdfPages(const QString &file)
{
    QProcess p;
    p.start(u("pdftotext"), {file, u("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(u'\f');
    for (QString &page : pages)
        page = lumbra::testing::squeezed(page);
    return pages;
}

class StatementCommands : public lumbra::test::DemoCopy {
protected:
    QVariant single(const QString &sql, const QVariantList &values = {})
    {
        return row(sql, values).value(0);
    }

    QVariantList row(const QString &sql, const QVariantList &values)
    {
        QVariantList result;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u("QSQLITE"), u("statement-commands"));
            db.setDatabaseName(payDatabase_);
            EXPECT_TRUE(db.open());
            QSqlQuery q(db);
            q.prepare(sql);
            for (const QVariant &v : values)
                q.addBindValue(v);
            EXPECT_TRUE(q.exec()) << sql.toStdString();
            if (q.next()) {
                for (int i = 0; i < q.record().count(); ++i)
                    result << q.value(i);
            }
        }
        QSqlDatabase::removeDatabase(u("statement-commands"));
        return result;
    }
};

TEST_F(StatementCommands, StatementsPerEmployeeCarryAvantagesPayResults)
{
    const auto r = admin({u("pay-statements"), u("--employees"), u("1001,1003"), u("--remark"),
                          u("Merci de votre travail"), u("--pdf-per-employee")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(lumbra::test::outputValue(r.out, u("RELEVES")), u("2"));
    const QString end = single(u("SELECT DATE_FIN FROM CONSTANT")).toString();
    const QString suffix = u("_") + QString(end).replace(u'/', u'_') + u(".pdf");
    const QStringList files = filesOf(r.out);
    ASSERT_EQ(files.size(), 2);
    EXPECT_TRUE(files[0].endsWith(u("PDF/1001") + suffix)) << files[0].toStdString();
    EXPECT_TRUE(files[1].endsWith(u("PDF/1003") + suffix)) << files[1].toStdString();
    for (const QString &f : files)
        EXPECT_TRUE(QFileInfo(f).isFile()) << f.toStdString();

    // The statement takes AVANTAGE's WAGE of the period and the year's cumulatives.
    auto wage = lumbra::avantage::AvaTable::open(avantageFolder_, u("WAGE"), true);
    wage->setOrder(u("WEMP"));
    ASSERT_TRUE(wage->findKey({u("1001"), end}));
    EXPECT_DOUBLE_EQ(single(u("SELECT SALAIRE FROM TEMP_DEP WHERE EPNUM = ?"), {u("1001")}).toDouble(),
                     wage->number(u("WMNTREG")));
    EXPECT_GT(single(u("SELECT C_SALAIRE FROM TEMP_DEP WHERE EPNUM = ?"), {u("1001")}).toDouble(),
              wage->number(u("WMNTREG")));
    EXPECT_EQ(single(u("SELECT REM_GEN FROM TEMP_DEP WHERE EPNUM = ?"), {u("1003")}).toString(),
              u("Merci de votre travail"));
    if (havePdfToText()) {
        EXPECT_TRUE(pdfText(files[0]).contains(u("Relevédepaieforestière")));
    }
}

TEST_F(StatementCommands, ListsGoToTheirPdfFile)
{
    const QString file = dir_.filePath(u("depots.pdf"));
    auto r = admin({u("pay-lists"), u("deposit"), u("--order"), u("nom"), u("--pdf"), file});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The demo pays every other employee by deposit: 1001 and 1003 of the period.
    EXPECT_EQ(lumbra::test::outputValue(r.out, u("LIGNES")), u("2"));
    EXPECT_TRUE(QFileInfo(file).isFile());
    if (havePdfToText()) {
        EXPECT_TRUE(pdfText(file).contains(u("Listedesdépôts")));
    }

    r = admin({u("pay-lists"), u("cheques"), u("--employees"), u("1002"), u("--pdf"), file});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(lumbra::test::outputValue(r.out, u("LIGNES")), u("1"));
}

// The demo leaves AVANTAGE's pay run of the week a clerk does on it: its waiting sheets
// reported to the pay, the pay transferred. Then every statement adds up with the pay
// it was transferred from, and with the net AVANTAGE pays.
// Bug: the results were made from the pay before its sheets were reported, so that
// 1006's "Salaire 930.00 $" stood beside 1 788.26 $ of wages on his two contracts.
TEST_F(StatementCommands, StatementsOfTheDemosWeekAddUpWithItsPay)
{
    for (const char *source : {"A", "T", "P", "B"})
        ASSERT_EQ(admin({u("report-sheets"), u(source)}).code, 0) << source;
    const QString cheque = single(u("SELECT Date_e_chq FROM CONSTANT")).toString();
    auto r = admin({u("pay-transfer"), u("--cheque-date"), QString(cheque).replace(u'/', u'-')});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString file = dir_.filePath(u("releves.pdf"));
    r = admin({u("pay-statements"), u("--pdf"), file});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Bug: five of ten statements spilled a page holding only their remarks.
    if (havePdfToText()) {
        const QStringList pages = pdfPages(file);
        EXPECT_GE(pages.size(), 10);
        static const QRegularExpression bare(
            u("Remarque:|Remarquegénérale:|Impriméle[0-9/]+|Page[0-9]+de[0-9]+"));
        for (const QString &page : pages) {
            if (!page.isEmpty()) {
                EXPECT_FALSE(QString(page).remove(bare).isEmpty()) << page.toStdString();
            }
        }
    }

    const QString end = single(u("SELECT DATE_FIN FROM CONSTANT")).toString();
    const int posVac = single(u("SELECT POS_VAC FROM CONSTANT")).toInt();
    QStringList deductions;
    for (int i = 1; i <= 20; ++i)
        deductions << u("round(coalesce(AUTD%1, 0), 2)").arg(i);  // each row booked in cents
    const QString pay = u("SELECT SUM(GBRUTHOM + AVANCE_H), SUM(coalesce(AUTRD%1, 0)), SUM(%2) "
                          "FROM SDERP WHERE EPNUM = ?").arg(posVac).arg(deductions.join(u(" + ")));
    auto wage = lumbra::avantage::AvaTable::open(avantageFolder_, u("WAGE"), true);
    wage->setOrder(u("WEMP"));
    const QStringList employees =
        single(u("SELECT group_concat(EPNUM) FROM (SELECT EPNUM FROM TEMP_DEP ORDER BY EPNUM)"))
            .toString().split(u',');
    EXPECT_EQ(employees.size(), single(u("SELECT COUNT(*) FROM Emp_pay")).toInt());
    int paid = 0;
    for (const QString &epnum : employees) {
        SCOPED_TRACE(epnum.toStdString());
        const QVariantList sums = row(pay, {epnum});
        const double wages = sums[0].toDouble();
        if (!wage->findKey({epnum, end})) {
            // Machine or contract work only: no payroll entry, no pay run.
            EXPECT_EQ(wages, 0.0);
            continue;
        }
        ++paid;
        const QVariantList statement =
            row(u("SELECT SALAIRE, VACANCE, SAL_NET + AUT_REV_NI - AUT_DEDUCT, "
                  "AUT_DEDUCT - ASS_GROUPE FROM TEMP_DEP WHERE EPNUM = ?"), {epnum});
        EXPECT_NEAR(statement[0].toDouble(), wages, 0.005);
        EXPECT_NEAR(statement[1].toDouble(), sums[1].toDouble(), 0.005);
        // The statement adds the revenues as booked (a vacation of 4 % in cents): its
        // net is the net paid to the cent.
        EXPECT_NEAR(statement[2].toDouble(), wage->number(u("WNET")), 0.005);
        EXPECT_NEAR(statement[3].toDouble(), sums[2].toDouble(), 0.005);
    }
    EXPECT_GE(paid, 8);

    const auto decl = lumbra::avantage::cumulativesTable(cheque.mid(2, 2).toInt());
    std::ostringstream problems;
    EXPECT_EQ(lumbra::avantage::verifyTable(avantageFolder_, decl, problems), 0) << problems.str();
    auto cum = lumbra::avantage::AvaTable::open(avantageFolder_, decl, true);
    ASSERT_TRUE(cum->findKey({u("1001"), u("1")}));
    ASSERT_TRUE(wage->findKey({u("1001"), end}));
    EXPECT_GE(cum->number(u("TMNTREG")), wage->number(u("WMNTREG")));
}

QByteArray bytesOf(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// "pay-lists deposit --pdf <the pay database>" truncated and deleted the database;
// "pay-statements --pdf …/EMPLOY.DBF" replaced the employee table by a PDF.
TEST_F(StatementCommands, PdfOntoAFileOfTheInstallationIsRefused)
{
    const QString employ = QDir(avantageFolder_).filePath(u("EMPLOY.DBF"));
    const QString link = dir_.filePath(u("liste.pdf"));
    ASSERT_TRUE(QFile::link(payDatabase_, link));
    const QString payBefore = payDatabaseDump();
    const QByteArray employBefore = bytesOf(employ);
    const struct {
        QStringList args;
        QString target;
    } cases[] = {
        {{u("pay-lists"), u("deposit"), u("--pdf"), payDatabase_}, payDatabase_},
        {{u("pay-lists"), u("cheques"), u("--pdf"), link}, link},
        {{u("pay-statements"), u("--pdf"), employ}, employ},
        {{u("pay-statements"), u("--pdf"), QDir(avantageFolder_).filePath(u("employ.dbf"))},
         QDir(avantageFolder_).filePath(u("employ.dbf"))},
        {{u("pay-statements"), u("--pdf"), config_}, config_},
    };
    for (const auto &c : cases) {
        const auto r = admin(c.args);
        EXPECT_EQ(r.code, 1) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(r.err.startsWith(u("Le fichier « %1 » fait partie de l'installation")
                                         .arg(QDir::toNativeSeparators(c.target))))
            << r.err.toStdString();
        EXPECT_EQ(r.err.count(u'\n'), 1) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
    EXPECT_EQ(payDatabaseDump(), payBefore);
    EXPECT_EQ(bytesOf(employ), employBefore);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_FALSE(QFile::exists(QDir(avantageFolder_).filePath(u("employ.dbf"))));
}

/// A small tmpfs mounted on a folder for the life of the object, when the test runs
/// as root where mounting is allowed; mounted() says whether it is.
class SmallDisk {
public:
    SmallDisk(const QString &folder, const char *size) : folder_(folder)
    {
        QDir().mkpath(folder);
        if (::geteuid() != 0)
            return;
        QProcess p;
        p.start(u("mount"), {u("-t"), u("tmpfs"), u("-o"), u("size=") + u(size), u("tmpfs"), folder});
        mounted_ = p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit
                   && p.exitCode() == 0;
    }
    ~SmallDisk()
    {
        if (mounted_)
            QProcess::execute(u("umount"), {folder_});
    }
    bool mounted() const { return mounted_; }

private:
    QString folder_;
    bool mounted_ = false;
};

// A full disk gave truncated PDFs and 0-byte statements listed as written, exit 0.
TEST_F(StatementCommands, FullDiskFailsInFrenchAndLeavesNoFile)
{
    const QString disk = dir_.filePath(u("petit"));
    const SmallDisk small(disk, "12k");  // the list takes about 20 KB
    if (!small.mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here (the helper's own test injects the failure)";
    const QString file = QDir(disk).filePath(u("depots.pdf"));
    const auto r = admin({u("pay-lists"), u("deposit"), u("--pdf"), file});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.startsWith(u("Le disque est plein : le fichier « %1 » n'est pas écrit.")
                                     .arg(QDir::toNativeSeparators(file))))
        << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    EXPECT_EQ(QDir(disk).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(StatementCommands, FullDiskStopsTheStatementsPerEmployee)
{
    const QString pdfFolder =
        QDir(QFileInfo(QFileInfo(payDatabase_).absolutePath()).absolutePath()).filePath(u("PDF"));
    const SmallDisk small(pdfFolder, "48k");  // one statement of about 35 KB, not two
    if (!small.mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here (the helper's own test injects the failure)";
    const auto r = admin({u("pay-statements"), u("--pdf-per-employee")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.startsWith(u("Le disque est plein : le fichier « %1").arg(
                    QDir::toNativeSeparators(pdfFolder))))
        << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    // What is left is whole statements only: no temporary, no empty file.
    for (const QFileInfo &f : QDir(pdfFolder).entryInfoList(QDir::Files | QDir::Hidden)) {
        EXPECT_FALSE(f.fileName().startsWith(QLatin1Char('.'))) << f.fileName().toStdString();
        EXPECT_TRUE(bytesOf(f.absoluteFilePath()).trimmed().endsWith("%%EOF"))
            << f.fileName().toStdString();
    }
}

// The command line draws its PDFs with no display and no platform chosen.
TEST_F(StatementCommands, RunsWithoutDisplayAndEmbedsTheFonts)
{
    const QString file = dir_.filePath(u("depots.pdf"));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "LUMBRA_CONFIG"})
        env.remove(u(name));
    p.setProcessEnvironment(env);
    p.start(QString::fromUtf8(LUMBRA_ADMIN_PROGRAM),
            {u("--config"), config_, u("pay-lists"), u("deposit"), u("--pdf"), file});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    if (havePdfToText()) {
        EXPECT_TRUE(pdfText(file).contains(u("Listedesdépôts")));
    }
    QProcess fonts;
    fonts.start(u("pdffonts"), {file});
    if (!fonts.waitForFinished(10000) || fonts.exitCode() != 0)
        GTEST_SKIP() << "pdffonts (poppler-utils) is not installed";
    const QStringList lines = QString::fromUtf8(fonts.readAllStandardOutput()).split(u'\n');
    ASSERT_GT(lines.size(), 3) << "no font in the PDF";  // two header lines, then fonts
    EXPECT_TRUE(lines[2].contains(u(" yes "))) << lines[2].toStdString();  // embedded
}

// lumbra-admin is built without Qt Widgets: nothing in it can need a display.
TEST(AdminProgram, LinksNoWidgets)
{
    QProcess ldd;
    ldd.start(u("ldd"), {QString::fromUtf8(LUMBRA_ADMIN_PROGRAM)});
    if (!ldd.waitForFinished(10000) || ldd.exitCode() != 0)
        GTEST_SKIP() << "ldd is not available";
    const QString libraries = QString::fromUtf8(ldd.readAllStandardOutput());
    EXPECT_TRUE(libraries.contains(u("libQt6Gui")));
    EXPECT_FALSE(libraries.contains(u("libQt6Widgets"))) << libraries.toStdString();
    EXPECT_FALSE(libraries.contains(u("libQt6PrintSupport"))) << libraries.toStdString();
}

TEST_F(StatementCommands, UsageErrors)
{
    const QStringList cases[] = {
        {u("pay-lists"), u("deposit")},                                  // no --pdf
        {u("pay-lists"), u("salaires"), u("--pdf"), u("x.pdf")},          // unknown list
        {u("pay-lists"), u("deposit"), u("--order"), u("date"), u("--pdf"), u("x.pdf")},
        {u("pay-statements")},                                           // no output
        {u("pay-statements"), u("--pdf"), u("x.pdf"), u("--pdf-per-employee")},
        {u("pay-statements"), u("--remark")},                            // no value
    };
    for (const QStringList &args : cases) {
        const auto r = admin(args);
        EXPECT_EQ(r.code, 2) << args.join(u' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
}

}  // namespace
