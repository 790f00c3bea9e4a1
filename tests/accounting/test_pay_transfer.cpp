// The transfer of the period's pay into AVANTAGE on a stand-in company: each kind of
// employee checked field by field in the files, the refusals that write nothing, the
// switch files, a second run that writes nothing, and an independent reader.

#include "accounting/transfer_fixture.h"

#include "app/errors.h"

#include <QProcess>
#include <QStandardPaths>

namespace lumbra::testing {
namespace {

using Transfer = TransferDb;

// Every cheque date these tests compare is in this year/month/day text form, the one AVANTAGE
// fields and CONSTANT.Date_e_chq hold after a transfer with the fixture's input.
const QString kCheque = QStringLiteral("2024/03/14");

// Employee 0001 is the fixture's machine renter: his payable carries the rental, his deductions
// and both taxes, and he is paid by the first cheque.
TEST_F(Transfer, MachinePayableCarriesDeductionsAndBothTaxes)
{
    // The counts kept here are checked at the end of the test against the numbers the run handed
    // out.
    const auto counts = transfer();
    // fileProblems() returning an empty string means no file or index disagreement was found after
    // the run.
    EXPECT_EQ(fileProblems(), std::string());

    // Payables are keyed by the ten-digit supplier number and the period end date.
    auto p = at("PYBBIL", "PFOUR", {u("0000000001"), u(kDateFin)});
    EXPECT_EQ(p->text(u("PCOMPTE")), u("000100"));
    EXPECT_EQ(p->text(u("PFNOM")), u("Tremblay, Jean"));
    EXPECT_EQ(p->text(u("PNOGL")), u("20100"));
    EXPECT_EQ(p->text(u("PDESC")), u("LOCATIOM MACH. EMPL.:0001"));
    // PCALCF stays false: the taxes come in as written lines, not left for AVANTAGE to compute.
    EXPECT_FALSE(p->flag(u("PCALCF")));
    // Line 1 the rental; 2 and 3 the deductions; 4 and 5 the taxes on 1000 − 100
    // (deduction 3 lowers the base): 45 and 1.05 × 900 × 0.095 = 89.775 → 89.78.
    const struct {
        const char *account;
        double amount;
    } lines[] = {{"52200", 1000}, {"21000", -50}, {"21010", -100}, {"11500", 45}, {"11600", 89.78}};
    // PGLn and PMONTn are numbered from 1, so lines[n - 1] pairs each field with its expected
    // account and amount.
    for (int n = 1; n <= 5; ++n) {
        EXPECT_EQ(p->text(u("PGL%1").arg(n)), u(lines[n - 1].account)) << n;
        EXPECT_DOUBLE_EQ(p->number(u("PMONT%1").arg(n)), lines[n - 1].amount) << n;
    }
    // An empty sixth account shows the payable stops at five lines.
    EXPECT_EQ(p->text(u("PGL6")), QString());
    // The total is the sum of the five lines: 1000 − 50 − 100 + 45 + 89.78 = 984.78.
    EXPECT_DOUBLE_EQ(p->number(u("PTOTAL")), 984.78);
    // A zero balance shows the payable is fully settled by the payment written with it.
    EXPECT_DOUBLE_EQ(p->number(u("PSOLDE")), 0);

    // 0001 already exists as a supplier, so the transfer keeps his record and only adds to his
    // running totals.
    auto f = at("FOURNI", "FNUM", {u("0000000001")});
    EXPECT_EQ(f->text(u("FNOM")), u("Tremblay, Jean"));
    EXPECT_EQ(f->text(u("FVIL")), u("Portneuf"));
    EXPECT_DOUBLE_EQ(f->number(u("FACM")), 1100);
    EXPECT_DOUBLE_EQ(f->number(u("FACA")), 1200);
    EXPECT_DOUBLE_EQ(f->number(u("FACD")), 1300);
    EXPECT_TRUE(f->flag(u("FFRA")));

    // The payment key is the payable number with a "-01" suffix, so 000100 gives 000100-01.
    auto pay = at("PYBACM", "PANOPA", {u("000100-01")});
    EXPECT_EQ(pay->text(u("PADATE")), kCheque);
    EXPECT_DOUBLE_EQ(pay->number(u("PAMONT")), 984.78);
    EXPECT_EQ(pay->text(u("PACHEQ")), u("7000"));
    EXPECT_EQ(pay->text(u("PABNQ")), u("10100"));
    // PASEQ links the payment to the bank record checked next, numbered from 500 in this fixture.
    EXPECT_EQ(pay->text(u("PASEQ")), u("000500"));

    auto b = at("BANQUE", "BNUM", {u("000500")});
    EXPECT_EQ(b->text(u("BGLB")), u("10100"));
    EXPECT_EQ(b->text(u("BDAT")), kCheque);
    EXPECT_EQ(b->text(u("BNOM")), u("LOCATION MACH. EMPL.: 0001"));
    // Type 2 is the cheque kind; the deposit test below expects 3 for a payment without cheque.
    EXPECT_EQ(b->text(u("BTYP")), u("2"));
    EXPECT_EQ(b->text(u("BFRN")), u("0000000001"));
    EXPECT_EQ(b->text(u("BCHQ")), u("7000"));
    EXPECT_EQ(b->text(u("BGL1")), u("20100"));
    EXPECT_DOUBLE_EQ(b->number(u("BMNT")), 984.78);
    // The single bank line carries the whole payable total.
    EXPECT_DOUBLE_EQ(b->number(u("BMONT1")), 984.78);

    // The rental on its contract, then each deduction (positive) on its account.
    auto t = table("TRANS");
    QStringList distribution;
    for (bool more = t->first(); more; more = t->next()) {
        // Distribution rows of this payable are found by TNOSEQ, the letter P followed by the
        // payable number.
        if (t->text(u("TNOSEQ")) == u("P000100"))
            distribution << u("%1 %2 %3 %4").arg(t->text(u("TCONUM")), t->text(u("TNOGL")),
                                                t->text(u("TDATE")))
                                .arg(t->number(u("TMNT")));
    }
    // Deductions are written here as positive amounts, unlike the negative PMONT lines of the
    // payable.
    EXPECT_EQ(distribution, QStringList({u("C-1 52200 2024/03/09 1000"), u("C-1 21000 2024/03/09 50"),
                                         u("C-1 21010 2024/03/09 100")}));

    // 0001, 0002, 0003 get payables; 0001 and 0003 take cheques 7000 and 7001.
    EXPECT_EQ(counts.payables, 3);
    // One bank record per payable, deposits included.
    EXPECT_EQ(counts.bankRecords, 3);
    // Six distribution lines: three for 0001, two for 0002 (wage and deduction), one for 0003.
    EXPECT_EQ(counts.distributionLines, 6);
    // Three payables numbered 100, 101 and 102 leave the counter at 103; the bank records 500 to
    // 502 leave it at 503.
    EXPECT_EQ(counts.nextPayable, 103);
    EXPECT_EQ(counts.nextBankRecord, 503);
    // Cheques 7000 and 7001 were given, so the next is 7002, and SOLDE's counter must agree with
    // it.
    EXPECT_EQ(counts.nextCheque, 7002);
    auto solde = table("SOLDE");
    solde->first();
    EXPECT_EQ(solde->integer(u("SNOCHQB1")), 7002);
    // The cheque date is stored once the transfer ends; the re-run test with another date relies
    // on it.
    EXPECT_EQ(single(u("SELECT Date_e_chq FROM CONSTANT")).toString(), kCheque);
}

TEST_F(Transfer, DepositUsesNoChequeAndContractWorkGoesOnTheEmployeesAccount)
{
    // The fixture's order gives 0002 the second payable number, 000101.
    transfer();
    // 0002: paid by deposit; his wages keep his deduction off the payable.
    auto p = at("PYBBIL", "PFOUR", {u("0000000002"), u(kDateFin)});
    EXPECT_EQ(p->text(u("PCOMPTE")), u("000101"));
    EXPECT_DOUBLE_EQ(p->number(u("PMONT1")), 500);
    // With PGL2 empty the deduction is not a payable line, so the total equals the wage alone.
    EXPECT_EQ(p->text(u("PGL2")), QString());
    EXPECT_DOUBLE_EQ(p->number(u("PTOTAL")), 500);
    auto pay = at("PYBACM", "PANOPA", {u("000101-01")});
    // PACHEQ "0" marks a payment with no cheque; the bank record then holds an empty BCHQ.
    EXPECT_EQ(pay->text(u("PACHEQ")), u("0"));
    auto b = at("BANQUE", "BNUM", {pay->text(u("PASEQ"))});
    EXPECT_EQ(b->text(u("BTYP")), u("3"));
    EXPECT_EQ(b->text(u("BCHQ")), QString());
    auto f = at("FOURNI", "FNUM", {u("0000000002")});
    EXPECT_EQ(f->text(u("FNOM")), u("Gagnon, Marie"));
    // 0002 is a new supplier, so each running total starts at his one payable of 500.
    EXPECT_DOUBLE_EQ(f->number(u("FACM")), 500);
    // His deduction is still distributed on the contract.
    EXPECT_EQ(records("TRANS", {u("TNOSEQ"), u("TCONUM"), u("TNOGL")}).count(
                  u("TNOSEQ=P000101 TCONUM=C-1 TNOGL=21000")),
              1);

    // 0003: contract work, no NO_GL_CONT: his wage account; the next cheque.
    auto c = at("PYBBIL", "PFOUR", {u("0000000003"), u(kDateFin)});
    // Without NO_GL_CONT the contract work is booked on the wage account 52000, the same SGLS the
    // payroll entries use.
    EXPECT_EQ(c->text(u("PDESC")), u("TRAVAUX A CONTRAT EMPL.:0003"));
    EXPECT_EQ(c->text(u("PGL1")), u("52000"));
    auto cpay = at("PYBACM", "PANOPA", {c->text(u("PCOMPTE")) + u("-01")});
    // 0003 takes 7001 because 0002, paid by deposit, used no cheque in between.
    EXPECT_EQ(cpay->text(u("PACHEQ")), u("7001"));
    auto cb = at("BANQUE", "BNUM", {cpay->text(u("PASEQ"))});
    EXPECT_EQ(cb->text(u("BNOM")), u("CONTRAT EMPL. :0003"));
    EXPECT_EQ(cb->text(u("BCHQ")), u("7001"));
}

// Lumbra.ini is one of the switch files; its presence alone changes the run.
TEST_F(Transfer, WithLumbraIniContractWorkGetsNoPayable)
{
    switchFile("Lumbra.ini");
    const auto counts = transfer();
    // Only 0001 and 0002 get payables, so only one cheque is given and the counter stops at 7001.
    EXPECT_EQ(counts.payables, 2);
    auto t = table("PYBBIL");
    EXPECT_FALSE(t->findKey({u("0000000003"), u(kDateFin)}));
    EXPECT_EQ(counts.nextCheque, 7001);
    // No supplier is created for 0003 either.
    EXPECT_EQ(records("FOURNI", {u("FNUM")}).count(u("FNUM=0000000003")), 0);
}

TEST_F(Transfer, WagesBecomePayrollEntriesWithTheirLines)
{
    // Employee 0004 has only wages: they become SAISIE payroll entries, with deduction lines in
    // SAIDED and revenue lines in SAIREV.
    const auto counts = transfer();
    EXPECT_EQ(fileProblems(), std::string());
    // 0004 gets no supplier, payable or bank record.
    EXPECT_EQ(records("FOURNI", {u("FNUM")}).count(u("FNUM=0000000004")), 0);
    // Wage-only employees touch no supplier, payable or bank file.
    EXPECT_EQ(records("BANQUE", {u("BFRN")}).count(u("BFRN=0000000004")), 0);

    const QStringList fields = {u("SEMP"), u("SCONT"), u("SFIN"), u("SDATE"), u("STAUX"),
                                u("SCOTVAC"), u("SCSST"), u("SREG"), u("SHRECHOM"), u("SGLS"),
                                u("SGLB"), u("SPRO"), u("SSHO"), u("STYPETR"), u("SPERI")};
    // records() returns one "FIELD=value" string per row, which filter() below picks by employee.
    const QStringList entries = records("SAISIE", fields);
    // Row 4: ABAT (200 + 100) with the activity's CSST rate and the hours, then PLAN
    // (postponed and machine lines left out) at the employee's rate. Row 5: the
    // hours went on row 4 already.
    const QString common = u("SFIN=2024/03/09 SDATE=2024/03/09 STAUX=%1 SCOTVAC=%1 SCSST=%2 "
                             "SREG=%3 SHRECHOM=%3 SGLS=52000 SGLB=52210 SPRO=QC SSHO=01 STYPETR=02 "
                             "SPERI=1");
    // Three entries for 0004: two on contract C-1 at different CSST rates, one on C-2; only the
    // first carries the 40 hours.
    EXPECT_EQ(entries.filter(u("SEMP=0004")),
              QStringList({u("SEMP=0004 SCONT=C-1 ") + common.arg(u("300"), u("3.5"), u("40")),
                           u("SEMP=0004 SCONT=C-1 ") + common.arg(u("50"), u("5.25"), u("0")),
                           u("SEMP=0004 SCONT=C-2 ") + common.arg(u("60"), u("3.5"), u("0"))}));
    // 0005: the advance alone carries the hours and the lines.
    EXPECT_EQ(entries.filter(u("SEMP=0005")),
              QStringList({u("SEMP=0005 SCONT=C-1 ") + common.arg(u("150"), u("5.25"), u("20"))}));

    // The lines of row 4 hang on its first entry.
    auto s = table("SAISIE");
    // The SFIN order is keyed by employee, period end, date and contract.
    s->setOrder(u("SFIN"));
    ASSERT_TRUE(s->findKey({u("0004"), u(kDateFin), u(kDateFin), u("C-1")}));
    // SADDID is the ten-character code that ties the deduction and revenue lines to their entry.
    const QString code = s->text(u("SADDID"));
    EXPECT_EQ(code.size(), 10);
    // The deduction line is keyed by the entry's code and the deduction number 02.
    auto d = at("SAIDED", "SAIDED", {code, u("02")});
    EXPECT_EQ(d->text(u("SDPOST")), u("21000"));
    EXPECT_DOUBLE_EQ(d->number(u("SDEDE")), 12.5);
    EXPECT_DOUBLE_EQ(d->number(u("SDEDR")), 4.5);
    EXPECT_DOUBLE_EQ(d->number(u("SPRCR")), 0.02);
    EXPECT_DOUBLE_EQ(d->number(u("SHRER")), 3);
    // Revenue 1 on its account, 4 (vacation) on the wage account, 5 (no account) too.
    QStringList revenues;
    // Each row string starts with "SADDID=" (7 characters), the 10-character code and a space, so
    // mid(18) keeps the remaining fields.
    for (const QString &r : records("SAIREV", {u("SADDID"), u("SCODREV"), u("SREV"), u("SRPOST")}))
        if (r.startsWith(u("SADDID=") + code))
            revenues << r.mid(18);
    EXPECT_EQ(revenues, QStringList({u("SCODREV=01 SREV=30 SRPOST=59331"),
                                     u("SCODREV=04 SREV=14 SRPOST=52000"),
                                     u("SCODREV=05 SREV=8 SRPOST=52000")}));

    // Five entries: three for 0004, one for 0005 and one for 0002, whose wages also become an
    // entry.
    EXPECT_EQ(counts.payrollEntries, 5);
    EXPECT_EQ(counts.deductionLines, 3);
    EXPECT_EQ(counts.revenueLines, 3);
    // All six SDERP rows of the period are marked transferred, as the SQL count confirms.
    EXPECT_EQ(counts.rowsTransferred, 6);
    EXPECT_EQ(count(u("SDERP"), u("TRANS_PAIE"), true), 6);
}

TEST_F(Transfer, VacationSwitchFilesFillTheVacationFields)
{
    // Both vacation switch files are present for this run.
    switchFile("Lumbra_vac.ini");
    switchFile("Lumbra_vac_cour.ini");
    {
        // The vacation revenue (4) is not among 0004's revenues.
        auto t = avantage::AvaTable::open(folder_, u("EMPLOY"));
        // The block ends the EMPLOY table's lifetime before the transfer opens the files.
        t->setOrder(u("EPNUM"));
        ASSERT_TRUE(t->findKey({u("0004")}));
        t->edit();
        t->setValue(u("EFLAGREV"), u("NNNNNNNNNNNNNNNNNNNN"));
        t->post();
    }
    // The expected amounts below follow from the switch files and the cleared flag, as each
    // trailing comment gives.
    transfer();
    auto s = at("SAISIE", "SFIN", {u("0004"), u(kDateFin), u(kDateFin), u("C-1")});
    EXPECT_DOUBLE_EQ(s->number(u("SCOURU")), 14);   // VACACC, REMARQUE2 not "OUI"
    EXPECT_DOUBLE_EQ(s->number(u("SVACAN")), 14);   // vacation revenue not flagged for him
    EXPECT_DOUBLE_EQ(s->number(u("SVACANP")), 0);   // no VACPAY
    auto r = at("SAIREV", "SAIREV", {s->text(u("SADDID")), u("04")});
    EXPECT_DOUBLE_EQ(r->number(u("SREV")), 0);       // current vacation goes by SCOURU
}

// A second run over pay already marked transferred must find nothing to do.
TEST_F(Transfer, SecondRunWritesNothing)
{
    transfer();
    const auto before = files();
    const QString pay = payState();
    const auto again = transfer();
    // The sum of every write count must be zero.
    EXPECT_EQ(again.payables + again.payments + again.bankRecords + again.distributionLines
                  + again.payrollEntries + again.deductionLines + again.revenueLines
                  + again.rowsTransferred,
              0);
    // The cheque counter is reported unchanged at 7002, not advanced.
    EXPECT_EQ(again.nextCheque, 7002);
    // The files are compared byte for byte, so even a rewritten header would show.
    EXPECT_TRUE(files() == before);
    EXPECT_EQ(payState(), pay);
}

// Every refusal comes before the first write: the files and the pay stay as they were.
struct RefusalCase {
    // The test name shown by gtest, through PrintTo and the instantiation's name generator.
    const char *name;
    // Changes the fixture or the input so that the transfer must refuse.
    void (*prepare)(TransferDb &, accounting::PayTransferInput &);
    // A fragment the refusal message must contain.
    const char *message;
};

void PrintTo(const RefusalCase &c, std::ostream *os)
{
    *os << c.name;
}

class Refusal : public TransferDb, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusal, WritesNothing)
{
    // Each case starts from the fixture's default input and changes only what it needs.
    accounting::PayTransferInput in = input();
    GetParam().prepare(*this, in);
    const auto before = files();
    const QString pay = payState();
    try {
        // transferPay is called directly with the fixture's writer, so any UserError reaches the
        // catch below.
        transferPay(writer(), in);
        ADD_FAILURE() << "not refused";
    } catch (const UserError &e) {
        EXPECT_TRUE(e.message().contains(u(GetParam().message))) << e.message().toStdString();
    }
    EXPECT_TRUE(files() == before);
    EXPECT_EQ(payState(), pay);
}

// Each case breaks one precondition; all of them must be refused before any file is opened for
// writing.
const RefusalCase kRefusals[] = {
    {"EmptyChequeDate", [](TransferDb &, auto &in) { in.chequeDate = QDate(); },
     "Vous devez entrer une date d'émission des chèques"},
    {"ChequeNumberNotWhole", [](TransferDb &, auto &in) { in.firstCheque = u("70a0"); },
     "« 70a0 » n'est pas un nombre entier"},
    {"ChequeNumberTooLongForPACHEQ",
     [](TransferDb &, auto &in) { in.firstCheque = u("123456789"); }, "PACHEQ"},
    {"EmployeeMissingFromEMPLOY",
     [](TransferDb &db, auto &) { db.payRow(7, "0009", "C-1", {{"AVANCE_H", 10.0}}); },
     "L'employé 0009"},
    // Line 1, nine deductions and two taxes.
    {"TwelveAmountLines",
     [](TransferDb &db, auto &) {
         // 0001 already has two deductions; these seven make nine, so with the rental and two
         // taxes his payable needs twelve lines.
         db.payRow(7, "0001", "C-3", {{"AUTD4", 1.0}, {"AUTD5", 1.0}, {"AUTD6", 1.0},
                                      {"AUTD7", 1.0}, {"AUTD8", 1.0}, {"AUTD9", 1.0},
                                      {"AUTD10", 1.0}});
     },
     "12 lignes"},
    {"ContractLongerThanSCONT",
     [](TransferDb &db, auto &) {
         // The contract is lengthened in both SDERP and Tra_real, so the two tables still agree
         // and only the SCONT length triggers the refusal.
         db.exec(u("UPDATE SDERP SET CONTRAT = ? WHERE ID = 5"), {u("C-2-TROP-LONG")});
         db.exec(u("UPDATE Tra_real SET CONTRAT = ? WHERE ID = 7"), {u("C-2-TROP-LONG")});
     },
     "SCONT"},
};

// The name generator gives each instance its case name instead of an index.
INSTANTIATE_TEST_SUITE_P(BeforeTheFirstWrite, Refusal, ::testing::ValuesIn(kRefusals),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Transfer, ReRunWithAnotherChequeDateIsRefused)
{
    // The first run stores 2024/03/14 as the cheque date of the period.
    transfer();
    const auto before = files();
    accounting::PayTransferInput in = input();
    // A different date for the same period is refused, and the message names the date already
    // used.
    in.chequeDate = QDate(2024, 3, 15);
    try {
        transfer(in);
        ADD_FAILURE() << "not refused";
    } catch (const UserError &e) {
        // kCheque is the date stored by the first run.
        EXPECT_TRUE(e.message().contains(kCheque)) << e.message().toStdString();
    }
    EXPECT_TRUE(files() == before);
}

// A cheque number typed again after a run gave it would print the same cheque twice.
TEST_F(Transfer, ChequeNumberAlreadyGivenIsRefused)
{
    // The first run gives cheques 7000 and 7001.
    transfer();
    // A new machine row gives 0005 a payable, so the run needs one cheque.
    payRow(7, "0005", "C-2", {{"GBRUTMAC", 10.0}});  // 0005 now needs a cheque
    accounting::PayTransferInput in = input();
    in.firstCheque = u("7000");
    const auto before = files();
    try {
        transfer(in);
        ADD_FAILURE() << "not refused";
    } catch (const UserError &e) {
        // The check only requires 7001 to appear in the message.
        EXPECT_TRUE(e.message().contains(u("7001"))) << e.message().toStdString();
    }
    EXPECT_TRUE(files() == before);
    // With the default input the run picks the counter's next cheque, 7002, for the new payable
    // 000103.
    const auto counts = transfer();
    EXPECT_EQ(counts.payables, 1);
    EXPECT_EQ(at("PYBACM", "PANOPA", {u("000103-01")})->text(u("PACHEQ")), u("7002"));
}

// Bug: a first cheque number issued in an earlier period was accepted; the bank records
// then held the same cheque twice and the counter went back.
TEST_F(Transfer, ChequeNumberIssuedInAnEarlierPeriodIsRefused)
{
    // The first run stores the cheques and the date of the period ending 2024/03/09.
    transfer();  // cheques 7000 and 7001
    // The next period's pay, as a period start and new pay leave it.
    exec(u("UPDATE SDERP SET DATE_FIN = ?"), {u("2024/03/16")});
    exec(u("UPDATE Tra_real SET DATE_FIN = ?"), {u("2024/03/16")});
    exec(u("UPDATE CONSTANT SET DATE_FIN = ?"), {u("2024/03/16")});
    // Clearing TRANS_PAIE makes every row transferable again under the new period end.
    exec(u("UPDATE SDERP SET TRANS_PAIE = 0"));
    accounting::PayTransferInput in = input();
    in.chequeDate = QDate(2024, 3, 21);
    const auto before = files();
    // 7001 was issued, and a run from 6999 would reach 7000; both must be refused.
    for (const char *first : {"7001", "6999"}) {
        SCOPED_TRACE(first);
        in.firstCheque = u(first);
        try {
            transfer(in);
            ADD_FAILURE() << "not refused";
        } catch (const UserError &e) {
            EXPECT_TRUE(e.message().startsWith(u("Le chèque 7000 a déjà été émis"))
                        || e.message().startsWith(u("Le chèque 7001 a déjà été émis")))
                << e.message().toStdString();
        }
        // Neither refusal may leave a trace in the files.
        EXPECT_TRUE(files() == before);
    }
    // 7002 is past every cheque already issued, so this run is accepted.
    in.firstCheque = u("7002");
    EXPECT_GT(transfer(in).payables, 0);
}

TEST_F(Transfer, LongNamesAreCutToTheirFields)
{
    // Only 0002's pay is kept, so only his supplier and payable are written.
    data::execBound(db_, u("DELETE FROM SDERP WHERE EPNUM <> ?"), {u("0002")});
    {
        auto t = avantage::AvaTable::open(folder_, u("EMPLOY"));
        t->setOrder(u("EPNUM"));
        ASSERT_TRUE(t->findKey({u("0002")}));
        t->edit();
        t->setValue(u("EPNOM"), u("Gagnon-Beauchemin-Laroche"));
        t->setValue(u("EPNOM2"), u("Marie-Josée-Émilienne"));
        t->post();
    }
    transfer();
    // The joined name is cut at 40 characters: 25 for the last name, 2 for the comma and space, 13
    // of the first name.
    const QString name = u("Gagnon-Beauchemin-Laroche, Marie-Josée-É");
    EXPECT_EQ(at("FOURNI", "FNUM", {u("0000000002")})->text(u("FNOM")), name);
    // The same cut applies to the payable's supplier name.
    EXPECT_EQ(at("PYBBIL", "PFOUR", {u("0000000002"), u(kDateFin)})->text(u("PFNOM")), name);
}

// An independent reader (Debian's python3-dbfread) sees the payable as written.
TEST_F(Transfer, DbfreadReadsThePayable)
{
    QString python;
    // The bare name is tried first, then the full path, each probe checking that the dbfread
    // module imports.
    for (const char *candidate : {"python3", "/usr/bin/python3"}) {
        QProcess probe;
        probe.setStandardErrorFile(QProcess::nullDevice());
        probe.start(u(candidate), {u("-c"), u("import dbfread")});
        if (probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit
            && probe.exitCode() == 0) {
            python = u(candidate);
            break;
        }
    }
    // Without the interpreter or the module the test is skipped, not failed.
    if (python.isEmpty())
        GTEST_SKIP() << "python3 with the dbfread module (python3-dbfread) not found";
    transfer();
    // The file name is matched without regard to case, since the folder may hold it in either
    // form.
    const QString file = avantage::findFileNoCase(folder_, u("PYBBIL.DBF"));
    QProcess p;
    // The script reads the file as cp1252 and prints 0001's number, description, fifth account,
    // fifth amount and total.
    p.start(python, {u("-c"),
                     u("import sys, dbfread\n"
                       "for r in dbfread.DBF(sys.argv[1], encoding='cp1252'):\n"
                       "    if r['PFOUR'] == '0000000001':\n"
                       "        print(r['PCOMPTE'], r['PDESC'], r['PGL5'], '%.2f' % r['PMONT5'],"
                       " '%.2f' % r['PTOTAL'])\n"),
                     file});
    ASSERT_TRUE(p.waitForFinished(30000));
    // These are the values the first test checks through the fixture's own reader.
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
              u("000100 LOCATIOM MACH. EMPL.:0001 11600 89.78 984.78"));
}

}  // namespace
}  // namespace lumbra::testing

namespace lumbra::testing {
namespace {

// Bug: pay written while the transfer ran was marked transferred and never booked. A
// row that changed after the transfer read it is refused, not marked.
TEST_F(Transfer, PayChangedDuringTheTransferIsNotMarkedTransferred)
{
    // The hook runs at every stage; only the "checked" stage, after the pay was read and checked,
    // changes anything.
    try {
        transfer(input(), [&](std::string_view stage) {
            if (stage != "checked")
                return;
            // The change goes through the writer's own connection, as another writer of the pay
            // would.
            QSqlQuery q(writer().database());
            // The 71.71 increase on the first SDERP row makes that row differ from what the
            // transfer read.
            ASSERT_TRUE(q.exec(u("UPDATE SDERP SET GBRUTMAC = GBRUTMAC + 71.71 "
                                 "WHERE rowid = (SELECT MIN(rowid) FROM SDERP)")));
        });
        ADD_FAILURE() << "not refused";
    } catch (const UserError &e) {
        EXPECT_TRUE(e.message().contains(u("a changé pendant le transfert")))
            << e.message().toStdString();
    }
    // After the refusal no SDERP row may carry TRANS_PAIE, so the changed pay can be transferred
    // later.
    QSqlQuery marked(writer().database());
    ASSERT_TRUE(marked.exec(u("SELECT COUNT(*) FROM SDERP WHERE TRANS_PAIE")));
    ASSERT_TRUE(marked.next());
    // Zero marked rows means the whole marking was abandoned, not just the changed row.
    EXPECT_EQ(marked.value(0).toInt(), 0);
}

}  // namespace
}  // namespace lumbra::testing
