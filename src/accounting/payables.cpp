/*
 * Builds payables and receivables as AVANTAGE documents, writes them with their distributions, and
 * records repayments of receivables taken from the pay. CreateCAP and CreateCAR first find the
 * party and check the input. They then derive the amount lines from the party's tax flags and the
 * deductions, and check the document and its distribution; a payable paid at once also has its
 * payment and bank record checked. Only after all that do they reserve numbers and write.
 * repayReceivable follows the same order for a receipt and a bank record, then lowers the
 * receivable's balance.
 */
#include "accounting/payables.h"
#include "app/text.h"

#include "accounting/pay_bank_records.h"
#include "app/errors.h"
#include "app/formats.h"
#include "data/avantage/ava_table.h"
#include "data/avantage/avantage_schema.h"
#include "data/avantage/other_slots.h"
#include "data/avantage/write_group.h"
#include "pay/pay_settings.h"

#include <cmath>

namespace lumbra::accounting {

namespace {

using avantage::AvaTable;
using Kind = AccountDocument::Kind;

/// The amount lines of a document after line 1: taxes on the amount, deduction lines,
/// then the two tax lines of the deductions' tax base.
struct LineRules {
    bool federalOnAmount = false;
    QString federalOnAmountAccount;
    bool provincialOnAmount = false;
    QString provincialOnAmountAccount;
    /// Accounts of the base's tax lines (federal, provincial) for a base ≤ 0 and > 0.
    QString federalBaseAccount[2];
    QString provincialBaseAccount[2];
    // Slot i holds the account of deduction i's amount line.
    std::array<QString, kDocumentSlots> deductionAccounts;
};

std::vector<AmountLine> amountLines(const DocumentInput &in, double line1,
                                    const SalesTaxes &tax, const LineRules &rules)
{
    std::vector<AmountLine> lines{{in.distributionAccount, line1}};
    if (rules.federalOnAmount)
        lines.push_back({rules.federalOnAmountAccount, tax.federal(line1)});
    if (rules.provincialOnAmount)
        lines.push_back({rules.provincialOnAmountAccount, tax.provincial(line1)});
    double base = 0;
    for (int i = 0; i < kDocumentSlots; ++i) {
        if (in.deductions[i] == 0)
            continue;
        lines.push_back({rules.deductionAccounts[i], -in.deductions[i]});
        if (in.taxFlags[i] == u("O"))
            base += -in.deductions[i];
    }
    if (base != 0) {
        // Index 1 is used only for a base above zero, and index 0 for a base below it; a base of
        // zero adds no tax lines.
        const int positive = base > 0 ? 1 : 0;
        lines.push_back({rules.federalBaseAccount[positive], tax.federal(base)});
        lines.push_back({rules.provincialBaseAccount[positive], tax.provincial(base)});
    }
    // Five deductions and both pairs of tax lines make exactly ten; the check keeps the
    // rule should a sixth kind of line ever come.
    if (lines.size() > static_cast<size_t>(kAmountLines))
        throw UserError(u("Ce compte demanderait %1 lignes de montant ; AVANTAGE en permet "
                          "dix. Rien n'a été écrit.")
                            .arg(lines.size()));
    return lines;
}

/// What the caller's input must be before anything is written.
void checkInput(const DocumentInput &in)
{
    // Each check throws before any number is reserved or any record written.
    if (!in.date.isValid())
        throw UserError(u("La date du compte est vide ou invalide."));
    if (in.contracts.size() > kDocumentSlots)
        throw UserError(u("Un compte se répartit sur cinq contrats au plus (%1 donnés). "
                          "Rien n'a été écrit.")
                            .arg(in.contracts.size()));
    // Every amount is a finite amount a column holds, before any number is reserved.
    auto amountOk = [](double v) { return std::isfinite(v) && std::fabs(v) <= fmt::kLargestAmount; };
    // Only amounts that have a contract, up to five, are checked and summed. Amounts in slots past
    // the contract list are ignored. For example, an amount of 100 with contracts at 60 and 40.004
    // passes, while 60 and 40.01 is refused.
    double distributed = 0;
    bool finite = amountOk(in.amount);
    for (qsizetype i = 0; i < std::min<qsizetype>(in.contracts.size(), kDocumentSlots); ++i) {
        finite = finite && amountOk(in.contractAmounts[size_t(i)]);
        distributed += in.contractAmounts[size_t(i)];
    }
    for (double d : in.deductions)
        finite = finite && amountOk(d);
    if (!finite)
        throw UserError(u("Un montant du compte n'est pas un nombre valide. Rien n'a été écrit."));
    // The distribution shares out the amount: it cannot exceed it (half a cent of noise
    // allowed). A document of deductions only (amount 0) keeps its distribution as given.
    if (in.amount != 0 && std::fabs(distributed) > std::fabs(in.amount) + 0.005)
        throw UserError(u("La répartition par contrat (%1) dépasse le montant du compte (%2). "
                          "Rien n'a été écrit.")
                            .arg(fmt::numberGrouped(distributed, 2),
                                 fmt::numberGrouped(in.amount, 2)));
}

/// The distribution by contract, then one line per deduction on the first contract
/// (an empty contract without a contract list).
std::vector<DistributionLine> distribution(const DocumentInput &in,
                                           const std::array<QString, kDocumentSlots> &accounts,
                                           const std::array<double, kDocumentSlots> &deductions)
{
    std::vector<DistributionLine> lines;
    // contractAmounts has five slots, so this indexing relies on checkInput having limited the
    // contract list to five.
    for (qsizetype i = 0; i < in.contracts.size(); ++i)
        lines.push_back({in.contracts[i], in.distributionAccount, in.contractAmounts[size_t(i)]});
    const QString first = in.contracts.isEmpty() ? QString() : in.contracts.first();
    // Deduction lines carry the signed amounts the caller passes, so a payable and a receivable
    // book the same deduction with opposite signs.
    for (int i = 0; i < kDocumentSlots; ++i) {
        if (in.deductions[i] != 0)
            lines.push_back({first, accounts[i], deductions[i]});
    }
    return lines;
}

AccountDocument document(Kind kind, const Party &party, const DocumentInput &in)
{
    // Only the header is filled here; the caller sets the lines.
    AccountDocument doc;
    doc.kind = kind;
    doc.party = party.number;
    doc.partyName = party.name;
    doc.date = fmt::date(in.date);
    doc.account = in.counterpartAccount;
    doc.reference = in.reference;
    doc.description = in.description;
    return doc;
}

}  // namespace

LedgerSettings ledgerSettings(QSqlDatabase pay)
{
    const pay::PaySettings settings = pay::readPaySettings(pay);
    LedgerSettings s;
    // A settings row id of 0 means no settings row was read, and the empty defaults are returned.
    if (settings.rowId == 0)
        return s;
    s.deductionAccounts = settings.deductionAccounts;
    s.bankAccount = settings.bankAccount;
    s.periodEnd = settings.periodEnd;
    return s;
}

QString CreateCAP(const QString &folder, const LedgerSettings &ledger, const DocumentInput &in)
{
    // The write group and the documents last for the whole call, and every write below goes
    // through them.
    avantage::WriteGroup group;
    AvantageDocuments docs(folder);
    const std::optional<Party> supplier = docs.findSupplier(in.party);
    // An unknown supplier is not an error: nothing is written and the number is empty.
    if (!supplier)
        return {};
    // Compared in cents, as the amount lines keep them: 0.001 is a payable of 0.00 and
    // nothing is written (a value that is not a number goes on to be refused).
    const auto noCents = [](double value) { return std::round(std::abs(value) * 100) == 0; };
    // Among the deductions only deduction 4 (index 3) is looked at. For example, an amount of
    // 0.004 rounds to 0 cents, and with deduction 4 also under a cent, the call returns empty.
    if (noCents(in.amount) && noCents(in.deductions[3]))
        return {};
    checkInput(in);
    const SalesTaxes tax = docs.taxes();

    LineRules rules;
    rules.federalOnAmount = supplier->federalTax;
    rules.federalOnAmountAccount = tax.federalPaid;
    rules.provincialOnAmount = supplier->provincialTax;
    rules.provincialOnAmountAccount = tax.provincialPaid;
    // A tax base at or below zero books its taxes to the collected accounts, and a base above zero
    // to the paid accounts.
    rules.federalBaseAccount[0] = tax.federalCollected;
    rules.federalBaseAccount[1] = tax.federalPaid;
    rules.provincialBaseAccount[0] = tax.provincialCollected;
    rules.provincialBaseAccount[1] = tax.provincialPaid;
    rules.deductionAccounts = ledger.deductionAccounts;
    AccountDocument doc = document(Kind::Payable, *supplier, in);
    doc.lines = amountLines(in, docs.lineAmount(Kind::Payable, in.amount), tax, rules);
    docs.check(doc);
    // A payable's deductions are withheld: positive amounts on their accounts.
    std::array<double, kDocumentSlots> withheld = in.deductions;
    for (double &w : withheld)
        w = std::fabs(w);
    const std::vector<DistributionLine> lines =
        distribution(in, ledger.deductionAccounts, withheld);
    docs.check(lines, doc.date);

    // Paid at once: the payment and its bank record, checked with the numbers SOLDE
    // would give now.
    PayablePayment payment;
    BankRecord bank;
    if (in.payNow) {
        // The payment and bank record are checked with the next numbers the counters show, without
        // reserving them. The numbers reserved below replace these before anything is written.
        const Counters next = docs.counters();
        payment = {documentNumber(next.nextPayable), doc.date, docs.total(doc),
                   QString::number(next.nextCheque), ledger.bankAccount,
                   documentNumber(next.nextBank)};
        docs.check(payment);
        bank.flow = BankRecord::Flow::Out;
        bank.sequence = payment.sequence;
        bank.bankAccount = ledger.bankAccount;
        bank.date = doc.date;
        bank.name = u("-");
        bank.type = u(kChequePayment);
        bank.counterpart = docs.defaultPayableAccount();
        bank.amount = payment.amount;
        bank.supplier = supplier->number;
        bank.cheque = payment.cheque;
        docs.check(bank);
    }

    // Numbers are reserved only once every check has passed. Bank and cheque numbers are reserved
    // only for a payable paid at once.
    const DocumentNumbers numbers =
        docs.reserve({.payable = true, .bank = in.payNow, .cheque = in.payNow});
    // write returns the document's total, and the payment and bank record then carry that total
    // rather than the one used for the check.
    const double total = docs.write(doc, numbers.payable);
    if (in.payNow) {
        // The payment takes the payable's own number.
        payment.payment = numbers.payable;
        payment.amount = total;
        payment.cheque = QString::number(numbers.cheque);
        payment.sequence = numbers.bank;
        docs.write(payment);
        bank.sequence = numbers.bank;
        bank.cheque = payment.cheque;
        bank.amount = total;
        docs.write(bank);
    }
    // The distribution is keyed by "P" plus the payable number and dated as the document.
    docs.writeDistribution(u("P") + numbers.payable, doc.date, lines);
    return numbers.payable;
}

QString CreateCAR(const QString &folder, const LedgerSettings &ledger, const DocumentInput &in)
{
    avantage::WriteGroup group;
    AvantageDocuments docs(folder);
    const std::optional<Party> client = docs.findClient(in.party);
    if (!client)
        return {};
    checkInput(in);
    const SalesTaxes tax = docs.taxes();

    // A receivable with the overpayment description gets no tax on its amount, whatever the
    // client's flags.
    const bool taxed = in.description != u(kOverpayment);
    LineRules rules;
    rules.federalOnAmount = taxed && client->federalTax;
    rules.federalOnAmountAccount = tax.federalCollected;
    rules.provincialOnAmount = taxed && client->provincialTax;
    rules.provincialOnAmountAccount = tax.provincialCollected;
    // Both signs of a receivable's tax base book to the paid accounts.
    for (int sign = 0; sign < 2; ++sign) {
        rules.federalBaseAccount[sign] = tax.federalPaid;
        rules.provincialBaseAccount[sign] = tax.provincialPaid;
    }
    rules.deductionAccounts = ledger.deductionAccounts;
    // Slot 5 always uses the fixed receivable account, in both the amount lines and the
    // distribution.
    rules.deductionAccounts[4] = u(kReceivableDeduction5Account);
    AccountDocument doc = document(Kind::Receivable, *client, in);
    doc.lines = amountLines(in, docs.lineAmount(Kind::Receivable, in.amount), tax, rules);
    docs.check(doc);
    // A receivable's deductions lower it: negative amounts in the distribution.
    std::array<double, kDocumentSlots> lowered = in.deductions;
    for (double &l : lowered)
        l = -l;
    const std::vector<DistributionLine> lines = distribution(in, rules.deductionAccounts, lowered);
    docs.check(lines, doc.date);

    // A receivable is written even when its amount is zero, and only a receivable number is
    // reserved.
    const QString rcompte = docs.reserve({.receivable = true}).receivable;
    docs.write(doc, rcompte);
    docs.writeDistribution(u("R") + rcompte, doc.date, lines);
    return rcompte;
}

std::vector<OpenReceivable> openReceivables(const QString &folder, const QString &employee)
{
    auto rcvbil = AvaTable::open(folder, u("RCVBIL"), true);
    rcvbil->setOrder(u("RCLI"));
    // The employee number is turned into a client number, and records are read in RCLI order
    // within that client's range. Only those with a nonzero RSOLDE are kept.
    const QString client = partyNumberOf(employee);
    rcvbil->setRange({client, u("1991")}, {client, u("2050")});
    rcvbil->setFilter(u("RSOLDE  <> 0"));
    std::vector<OpenReceivable> out;
    for (bool more = rcvbil->first(); more; more = rcvbil->next())
        out.push_back({rcvbil->text(u("RCOMPTE")), rcvbil->text(u("RDATE")),
                       rcvbil->text(u("RDESC")), rcvbil->number(u("RTOTAL")),
                       rcvbil->number(u("RSOLDE"))});
    return out;
}

std::optional<Repayment> repayReceivable(const QString &folder, const LedgerSettings &ledger,
                                         const QString &rcompte, int deduction,
                                         const QString &amountText)
{
    const QString typed = amountText.trimmed();
    // "0.00" is not caught here; it is parsed and then stops at the zero check below.
    if (typed.isEmpty() || typed == u("0"))
        return std::nullopt;
    const std::optional<double> parsed = fmt::parseAmount(typed, fmt::AmountSign::NotNegative);
    if (!parsed)
        throw UserError(fmt::amountProblem(typed, u("Le montant à rembourser"),
                                           fmt::AmountSign::NotNegative));
    // The deduction range is checked before any AVANTAGE file is opened.
    if (deduction < 1 || deduction > avantage::kOtherCount)
        throw UserError(u("La déduction %1 n'existe pas (1 à 20).").arg(deduction));

    avantage::WriteGroup group;
    AvantageDocuments docs(folder);
    const std::optional<ReceivableOnFile> receivable = docs.findReceivable(rcompte);
    if (!receivable)
        throw UserError(u("Le compte à recevoir %1 n'existe pas.").arg(rcompte));
    // The parsed amount is rounded as the file keeps balances, so the comparisons below use the
    // value that would be stored.
    const double amount = docs.receivableBalance(*parsed);
    // 0.001 is kept as 0.00: nothing to repay, nothing written.
    if (amount == 0)
        return std::nullopt;
    // For example, with a balance of 50.00, a typed 50.004 rounds to 50.00 and passes, while 50.01
    // is refused.
    const double balance = receivable->balance;
    // The pay would withhold the whole amount while the receivable only owes its balance.
    if (amount > balance)
        throw UserError(u("Le montant à rembourser (%1) dépasse le solde du compte (%2).")
                            .arg(fmt::numberGrouped(amount, 2), fmt::numberGrouped(balance, 2)));
    // The next receipt number of this receivable is zero-padded to two digits, so 7 gives rcompte
    // plus "-07".
    const int payment = docs.nextReceiptNumber(rcompte);

    // Deduction 1 to 20 selects entry 0 to 19 of the other deductions. Its account is the bank
    // account of both the receipt and the bank record.
    const QString bankAccount = avantage::readOtherDeductions(folder)[deduction - 1].account;

    // The sequence from the counters serves only for the checks and is replaced by the reserved
    // one. A credit receivable gets a negative receipt amount.
    ReceivableReceipt receipt{rcompte + u("-") + u("%1").arg(payment, 2, 10, QLatin1Char('0')),
                              ledger.periodEnd, bankAccount,
                              documentNumber(docs.counters().nextBank),
                              receivable->credit ? -amount : amount};
    BankRecord bank;
    bank.flow = BankRecord::Flow::In;
    bank.sequence = receipt.sequence;
    bank.bankAccount = bankAccount;
    bank.date = ledger.periodEnd;
    bank.name = u("Encaissement par la paie");
    bank.type = u("1");
    bank.counterpart = receivable->account;
    bank.amount = amount;
    bank.client = receivable->client;
    bank.origin = u("R");
    bank.advice = u("Z");
    docs.check(receipt);
    docs.check(bank);
    // The balance left as the file keeps it: 50.01 − 50.00 must stay a cent, not fall
    // below 0.01 through the double's noise.
    const double left = docs.receivableBalance(balance - amount);

    // The bank number is reserved only after both checks, and the receipt and bank record share
    // it.
    const QString seq = docs.reserve({.bank = true}).bank;
    receipt.sequence = seq;
    bank.sequence = seq;
    docs.write(receipt);
    docs.write(bank);
    // A balance left under a cent is stored as zero.
    docs.setReceivableBalance(rcompte, left < 0.01 ? 0.0 : left);

    // The closing text reports balance minus amount unrounded, formatted to two decimals.
    return Repayment{receipt.payment, seq, amount,
                     receivable->description + u(" Solde à rembourser : ")
                         + fmt::numberGrouped(balance - amount, 2)};
}

}  // namespace lumbra::accounting
