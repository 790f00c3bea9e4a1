// The commands pay-lists and pay-statements of lumbra-admin, run as a clerk's script
// runs them, on a copy of the demo installation (its period with AVANTAGE's pay
// results, not yet transferred).
#include "support/admin_process.h"

#include "pdf_text.h"

#include "data/avantage/ava_table.h"

#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <sstream>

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

class StatementCommands : public lumbra::test::DemoCopy {
protected:
    QVariant single(const QString &sql, const QVariantList &values = {})
    {
        QVariant result;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u("QSQLITE"), u("statement-commands"));
            db.setDatabaseName(payDatabase_);
            EXPECT_TRUE(db.open());
            QSqlQuery q(db);
            q.prepare(sql);
            for (const QVariant &v : values)
                q.addBindValue(v);
            EXPECT_TRUE(q.exec()) << sql.toStdString();
            if (q.next())
                result = q.value(0);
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

// The demo leaves AVANTAGE's pay run of its period: a WAGE record per employee paid,
// whose net is the gross less the withholdings and the pay rows' deductions, and the
// year's cumulatives in a sound CUMyy table.
TEST_F(StatementCommands, DemoHoldsAvantagesPayResults)
{
    const QString end = single(u("SELECT DATE_FIN FROM CONSTANT")).toString();
    const QString cheque = single(u("SELECT Date_e_chq FROM CONSTANT")).toString();
    auto wage = lumbra::avantage::AvaTable::open(avantageFolder_, u("WAGE"), true);
    wage->setOrder(u("WEMP"));
    QStringList terms;
    for (int i = 1; i <= 20; ++i)
        terms << u("coalesce(AUTD%1, 0)").arg(i);
    const QString deductions =
        u("SELECT SUM(%1) FROM SDERP WHERE EPNUM = ?").arg(terms.join(u(" + ")));
    for (const char *epnum : {"1001", "1002", "1003", "1004", "1006"}) {
        ASSERT_TRUE(wage->findKey({u(epnum), end})) << epnum;
        double gross = wage->number(u("WMNTREG"));
        for (int i = 1; i <= 20; ++i)
            gross += wage->number(u("WREV%1").arg(i));
        double withheld = wage->number(u("WASSCOLE"));
        for (const char *f : {"WIFED", "WIPRO", "WCHOM", "WRQAP", "WRRQ", "WFSTQ", "WFPENSE"})
            withheld += wage->number(u(f));
        EXPECT_GT(wage->number(u("WNET")), 0.0) << epnum;
        EXPECT_GT(wage->number(u("WRRQ")) + wage->number(u("WIPRO")), 0.0) << epnum;
        EXPECT_NEAR(wage->number(u("WNET")),
                    gross - withheld - single(deductions, {u(epnum)}).toDouble(), 0.0051)
            << epnum;
    }
    const auto decl = lumbra::avantage::cumulativesTable(cheque.mid(2, 2).toInt());
    std::ostringstream problems;
    EXPECT_EQ(lumbra::avantage::verifyTable(avantageFolder_, decl, problems), 0) << problems.str();
    auto cum = lumbra::avantage::AvaTable::open(avantageFolder_, decl, true);
    ASSERT_TRUE(cum->findKey({u("1001"), u("1")}));
    EXPECT_GE(cum->number(u("TMNTREG")), wage->number(u("WMNTREG")));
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
