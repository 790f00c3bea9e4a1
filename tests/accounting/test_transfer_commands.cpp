// pay-transfer run as a clerk's script runs it, on a copy of the demo installation:
// the demo period goes into AVANTAGE, every table written passes dbf-check, and a
// second run writes nothing.

#include "support/admin_process.h"

#include "accounting/folder_files.h"

#include "data/avantage/ava_table.h"


#include <gtest/gtest.h>

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

class TransferCommands : public lumbra::test::DemoCopy {
protected:
    QMap<QString, QByteArray> avantageFiles() const
    {
        return lumbra::testing::dbfFiles(avantageFolder_);
    }
    qint64 nextCheque()
    {
        auto solde = lumbra::avantage::AvaTable::open(avantageFolder_, u("SOLDE"), true);
        EXPECT_TRUE(solde->first());
        return solde->integer(u("SNOCHQB1"));
    }
};

TEST_F(TransferCommands, TransfersTheDemoPeriodOnce)
{
    const qint64 firstCheque = nextCheque();
    const auto r = admin({u("pay-transfer"), u("--cheque-date"), u("2026-12-17")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.err, QString());
    // Every pay row of the demo period goes; some employees have machine or contract pay.
    EXPECT_GT(lumbra::test::outputValue(r.out, u("PAYABLES")).toInt(), 0) << r.out.toStdString();
    EXPECT_EQ(lumbra::test::outputValue(r.out, u("BANK_RECORDS")),
              lumbra::test::outputValue(r.out, u("PAYABLES")));
    EXPECT_GT(lumbra::test::outputValue(r.out, u("PAYROLL_ENTRIES")).toInt(), 0);
    EXPECT_GT(lumbra::test::outputValue(r.out, u("ROWS_TRANSFERRED")).toInt(), 0);
    EXPECT_EQ(lumbra::test::outputValue(r.out, u("SNOCHQB1")).toLongLong(), nextCheque());
    EXPECT_GE(nextCheque(), firstCheque);

    for (const char *table : {"FOURNI", "PYBBIL", "PYBACM", "BANQUE", "TRANS", "SAISIE", "SAIDED",
                              "SAIREV", "SOLDE"}) {
        const QString file = lumbra::avantage::findFileNoCase(avantageFolder_, u(table) + u(".DBF"));
        const auto check = admin({u("dbf-check"), file});
        EXPECT_EQ(check.code, 0) << table << ": " << check.out.toStdString();
    }

    const auto before = avantageFiles();
    const QString pay = payDatabaseDump();
    const auto again = admin({u("pay-transfer"), u("--cheque-date"), u("2026-12-17")});
    ASSERT_EQ(again.code, 0) << again.err.toStdString();
    for (const char *name : {"PAYABLES", "BANK_RECORDS", "PAYROLL_ENTRIES", "ROWS_TRANSFERRED"})
        EXPECT_EQ(lumbra::test::outputValue(again.out, u(name)), u("0")) << name;
    EXPECT_TRUE(avantageFiles() == before);
    EXPECT_EQ(payDatabaseDump(), pay);
}

// Bug: pay changed after the transfer (a line, a typed amount, a sheet reported to pay)
// was never booked; the second transfer then appended a distribution to a payable
// whose total and bank record stayed as first written.
TEST_F(TransferCommands, ATransferredPayRefusesChangesUntilTheNextPeriod)
{
    const auto first = admin({u("pay-transfer"), u("--cheque-date"), u("2026-12-17")});
    ASSERT_EQ(first.code, 0) << first.err.toStdString();
    const auto before = avantageFiles();
    const QString pay = payDatabaseDump();

    const struct {
        const char *name;
        QStringList arguments;
    } changes[] = {
        {"work line", {u("pay-line"), u("1001"), u("C-2026-01"), u("ABAT"), u("100"), u("17"),
                       u("H")}},
        {"typed amount", {u("pay-set"), u("1001"), u("C-2026-01"), u("VACPAY=10")}},
        {"desired pay", {u("pay-desired"), u("1001"), u("C-2026-01"), u("H"), u("30")}},
    };
    for (const auto &change : changes) {
        SCOPED_TRACE(change.name);
        const auto r = admin(change.arguments);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, QString());
        EXPECT_TRUE(r.err.startsWith(u("Paie déjà transférée dans AVANTAGE : la paie de "
                                       "l'employé 1001 (contrat C-2026-01)")))
            << r.err.toStdString();
    }
    // The sheets of the demo period pay employees whose pay is already booked.
    const auto report = admin({u("report-sheets"), u("A")});
    EXPECT_EQ(report.code, 1);
    EXPECT_EQ(report.out, QString());
    EXPECT_TRUE(report.err.contains(u("ajouterait des lignes à la paie de l'employé 10")))
        << report.err.toStdString();
    EXPECT_TRUE(report.err.contains(u("déjà transférée dans AVANTAGE"))) << report.err.toStdString();
    EXPECT_EQ(payDatabaseDump(), pay);

    const auto again = admin({u("pay-transfer"), u("--cheque-date"), u("2026-12-17")});
    ASSERT_EQ(again.code, 0) << again.err.toStdString();
    for (const char *name : {"PAYABLES", "BANK_RECORDS", "PAYROLL_ENTRIES", "ROWS_TRANSFERRED"})
        EXPECT_EQ(lumbra::test::outputValue(again.out, u(name)), u("0")) << name;
    EXPECT_TRUE(avantageFiles() == before);
    EXPECT_EQ(payDatabaseDump(), pay);
}

TEST_F(TransferCommands, RefusalsAndUsage)
{
    const auto noDate = admin({u("pay-transfer")});
    EXPECT_EQ(noDate.code, 2);
    const auto badCheque = admin({u("pay-transfer"), u("--cheque-date"), u("2026-12-17"),
                                  u("--first-cheque"), u("12x")});
    EXPECT_EQ(badCheque.code, 1);
    EXPECT_TRUE(badCheque.err.contains(u("n'est pas un nombre entier"))) << badCheque.err.toStdString();
    EXPECT_EQ(badCheque.out, QString());
}

}  // namespace
