// The deposit commands of lumbra-admin, run as a clerk's script runs them, on a copy of
// the demo installation: the supplier file of the demo's waiting payments in the order
// given, their final validation, the salary file from AVANTAGE's pay results, and a
// refused file that writes nothing.

#include "deposit_oracle.h"
#include "support/admin_process.h"

#include "accounting/deposit_file.h"
#include "data/avantage/ava_table.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace {

using namespace lumbra::accounting;
using lumbra::avantage::AvaTable;
using Outcome = lumbra::test::AdminOutcome;
using lumbra::test::outputValue;

// Turns the test's UTF-8 literals (arguments, field names, paths) into QString.
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// Runs lumbra-admin on a copy of the demo installation. Between commands it reads the copy's pay
// database through its own SQLite connection.
class DepositCommands : public lumbra::test::DemoCopy {
protected:
    void SetUp() override
    {
        DemoCopy::SetUp();
        // A named connection leaves the default connection alone and can be removed by that name
        // in TearDown.
        db_ = QSqlDatabase::addDatabase(u("QSQLITE"), u("deposit-commands"));
        db_.setDatabaseName(payDatabase_);
        ASSERT_TRUE(db_.open());
        // The data folder is two levels above the pay database file: for /x/data/pay/pay.db, the
        // first absolutePath gives /x/data/pay and the second gives /x/data. The supplier file is
        // expected there.
        lumbraData_ = QFileInfo(QFileInfo(payDatabase_).absolutePath()).absolutePath();
    }
    void TearDown() override
    {
        // The connection is closed and the handle dropped before removeDatabase; otherwise Qt
        // warns that the connection is still in use.
        db_.close();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(u("deposit-commands"));
    }

    /// First value of a statement; the statement is finished, so that the command
    /// run next finds the database free.
    QVariant single(const QString &sql)
    {
        const QStringList values = column(sql);
        return values.isEmpty() ? QVariant() : QVariant(values.first());
    }
    QStringList column(const QString &sql)
    {
        QStringList values;
        // The query lives only in this function and is read to the end, so it is released before
        // the next admin command opens the database.
        QSqlQuery q(db_);
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        while (q.next())
            values << q.value(0).toString();
        return values;
    }

    void expectSound(const char *table)
    {
        // dbf-check on one AVANTAGE table must exit 0 once the commands have written to it.
        const Outcome check = admin({u("dbf-check"), QDir(avantageFolder_).filePath(u(table))});
        EXPECT_EQ(0, check.code) << check.out.toStdString() << check.err.toStdString();
    }

    QSqlDatabase db_;
    QString lumbraData_;
};

TEST_F(DepositCommands, SupplierFileThenFinalValidation)
{
    const std::vector<WaitingPayment> waiting = waitingSupplierPayments(avantageFolder_);
    ASSERT_GE(waiting.size(), 2u) << "the demo has supplier payments waiting for deposit";
    const QString first = waiting[0].bnum;
    const QString second = waiting[1].bnum;

    // The payments are listed second first; the file keeps that order, as detail[0] shows below.
    const Outcome r = admin({u("deposit-file"), u("suppliers"), u("--created"), u("2024-03-14"),
                             u("--funds"), u("2024-03-15"), u("--payments"),
                             second + u(",") + first});
    ASSERT_EQ(0, r.code) << r.err.toStdString();
    const QString file = QDir(lumbraData_).filePath(u("Depot_four.txt"));
    EXPECT_EQ(QDir::toNativeSeparators(file), outputValue(r.out, u("FILE")));
    EXPECT_EQ(u("2"), outputValue(r.out, u("PAYEES")));
    // The printed total is the two amounts added and shown with two decimals.
    EXPECT_EQ(QString::number(waiting[0].amount + waiting[1].amount, 'f', 2),
              outputValue(r.out, u("TOTAL")));
    // The second payment given is the first credit of the file.
    const std::vector<DepositDetailLine> detail = readDepositFile(file);
    ASSERT_EQ(2u, detail.size());
    // A credit record holds at most 30 characters of the payee's name.
    EXPECT_EQ(waiting[1].supplierName.left(30), detail[0].name);
    EXPECT_EQ(amountCents(waiting[1].amount), detail[0].cents);
    // After the file, VkAccesD_liste holds one row for each of the two payments.
    EXPECT_EQ(2, single(u("SELECT count(*) FROM VkAccesD_liste")).toInt());

    // Validation lists the payments in the other order and needs a reference. Afterwards both
    // leave the waiting list, and BANQUE must still pass the check.
    const Outcome v = admin({u("deposit-validate"), u("--payments"), first + u(",") + second,
                             u("--reference"), u("DEP-0001")});
    ASSERT_EQ(0, v.code) << v.err.toStdString();
    EXPECT_EQ(u("2"), outputValue(v.out, u("PAYMENTS")));
    EXPECT_EQ(waiting.size() - 2, waitingSupplierPayments(avantageFolder_).size());
    expectSound("BANQUE.DBF");
}

// Regression: "--payments 003301,003301" paid 003301 twice, and a second validation
// overwrote the first reference. Each refusal is one French line with nothing written.
TEST_F(DepositCommands, RepeatedOrValidatedPaymentsAreRefused)
{
    const std::vector<WaitingPayment> waiting = waitingSupplierPayments(avantageFolder_);
    ASSERT_FALSE(waiting.empty());
    const QString first = waiting[0].bnum;
    const QString file = QDir(lumbraData_).filePath(u("Depot_four.txt"));
    const auto expectRefused = [&](const QStringList &args) {
        SCOPED_TRACE(args.join(u(" ")).toStdString());
        const Outcome r = admin(args);
        EXPECT_EQ(1, r.code) << r.err.toStdString();
        EXPECT_EQ(QString(), r.out);
        // One newline in stderr means the refusal is a single line of message.
        EXPECT_EQ(1, r.err.count(u'\n')) << r.err.toStdString();
    };
    expectRefused({u("deposit-file"), u("suppliers"), u("--created"), u("2024-03-14"),
                   u("--funds"), u("2024-03-15"), u("--payments"), first + u(",") + first});
    // A repeated payment number refuses the file before it is created.
    EXPECT_FALSE(QFileInfo::exists(file));
    expectRefused({u("deposit-validate"), u("--payments"), first + u(",") + first,
                   u("--reference"), u("DEP-0001")});
    EXPECT_EQ(waiting.size(), waitingSupplierPayments(avantageFolder_).size());

    // A first validation of one payment succeeds. A second one, with another reference, must then
    // be refused.
    ASSERT_EQ(0, admin({u("deposit-validate"), u("--payments"), first, u("--reference"),
                        u("DEP-0001")})
                     .code);
    expectRefused({u("deposit-validate"), u("--payments"), first, u("--reference"),
                   u("DEP-0002")});
    auto banque = AvaTable::open(avantageFolder_, u("BANQUE"), true);
    banque->setOrder(u("BNUM"));
    ASSERT_TRUE(banque->findKey({first}));
    // BCHQ still holds the first reference, trimmed of its field padding.
    EXPECT_EQ(u("DEP-0001"), banque->text(u("BCHQ")).trimmed());
}

// The demo's supplier file, every waiting payment, is the independent writer's file.
TEST_F(DepositCommands, DemoSupplierFileMatchesTheOracle)
{
    // Skips when node or the generator package is missing, so the suite still runs without them.
    const lumbra::testing::DepositOracleRunner oracle;
    if (const QString why = oracle.unavailable(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const std::vector<WaitingPayment> waiting = waitingSupplierPayments(avantageFolder_);
    QStringList numbers;
    for (const WaitingPayment &w : waiting)
        numbers << w.bnum;
    const Outcome r = admin({u("deposit-file"), u("suppliers"), u("--created"), u("2026-01-01"),
                             u("--funds"), u("2026-01-02"), u("--payments"), numbers.join(u(","))});
    ASSERT_EQ(0, r.code) << r.err.toStdString();
    const DepositOriginator o = readOriginator(db_);
    // The oracle receives NO_FOLIO as the return account, so the demo's value must have all 12
    // digits.
    EXPECT_EQ(12, o.noFolio.size()) << "the demo gives the account for returns whole";
    // The credit count passed is the number of waiting payments; compare checks it at the trailer
    // of our file.
    lumbra::testing::DepositOracleRunner::compare(
        lumbra::testing::DepositOracleRunner::ours(outputValue(r.out, u("FILE"))),
        oracle.file(o, QDate(2026, 1, 1), QDate(2026, 1, 2), supplierPayees(waiting, numbers)),
        int(waiting.size()), o);
}

TEST_F(DepositCommands, SalaryFileFromThePayResults)
{
    // AVANTAGE's pay results of the period for the employees of the pay paid by deposit.
    const QString end = single(u("SELECT DATE_FIN FROM CONSTANT")).toString();
    {
        auto employ = AvaTable::open(avantageFolder_, u("EMPLOY"), true);
        employ->setOrder(u("EPNUM"));
        auto wage = AvaTable::open(avantageFolder_, u("WAGE"));
        wage->setOrder(u("WEMP"));
        // The demo may already hold them; the missing ones are added.
        int n = 0;
        for (const QString &epnum : column(u("SELECT EPNUM FROM Emp_pay"))) {
            // Employees missing from EMPLOY, or with an empty EFOLIO, are not paid by deposit and
            // are skipped.
            if (!employ->findKey({epnum}) || employ->text(u("EFOLIO")).isEmpty())
                continue;
            // ++n runs before the lookup, so n counts every deposit employee, including those
            // whose wage record already exists. A new record for the k-th one gets 500.15 + 100·k,
            // so 600.15 for the first and 700.15 for the second.
            if (++n; wage->findKey({epnum, end}))
                continue;
            wage->append();
            wage->setValue(u("WEMP"), epnum);
            wage->setValue(u("WFIN"), end);
            wage->setValue(u("WNET"), 500.15 + 100 * n);
            wage->post();
        }
        // Without at least one deposit employee, the test would prove nothing.
        ASSERT_GT(n, 0) << "the demo's pay has employees paid by deposit";
    }
    // Read after the wages are in place, these payees give the count and the cent total the
    // command must print.
    const std::vector<DepositPayee> expected = salaryPayees(db_, avantageFolder_);
    qint64 cents = 0;
    for (const DepositPayee &p : expected)
        cents += p.cents;

    // --out sends the file into the test's temporary folder; the folder is made first.
    const QString file = dir_.filePath(u("sortie/Depot_sal.txt"));
    QDir().mkpath(dir_.filePath(u("sortie")));
    const Outcome r = admin({u("deposit-file"), u("salary"), u("--created"), u("2024-03-14"),
                             u("--funds"), u("2024-03-15"), u("--out"), file});
    ASSERT_EQ(0, r.code) << r.err.toStdString();
    EXPECT_EQ(QDir::toNativeSeparators(file), outputValue(r.out, u("FILE")));
    EXPECT_EQ(QString::number(expected.size()), outputValue(r.out, u("PAYEES")));
    // The total is summed in whole cents, then shown with two decimals: 120030 cents prints as
    // 1200.30.
    EXPECT_EQ(QString::number(double(cents) / 100.0, 'f', 2), outputValue(r.out, u("TOTAL")));
    EXPECT_EQ(expected.size(), readDepositFile(file).size());
    // WAGE was written by this test, so it must still pass the table check.
    expectSound("WAGE.DBF");
}

TEST_F(DepositCommands, RefusedFileWritesNothing)
{
    const std::vector<WaitingPayment> waiting = waitingSupplierPayments(avantageFolder_);
    ASSERT_FALSE(waiting.empty());
    QString supplierNumber;
    {
        auto banque = AvaTable::open(avantageFolder_, u("BANQUE"), true);
        banque->setOrder(u("BNUM"));
        ASSERT_TRUE(banque->findKey({waiting[0].bnum}));
        supplierNumber = banque->text(u("BFRN"));
        auto fourni = AvaTable::open(avantageFolder_, u("FOURNI"));
        fourni->setOrder(u("FNUM"));
        ASSERT_TRUE(fourni->findKey({supplierNumber}));
        fourni->edit();
        // The supplier of the first waiting payment gets this account. The file command must
        // refuse it and name both the supplier and this value.
        fourni->setValue(u("FFOLIO"), u("77-00123"));
        fourni->post();
    }
    // A dump of the pay database taken before and after shows the refusal wrote nothing there.
    const QString before = payDatabaseDump();
    const Outcome r = admin({u("deposit-file"), u("suppliers"), u("--created"), u("2024-03-14"),
                             u("--funds"), u("2024-03-15"), u("--payments"), waiting[0].bnum});
    EXPECT_EQ(1, r.code);
    EXPECT_TRUE(r.err.contains(waiting[0].supplierName)) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(u("77-00123"))) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
    // No supplier file may be left behind, not even an empty or partial one.
    EXPECT_FALSE(QFile::exists(QDir(lumbraData_).filePath(u("Depot_four.txt"))));
    EXPECT_EQ(before, payDatabaseDump());
}

// An output path that is a data file destroyed it.
TEST_F(DepositCommands, DepositFileOntoAFileOfTheInstallationIsRefused)
{
    // The output path is tried on an AVANTAGE data file and on the pay database. Each must be
    // refused with a message naming the path, and the file's bytes and the database dump must stay
    // the same.
    const QString employ = QDir(avantageFolder_).filePath(u("EMPLOY.DBF"));
    QFile f(employ);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    const QString payBefore = payDatabaseDump();
    for (const QString &target : {employ, payDatabase_}) {
        const Outcome r = admin({u("deposit-file"), u("salary"), u("--created"), u("2024-03-14"),
                                 u("--funds"), u("2024-03-15"), u("--out"), target});
        EXPECT_EQ(1, r.code);
        EXPECT_TRUE(r.err.startsWith(u("Le fichier « %1 » fait partie de l'installation")
                                         .arg(QDir::toNativeSeparators(target))))
            << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(before, f.readAll());
    EXPECT_EQ(payBefore, payDatabaseDump());
}

TEST_F(DepositCommands, UsageErrors)
{
    const QStringList dates = {u("--created"), u("2024-03-14"), u("--funds"), u("2024-03-15")};
    const struct {
        const char *what;
        QStringList args;
    } cases[] = {
        {"no kind", {u("deposit-file")}},
        {"suppliers without payments", QStringList{u("deposit-file"), u("suppliers")} + dates},
        {"salary with payments",
         QStringList{u("deposit-file"), u("salary")} + dates + QStringList{u("--payments"), u("1")}},
        {"date typed with slashes",
         {u("deposit-file"), u("salary"), u("--created"), u("2024/03/14"), u("--funds"),
          u("2024-03-15")}},
        {"validation without reference", {u("deposit-validate"), u("--payments"), u("003301")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each usage error exits with 2, apart from the 1 of a refused command.
        EXPECT_EQ(2, admin(c.args).code);
    }
}

}  // namespace
