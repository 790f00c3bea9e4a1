// Payables and receivables written into a stand-in AVANTAGE company, checked field by
// field, with the company's files verified after each scenario.

#include "accounting/payables.h"
#include "app/errors.h"

#include "stand_in_company.h"

#include <gtest/gtest.h>

#include <limits>

#include <utility>
#include <vector>

using namespace lumbra::testing;
using lumbra::accounting::DocumentInput;

namespace {

using Lines = std::vector<std::pair<QString, double>>;
using avantage_t = lumbra::avantage::AvaTable;

// Fixture for the accounting calls: on top of the base company it files two suppliers and two
// clients and fills the ledger settings that every CreateCAP, CreateCAR and repayReceivable call
// below receives, while lines and distribution read back what those calls wrote.
class Payables : public StandInCompany {
protected:
    void SetUp() override
    {
        // The base setup runs first, so the rows added below go into the company it prepares.
        StandInCompany::SetUp();
        // A supplier with both tax numbers, one with none.
        add(u("FOURNI"), {{u("FNUM"), u("0000001001")}, {u("FNOM"), u("Tremblay, Jean")},
                          {u("FNUMTPS"), u("876543210RT0001")},
                          {u("FNUMTVQ"), u("8765432100TQ0001")}});
        // This supplier has no tax numbers, so its payables carry no tax lines on the amount; only
        // a taxable deduction brings tax lines, as the negative-base case expects.
        add(u("FOURNI"), {{u("FNUM"), u("0000001002")}, {u("FNOM"), u("Gagnon, Marc")}});
        // With both tax numbers this client's receivables get tax collected on the amount: 200
        // gives 10 on 21500 and 19.95 on 21600 in the receivable test.
        add(u("CLIENT"), {{u("CNUM"), u("000301")}, {u("CNOM"), u("Scierie Saint-Michel")},
                          {u("CTXF"), u("123456789RT0001")}, {u("CTXP"), u("1234567890TQ0001")}});
        add(u("CLIENT"), {{u("CNUM"), u("0000001001")}, {u("CNOM"), u("Tremblay, Jean")}});
        // Slot i gets "2200" followed by i + 1, so in payables deduction 2 lands on 22002 and
        // deduction 5 on 22005; the receivable test expects deduction 5 on 33304 instead.
        for (int i = 0; i < 5; ++i)
            ledger_.deductionAccounts[i] = u("2200%1").arg(i + 1);
        // This account shows up as PABNQ and BGLB when a payable is paid at once.
        ledger_.bankAccount = u("10100");
        // Repayments are dated on this period end, not on the document date: RADATE and BDAT read
        // 2026/03/14.
        ledger_.periodEnd = u("2026/03/14");
    }

    // Default document of 100 spread 60 and 40 over contracts C-1 and C-2; tests change single
    // fields of it. The contract amounts need not add up to the amount (a receivable of 200 still
    // distributes 60 and 40), but 5000 on a single contract is refused.
    DocumentInput input(const char *party, double amount) const
    {
        DocumentInput in;
        in.party = u(party);
        in.date = QDate(2026, 3, 10);
        in.contracts = {u("C-1"), u("C-2")};
        // Five slots, one per possible contract; a sixth contract is refused.
        in.contractAmounts = {60, 40, 0, 0, 0};
        in.amount = amount;
        in.counterpartAccount = u("20200");
        in.distributionAccount = u("51000");
        in.reference = u("FACTURE 1234");
        in.description = u("Transport");
        return in;
    }

    /// The amount lines of a payable or receivable, up to the first empty account.
    Lines lines(avantage_t &t, const char *prefix, const char *amounts)
    {
        Lines out;
        // Reads pairs such as PGL1 with PMONT1, then PGL2 with PMONT2, and stops at the first
        // empty account or after the tenth pair.
        for (int n = 1; n <= 10 && !t.text(u(prefix) + QString::number(n)).isEmpty(); ++n)
            out.push_back({t.text(u(prefix) + QString::number(n)),
                           t.number(u(amounts) + QString::number(n))});
        return out;
    }

    /// TRANS rows of a document: contract, account, amount.
    std::vector<std::tuple<QString, QString, double>> distribution(const QString &seq)
    {
        // Scans every TRANS row and keeps those whose TNOSEQ matches, in file order; the sequence
        // is the document number behind a P or an R, as in P000123 and R000045, and each kept row
        // must carry the document date.
        auto t = lumbra::avantage::AvaTable::open(folder_, u("TRANS"), true);
        std::vector<std::tuple<QString, QString, double>> out;
        for (bool more = t->first(); more; more = t->next()) {
            if (t->text(u("TNOSEQ")) == seq) {
                EXPECT_EQ(t->text(u("TDATE")), u("2026/03/10"));
                out.emplace_back(t->text(u("TCONUM")), t->text(u("TNOGL")), t->number(u("TMNT")));
            }
        }
        return out;
    }

    // Handed unchanged to every accounting call in these tests.
    lumbra::accounting::LedgerSettings ledger_;
};

// One payable scenario; an empty expected list means CreateCAP must return an empty number and
// leave SNEXTP where it was.
struct CapCase {
    const char *name;
    const char *supplier;
    double amount;
    int deduction;  // 1 to 5, 0 for none
    double deductionAmount;
    bool taxable;
    Lines expected;  // empty: nothing written
};

TEST_F(Payables, PayableAmountLinesFromTheSupplierTheDeductionsAndTheirTaxBase)
{
    // Amount 0 is still written with deduction 4 but not with deduction 1, so both cases are
    // listed.
    const CapCase cases[] = {
        // 100.00 × 0.05 = 5.00; (0.05 + 1) × 100 × 0.095 = 9.975, kept as 9.98 by the
        // field's two decimals (half away from zero).
        {"both taxes", "0000001001", 100, 0, 0, false,
         {{u("51000"), 100}, {u("11500"), 5.00}, {u("11600"), 9.98}}},
        // A taxable deduction of 10 gives a base of -10: tax collected, not paid, and
        // the first five characters of STXPROGL1 (-0.9975 kept as -1.00).
        {"negative base", "0000001002", 100, 1, 10, true,
         {{u("51000"), 100}, {u("22001"), -10}, {u("21500"), -0.50}, {u("21600"), -1.00}}},
        {"deduction 5 on its own account", "0000001002", 100, 5, 3, false,
         {{u("51000"), 100}, {u("22005"), -3}}},
        {"amount 0 with deduction 4 is written", "0000001002", 0, 4, 25, false,
         {{u("51000"), 0}, {u("22004"), -25}}},
        {"amount 0 with deduction 1 writes nothing", "0000001002", 0, 1, 25, false, {}},
        // Bug 2026-12-13: 0.001 wrote a payable of 0.00; it is 0 as the file keeps it.
        {"amount rounding to 0.00 writes nothing", "0000001002", 0.001, 0, 0, false, {}},
        {"supplier not on file", "0000009999", 100, 0, 0, false, {}},
    };
    // Expected next number, advanced only by the cases that write; with the counter at 123 the
    // first written payable is 000123 and the next 000124.
    qint64 next = counter("SNEXTP");
    for (const CapCase &c : cases) {
        SCOPED_TRACE(c.name);
        DocumentInput in = input(c.supplier, c.amount);
        // Deduction numbers 1 to 5 map to slots 0 to 4; "O" marks the deduction taxable and "N"
        // not.
        if (c.deduction > 0) {
            in.deductions[c.deduction - 1] = c.deductionAmount;
            in.taxFlags[c.deduction - 1] = c.taxable ? u("O") : u("N");
        }
        const QString number = lumbra::accounting::CreateCAP(folder_, ledger_, in);
        if (c.expected.empty()) {
            EXPECT_EQ(number, QString());
            EXPECT_EQ(counter("SNEXTP"), next);
            continue;
        }
        EXPECT_EQ(number, u("000%1").arg(next));
        EXPECT_EQ(counter("SNEXTP"), ++next);
        auto p = find(u("PYBBIL"), u("PCOMPT"), {number});
        EXPECT_EQ(lines(*p, "PGL", "PMONT"), c.expected);
        // The total is the sum of the expected lines, e.g. 100 + 5 + 9.98 = 114.98 for both taxes,
        // and the balance of each payable in this table must equal that total.
        double total = 0;
        for (const auto &l : c.expected)
            total += l.second;
        EXPECT_NEAR(p->number(u("PTOTAL")), total, 1e-9);
        EXPECT_EQ(p->number(u("PSOLDE")), p->number(u("PTOTAL")));
    }
    // Checked once after all cases, so a file left unsound by any of them fails here.
    EXPECT_EQ(problems(), "");
}

// With payNow the same call also writes the payment in PYBACM and a record in BANQUE, each taking
// the next cheque and bank sequence numbers.
TEST_F(Payables, PayableFieldsPaymentBankRecordAndDistribution)
{
    DocumentInput in = input("0000001001", 100);
    in.payNow = true;
    // Deduction 2 of 12.50, with no tax flag set here, gives no tax lines of its own.
    in.deductions[1] = 12.5;
    // The expected PFCTFOUR holds only the first fifteen characters of this reference.
    in.reference = u("Une référence bien plus longue que quinze caractères");
    const QString number = lumbra::accounting::CreateCAP(folder_, ledger_, in);
    // The company's SNEXTP starts at 123, which is why the counter reads 124 afterwards.
    ASSERT_EQ(number, u("000123"));

    auto p = find(u("PYBBIL"), u("PCOMPT"), {number});
    EXPECT_EQ(p->text(u("PDATE")), u("2026/03/10"));
    EXPECT_EQ(p->text(u("PFOUR")), u("0000001001"));
    EXPECT_EQ(p->text(u("PFNOM")), u("Tremblay, Jean"));
    EXPECT_EQ(p->text(u("PNOGL")), u("20200"));
    EXPECT_FALSE(p->flag(u("PCALCF")));
    // Descriptive texts are cut to their field.
    EXPECT_EQ(p->text(u("PFCTFOUR")), u("Une référence b"));
    EXPECT_EQ(p->text(u("PDESC")), u("Transport"));
    // 100 + 5 + 9.98 - 12.50
    EXPECT_NEAR(p->number(u("PTOTAL")), 102.48, 1e-9);

    // The payment row shares the payable's number and pays the whole 102.48; cheque 1000 and
    // sequence 000300 are the counters' values before the call, and the sequence links it to the
    // BANQUE row read next.
    auto a = find(u("PYBACM"), u("PANOPA"), {number});
    EXPECT_EQ(a->text(u("PADATE")), u("2026/03/10"));
    EXPECT_NEAR(a->number(u("PAMONT")), 102.48, 1e-9);
    EXPECT_EQ(a->text(u("PACHEQ")), u("1000"));
    EXPECT_EQ(a->text(u("PABNQ")), u("10100"));
    EXPECT_EQ(a->text(u("PASEQ")), u("000300"));

    auto b = find(u("BANQUE"), u("BNUM"), {u("000300")});
    EXPECT_EQ(b->text(u("BGLB")), u("10100"));
    EXPECT_EQ(b->text(u("BDAT")), u("2026/03/10"));
    EXPECT_EQ(b->text(u("BNOM")), u("-"));
    // Type 2 here, against type 1 on a repayment's bank record.
    EXPECT_EQ(b->text(u("BTYP")), u("2"));
    EXPECT_EQ(b->text(u("BFRN")), u("0000001001"));
    EXPECT_EQ(b->text(u("BCHQ")), u("1000"));
    EXPECT_EQ(b->text(u("BGL1")), u("20100"));
    EXPECT_NEAR(b->number(u("BMNT")), 102.48, 1e-9);
    EXPECT_NEAR(b->number(u("BMONT1")), 102.48, 1e-9);

    // Each counter moved by exactly one: one payable, one bank record, one cheque.
    EXPECT_EQ(counter("SNEXTP"), 124);
    EXPECT_EQ(counter("SNEXTB"), 301);
    EXPECT_EQ(counter("SNOCHQB1"), 1001);
    // Contract lines on the expense account, the deduction (as a positive amount) on the
    // first contract.
    const std::vector<std::tuple<QString, QString, double>> expected = {
        {u("C-1"), u("51000"), 60}, {u("C-2"), u("51000"), 40}, {u("C-1"), u("22002"), 12.5}};
    EXPECT_EQ(distribution(u("P000123")), expected);
    EXPECT_EQ(problems(), "");
}

TEST_F(Payables, ReceivableTaxesOverpaymentAndDeduction5)
{
    DocumentInput in = input("000301", 200);
    in.deductions[4] = 20;
    in.taxFlags[4] = u("O");
    const QString taxed = lumbra::accounting::CreateCAR(folder_, ledger_, in);
    // SNEXTR starts at 45, so the first receivable is 000045.
    ASSERT_EQ(taxed, u("000045"));
    auto r = find(u("RCVBIL"), u("RCOMPT"), {taxed});
    EXPECT_EQ(r->text(u("RCLI")), u("000301"));
    EXPECT_EQ(r->text(u("RCLINOM")), u("Scierie Saint-Michel"));
    EXPECT_EQ(r->text(u("RNOGL")), u("20200"));
    EXPECT_EQ(r->text(u("RCOMCLI")), u("FACTURE 1234"));
    EXPECT_FALSE(r->flag(u("RCREDIT")));
    // Taxes collected on the amount; deduction 5 on 33304; its base of -20 gives tax
    // lines on the paid accounts (-1.00 and -1.995 kept as -2.00).
    const Lines expected = {{u("51000"), 200},  {u("21500"), 10},  {u("21600"), 19.95},
                            {u("33304"), -20}, {u("11500"), -1}, {u("11600"), -2.00}};
    EXPECT_EQ(lines(*r, "RGL", "RMONT"), expected);
    // 200 + 10 + 19.95 - 20 - 1 - 2 = 206.95, and a new receivable's balance equals it.
    EXPECT_NEAR(r->number(u("RTOTAL")), 206.95, 1e-9);
    EXPECT_NEAR(r->number(u("RSOLDE")), 206.95, 1e-9);
    const std::vector<std::tuple<QString, QString, double>> trans = {
        {u("C-1"), u("51000"), 60}, {u("C-2"), u("51000"), 40}, {u("C-1"), u("33304"), -20}};
    // A payable's deduction is distributed as a positive amount, but this receivable's deduction
    // goes to TRANS as -20.
    EXPECT_EQ(distribution(u("R000045")), trans);

    // Same input with the description Surpaie: the lines lose the tax on the amount but keep the
    // deduction and its taxes.
    in.description = u("Surpaie");
    const QString overpaid = lumbra::accounting::CreateCAR(folder_, ledger_, in);
    EXPECT_EQ(overpaid, u("000046"));
    const Lines noTaxOnAmount = {
        {u("51000"), 200}, {u("33304"), -20}, {u("11500"), -1}, {u("11600"), -2.00}};
    EXPECT_EQ(lines(*find(u("RCVBIL"), u("RCOMPT"), {overpaid}), "RGL", "RMONT"), noTaxOnAmount);

    // An unknown client writes nothing and takes no number: two receivables move SNEXTR from 45 to
    // 47.
    EXPECT_EQ(lumbra::accounting::CreateCAR(folder_, ledger_, input("0000009999", 5)), QString());
    EXPECT_EQ(counter("SNEXTR"), 47);
    EXPECT_EQ(problems(), "");
}

// Each change is tried on a paid-at-once payable and then on a receivable; both must throw
// UserError, and afterwards no table holds a row and no counter has moved, so every check runs
// before anything is written.
TEST_F(Payables, RefusalsWriteNothing)
{
    struct Refusal {
        const char *name;
        void (*change)(DocumentInput &);
    };
    const Refusal refusals[] = {
        {"six contracts", [](DocumentInput &in) {
             in.contracts = {u("C-1"), u("C-2"), u("C-3"), u("C-4"), u("C-5"), u("C-6")};
         }},
        {"no date", [](DocumentInput &in) { in.date = QDate(); }},
        {"account longer than five", [](DocumentInput &in) { in.counterpartAccount = u("202000"); }},
        {"contract longer than its key", [](DocumentInput &in) { in.contracts = {u("C-12345678901")}; }},
        // Regression: the document was written, its number reserved, then the
        // distribution refused.
        {"contract amount nan", [](DocumentInput &in) {
             in.contracts = {u("C-2026-01")};
             in.contractAmounts[0] = std::numeric_limits<double>::quiet_NaN();
         }},
        {"amount infinite", [](DocumentInput &in) {
             in.amount = std::numeric_limits<double>::infinity();
         }},
        {"deduction nan", [](DocumentInput &in) {
             in.deductions[1] = std::numeric_limits<double>::quiet_NaN();
         }},
        {"distribution over the amount", [](DocumentInput &in) {
             in.contracts = {u("C-2026-01")};
             in.contractAmounts[0] = 5000;
         }},
    };
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.name);
        DocumentInput in = input("0000001001", 100);
        // payNow is set so a refusal must also leave PYBACM, BANQUE and the cheque counter
        // untouched.
        in.payNow = true;
        r.change(in);
        EXPECT_THROW(lumbra::accounting::CreateCAP(folder_, ledger_, in), lumbra::UserError);
        // CreateCAR looks the party up among clients, so a client number on file is put in before
        // the second call.
        in.party = u("000301");
        EXPECT_THROW(lumbra::accounting::CreateCAR(folder_, ledger_, in), lumbra::UserError);
    }
    for (const char *table : {"PYBBIL", "PYBACM", "BANQUE", "RCVBIL", "TRANS"})
        EXPECT_EQ(rows(u(table)), 0) << table;
    // These are the starting values, the same numbers the tests above hand out first.
    EXPECT_EQ(counter("SNEXTP"), 123);
    EXPECT_EQ(counter("SNEXTR"), 45);
    EXPECT_EQ(counter("SNEXTB"), 300);
    EXPECT_EQ(counter("SNOCHQB1"), 1000);
}

// Repayments through pay, on receivables whose balance keeps three decimals as some
// companies' files do.
class Repayments : public Payables {
protected:
    // Builds RCVBIL from its declaration with RSOLDE at three decimals, so a balance such as
    // 50.005 can be stored and a typed 0.0001 rounds to 0.000.
    void prepareTables() override
    {
        lumbra::avantage::TableDecl decl = *lumbra::avantage::table("RCVBIL");
        for (auto &f : decl.fields) {
            if (f.name == "RSOLDE")
                f.decimals = 3;
        }
        lumbra::avantage::createStandInTable(folder_, decl);
    }
    // Files a receivable whose total and balance are both the given amount; RNOGL 11000 comes back
    // as the bank record's BGL1 and RDESC opens the closing text.
    void receivable(const char *rcompte, const char *client, const char *date, double balance,
                    bool credit = false)
    {
        add(u("RCVBIL"), {{u("RCOMPTE"), u(rcompte)}, {u("RCLI"), u(client)},
                          {u("RDATE"), u(date)},      {u("RDESC"), u("Facture %1").arg(u(rcompte))},
                          {u("RNOGL"), u("11000")},   {u("RTOTAL"), balance},
                          {u("RSOLDE"), balance},     {u("RCREDIT"), credit}});
    }
    // The balance as the three-decimal field now holds it.
    double balance(const char *rcompte)
    {
        return find(u("RCVBIL"), u("RCOMPT"), {u(rcompte)})->number(u("RSOLDE"));
    }
};

TEST_F(Repayments, ReceiptBankRecordBalanceAndClosingText)
{
    receivable("000123", "0000001001", "2026/02/01", 2500);
    // Deduction 3 with the amount typed as text; the result is empty when nothing is repaid.
    const auto paid = lumbra::accounting::repayReceivable(folder_, ledger_, u("000123"), 3, u("100"));
    ASSERT_TRUE(paid.has_value());
    // The payment number is the receivable number with a two-digit count of its repayments: -01
    // here, -02 on the second.
    EXPECT_EQ(paid->payment, u("000123-01"));
    EXPECT_EQ(paid->sequence, u("000300"));
    EXPECT_EQ(paid->amount, 100);
    // The closing text gives the balance left, 2500 - 100, with a space between thousands.
    EXPECT_EQ(paid->closingText, u("Facture 000123 Solde à rembourser : 2 400.00"));

    auto a = find(u("RCVACM"), u("RANOPA"), {u("000123-01")});
    EXPECT_EQ(a->text(u("RADATE")), u("2026/03/14"));
    EXPECT_EQ(a->text(u("RABNQ")), u("20223"));  // DPOST of DEDADD record 220 + 3
    EXPECT_FALSE(a->flag(u("RACREDIT")));
    EXPECT_FALSE(a->flag(u("RARET")));
    EXPECT_EQ(a->text(u("RASEQ")), u("000300"));
    EXPECT_EQ(a->number(u("RAMONT")), 100);

    auto b = find(u("BANQUE"), u("BNUM"), {u("000300")});
    EXPECT_EQ(b->text(u("BGLB")), u("20223"));
    EXPECT_EQ(b->text(u("BDAT")), u("2026/03/14"));
    EXPECT_EQ(b->text(u("BNOM")), u("Encaissement par la paie"));
    EXPECT_EQ(b->text(u("BTYP")), u("1"));
    EXPECT_EQ(b->text(u("BCLI")), u("0000001001"));
    EXPECT_EQ(b->text(u("BPROV")), u("R"));
    EXPECT_EQ(b->text(u("AVI")), u("Z"));
    EXPECT_EQ(b->text(u("BGL1")), u("11000"));
    EXPECT_EQ(b->number(u("BMNT")), 100);
    EXPECT_EQ(b->number(u("BMONT1")), 100);
    EXPECT_EQ(balance("000123"), 2400);
    EXPECT_EQ(counter("SNEXTB"), 301);

    // The second repayment of the same receivable.
    const auto second =
        lumbra::accounting::repayReceivable(folder_, ledger_, u("000123"), 3, u("2 400,00"));
    // The typed "2 400,00" with a space and a decimal comma is read as 2400 and brings the balance
    // to zero.
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->payment, u("000123-02"));
    EXPECT_EQ(balance("000123"), 0);
    EXPECT_EQ(problems(), "");
}

TEST_F(Repayments, BalancesLeftAfterARepayment)
{
    struct Case {
        const char *name;
        double balance;
        const char *typed;
        double left;
    } cases[] = {
        {"half a cent left closes the receivable", 50.005, "50.00", 0},
        // Regression: 50.01 - 50.00 is 0.00999… as a double; the cent must stay.
        {"a cent left stays", 50.01, "50.00", 0.01},
        {"credit note", 30, "10", 20},
    };
    // Numbers run 000201, 000202 and 000203, so the credit note, the third case, is 000203, whose
    // receipt is read at the end.
    int n = 200;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray rcompte = QByteArray::number(++n).rightJustified(6, '0');
        // Only the case named credit note files the receivable with RCREDIT set.
        receivable(rcompte.constData(), "0000001001", "2026/01/15", c.balance,
                   QByteArray(c.name) == "credit note");
        ASSERT_TRUE(lumbra::accounting::repayReceivable(folder_, ledger_, u(rcompte.constData()), 1,
                                                        u(c.typed)));
        EXPECT_NEAR(balance(rcompte.constData()), c.left, 1e-9);
    }
    // A credit note's receipt is negative.
    EXPECT_EQ(find(u("RCVACM"), u("RANOPA"), {u("000203-01")})->number(u("RAMONT")), -10);
    EXPECT_EQ(problems(), "");
}

TEST_F(Repayments, NothingOrARefusalWritesNothing)
{
    // A balance of 60 is the limit: 60.01 is refused below.
    receivable("000123", "0000001001", "2026/02/01", 60);
    // 0.0001 is kept as 0.000 by this file's balance: nothing to repay.
    for (const char *typed : {"", "0", "  ", "0.0001"})
        EXPECT_FALSE(lumbra::accounting::repayReceivable(folder_, ledger_, u("000123"), 1, u(typed)));
    // Each pair must throw UserError: text that is no number, more than the balance, a receivable
    // not on file, a negative amount, nan and inf.
    const std::pair<const char *, const char *> refused[] = {
        {"000123", "abc"}, {"000123", "60.01"}, {"000999", "10"},
        // Regression: these were taken; -50 raised the balance.
        {"000123", "-50"}, {"000123", "nan"}, {"000123", "inf"}};
    for (const auto &[rcompte, typed] : refused)
        EXPECT_THROW(lumbra::accounting::repayReceivable(folder_, ledger_, u(rcompte), 1, u(typed)),
                     lumbra::UserError)
            << typed;
    // Neither the empty results nor the refusals left a receipt, a bank record, a used sequence or
    // a changed balance.
    EXPECT_EQ(rows(u("RCVACM")), 0);
    EXPECT_EQ(rows(u("BANQUE")), 0);
    EXPECT_EQ(counter("SNEXTB"), 300);
    EXPECT_EQ(balance("000123"), 60);
}

TEST_F(Repayments, OpenReceivablesOfAnEmployeeInDateOrder)
{
    receivable("000130", "0000001001", "2026/02/01", 60);
    receivable("000131", "0000001001", "2025/12/01", 0);  // paid: not listed
    receivable("000132", "0000001002", "2026/01/01", 10);  // another employee
    receivable("000133", "0000001001", "2025/11/20", 15.5);
    // The employee number 1001 matches receivables of client 0000001001; only those with a balance
    // other than zero are kept, oldest date first.
    const auto open = lumbra::accounting::openReceivables(folder_, u("1001"));
    ASSERT_EQ(open.size(), 2u);
    // 2025/11/20 comes before 2026/02/01, so 000133 leads.
    EXPECT_EQ(open[0].rcompte, u("000133"));
    EXPECT_EQ(open[0].rsolde, 15.5);
    EXPECT_EQ(open[1].rcompte, u("000130"));
    EXPECT_EQ(open[1].rdesc, u("Facture 000130"));
}

}  // namespace
