// The payable, receivable, repayment and synchronisation commands of lumbra-admin, run
// as a clerk's script runs them on a copy of the demo, with the AVANTAGE files checked
// by dbf-check afterwards.

#include "support/admin_process.h"

#include "data/avantage/ava_table.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>

#include <gtest/gtest.h>

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

class PayableCommands : public lumbra::test::DemoCopy {
protected:
    /// dbf-check of each table; every one must be sound.
    void expectSound(std::initializer_list<const char *> tables)
    {
        for (const char *t : tables) {
            const auto check =
                admin({u("dbf-check"), QDir(avantageFolder_).filePath(u(t) + u(".DBF"))});
            EXPECT_EQ(check.code, 0) << t << check.out.toStdString() << check.err.toStdString();
        }
    }
    std::unique_ptr<lumbra::avantage::AvaTable> find(const char *table, const char *order,
                                                     const QString &key)
    {
        auto t = lumbra::avantage::AvaTable::open(avantageFolder_, u(table), true);
        t->setOrder(u(order));
        EXPECT_TRUE(t->findKey({key})) << table << ' ' << key.toStdString();
        return t;
    }
    /// Every file of the AVANTAGE folder with a digest of its bytes (counters included).
    QMap<QString, QByteArray> avantageFiles() const
    {
        QMap<QString, QByteArray> files;
        QDirIterator it(avantageFolder_, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            files.insert(f.fileName(),
                         QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1));
        }
        return files;
    }
    /// The demo's first open receivable of employee 1001 and its balance.
    std::pair<QString, double> firstOpenReceivable()
    {
        auto t = lumbra::avantage::AvaTable::open(avantageFolder_, u("RCVBIL"), true);
        t->setOrder(u("RCLI"));
        t->setRange({u("0000001001"), u("1991")}, {u("0000001001"), u("2050")});
        t->setFilter(u("RSOLDE <> 0"));
        if (!t->first())
            return {};
        return {t->text(u("RCOMPTE")), t->number(u("RSOLDE"))};
    }
};

TEST_F(PayableCommands, PayableAndReceivablePrintTheirNumber)
{
    const auto payable = admin({u("create-payable"), u("--supplier"), u("0000001001"),
                                u("--date"), u("2026-03-10"), u("--amount"), u("100"),
                                u("--payable-account"), u("20100"), u("--expense-account"),
                                u("51200"), u("--contract"), u("C-2026-01=100"),
                                u("--deduction"), u("2=10"), u("--taxable"), u("2"),
                                u("--pay-now"), u("--description"), u("Transport")});
    ASSERT_EQ(payable.code, 0) << payable.err.toStdString();
    const QString pcompte = lumbra::test::outputValue(payable.out, u("PCOMPTE"));
    EXPECT_EQ(pcompte, u("001201"));  // the demo's SNEXTP
    auto p = find("PYBBIL", "PCOMPT", pcompte);
    // 100 + 5 + 9.98 on the amount, -10 and its taxes -0.50 and -1.00.
    EXPECT_NEAR(p->number(u("PTOTAL")), 103.48, 1e-9);
    EXPECT_EQ(find("PYBACM", "PANOPA", pcompte)->text(u("PACHEQ")), u("10521"));

    const auto receivable = admin({u("create-receivable"), u("--client"), u("000301"),
                                   u("--date"), u("2026-03-10"), u("--amount"), u("200"),
                                   u("--receivable-account"), u("11000"),
                                   u("--revenue-account"), u("40100"), u("--description"),
                                   u("Surpaie")});
    ASSERT_EQ(receivable.code, 0) << receivable.err.toStdString();
    const QString rcompte = lumbra::test::outputValue(receivable.out, u("RCOMPTE"));
    EXPECT_EQ(find("RCVBIL", "RCOMPT", rcompte)->number(u("RTOTAL")), 200);

    // A supplier not on file: nothing written, nothing printed.
    const auto nobody = admin({u("create-payable"), u("--supplier"), u("0000009999"),
                               u("--date"), u("2026-03-10"), u("--amount"), u("5")});
    EXPECT_EQ(nobody.code, 0);
    EXPECT_EQ(nobody.out, QString());
    // Six contracts: refused with a French message.
    QStringList six = {u("create-receivable"), u("--client"), u("000301"), u("--date"),
                       u("2026-03-10"), u("--amount"), u("5")};
    for (int i = 1; i <= 6; ++i)
        six << u("--contract") << u("C-%1=1").arg(i);
    const auto refused = admin(six);
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.err.contains(u("cinq contrats"))) << refused.err.toStdString();
    EXPECT_EQ(admin({u("create-payable"), u("--amount")}).code, 2);
    expectSound({"PYBBIL", "PYBACM", "BANQUE", "RCVBIL", "TRANS", "SOLDE"});
}

TEST_F(PayableCommands, ReimburseADemoReceivable)
{
    const auto [rcompte, balance] = firstOpenReceivable();
    ASSERT_FALSE(rcompte.isEmpty());
    const auto above = admin({u("reimburse"), u("--employee"), u("1001"), u("--receivable"),
                              rcompte, u("--deduction"), u("3"), u("--amount"),
                              QString::number(balance + 1)});
    EXPECT_EQ(above.code, 1);
    EXPECT_EQ(above.out, QString());
    const auto paid = admin({u("reimburse"), u("--employee"), u("1001"), u("--receivable"),
                             rcompte, u("--deduction"), u("3"), u("--amount"), u("20")});
    ASSERT_EQ(paid.code, 0) << paid.err.toStdString();
    EXPECT_EQ(lumbra::test::outputValue(paid.out, u("RANOPAI")), rcompte + u("-01"));
    EXPECT_EQ(lumbra::test::outputValue(paid.out, u("MONTANT")), u("20"));
    EXPECT_NEAR(find("RCVBIL", "RCOMPT", rcompte)->number(u("RSOLDE")), balance - 20, 1e-9);
    // Regression: RARET is a logical field; the demo's RCVACM took no receipt before.
    EXPECT_FALSE(find("RCVACM", "RANOPA", rcompte + u("-01"))->flag(u("RARET")));
    // Someone else's receivable cannot be repaid from this employee's pay.
    EXPECT_EQ(admin({u("reimburse"), u("--employee"), u("1002"), u("--receivable"), rcompte,
                     u("--deduction"), u("3"), u("--amount"), u("1")})
                  .code,
              1);
    expectSound({"RCVACM", "BANQUE", "RCVBIL", "SOLDE"});
}

// Each bad amount is one French line, exit 1, and no AVANTAGE file changes: no payable,
// no distribution, no counter advanced.
TEST_F(PayableCommands, BadAmountsAreRefusedBeforeAnythingIsWritten)
{
    const auto [rcompte, balance] = firstOpenReceivable();
    ASSERT_FALSE(rcompte.isEmpty());
    const QStringList payable = {u("create-payable"), u("--supplier"), u("0000001001"),
                                 u("--date"), u("2026-03-10"), u("--expense-account"),
                                 u("51200")};
    const QStringList repay = {u("reimburse"), u("--employee"), u("1001"), u("--receivable"),
                               rcompte, u("--deduction"), u("3"), u("--amount")};
    const struct {
        const char *name;
        QStringList args;
    } cases[] = {
        // Regression: payable 001201 was written, its distribution not, the counter
        // advanced, and a retry wrote a second one.
        {"contract nan", payable + QStringList{u("--amount"), u("100"), u("--contract"),
                                                u("C-2026-01=nan")}},
        {"amount inf", payable + QStringList{u("--amount"), u("inf")}},
        {"negative deduction", payable + QStringList{u("--amount"), u("100"), u("--deduction"),
                                                      u("1=-5")}},
        {"distribution over the amount",
         payable + QStringList{u("--amount"), u("100"), u("--contract"), u("C-2026-01=5000")}},
        {"receivable amount nan", {u("create-receivable"), u("--client"), u("000301"),
                                   u("--date"), u("2026-03-10"), u("--amount"), u("-nan")}},
        // Regression: a -50 payment was written and the receivable's balance went up.
        {"negative repayment", repay + QStringList{u("-50")}},
        {"repayment inf", repay + QStringList{u("inf")}},
    };
    const QMap<QString, QByteArray> before = avantageFiles();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = admin(c.args);
        EXPECT_EQ(r.code, 1) << r.err.toStdString();
        EXPECT_EQ(r.out, QString());
        EXPECT_EQ(r.err.count(u'\n'), 1) << r.err.toStdString();
    }
    // 0.001 rounds to 0.00: nothing to repay, nothing written, as the help says.
    const auto tiny = admin(repay + QStringList{u("0.001")});
    EXPECT_EQ(tiny.code, 0) << tiny.err.toStdString();
    EXPECT_EQ(tiny.out, QString());
    EXPECT_EQ(avantageFiles(), before);
}

TEST_F(PayableCommands, SynchronisationsAskForYes)
{
    EXPECT_EQ(admin({u("sync-avantage"), u("owners-suppliers")}).code, 2);
    const auto suppliers = admin({u("sync-avantage"), u("owners-suppliers"), u("--yes")});
    ASSERT_EQ(suppliers.code, 0) << suppliers.err.toStdString();
    EXPECT_GT(lumbra::test::outputValue(suppliers.out, u("CREES")).toInt(), 0);
    const auto shares = admin({u("sync-avantage"), u("owner-shares"), u("--yes")});
    ASSERT_EQ(shares.code, 0) << shares.err.toStdString();
    EXPECT_GT(lumbra::test::outputValue(shares.out, u("MIS_A_JOUR")).toInt(), 0);
    for (const char *what : {"owners-clients", "employees-clients", "employees-suppliers"}) {
        const auto r = admin({u("sync-avantage"), u(what), u("--yes")});
        EXPECT_EQ(r.code, 0) << what << r.err.toStdString();
    }
    // The demo made its employees clients already: the second run creates nothing.
    EXPECT_EQ(lumbra::test::outputValue(
                  admin({u("sync-avantage"), u("employees-clients"), u("--yes")}).out, u("CREES")),
              u("0"));
    expectSound({"FOURNI", "CLIENT"});
}

}  // namespace
