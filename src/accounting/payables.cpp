#include "accounting/payables.h"

#include "accounting/pay_bank_records.h"
#include "app/errors.h"
#include "app/formats.h"
#include "data/avantage/ava_table.h"
#include "data/avantage/avantage_schema.h"
#include "data/dbf/dbf_table.h"
#include "data/dbf/field_format.h"
#include "pay/pay_settings.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>
#include <map>
#include <memory>
#include <utility>

namespace lumbra::accounting {

namespace {

using avantage::AvaTable;

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

std::unique_ptr<AvaTable> openTable(const QString &folder, const char *name, bool readOnly = false)
{
    return AvaTable::open(folder, u(name), readOnly);
}

const dbf::FieldInfo &fieldOf(AvaTable &t, const QString &field)
{
    const dbf::FieldInfo *f = t.dbf().layout().find(field.toStdString());
    if (!f)
        throw UserError(u("Le champ %1 manque dans %2.").arg(field, t.fileName()));
    return *f;
}

/// A name or description as the field can hold it: cut to the field's width.
QString fitted(AvaTable &t, const QString &field, const QString &text)
{
    return text.left(fieldOf(t, field).length);
}

/// Keys, accounts and contracts are never cut: a cut one would name something else.
void requireFits(AvaTable &t, const QString &field, const QString &text, const QString &what)
{
    const int width = fieldOf(t, field).length;
    if (text.size() > width)
        throw UserError(u("%1 « %2 » dépasse les %3 caractères que permet AVANTAGE (%4).")
                            .arg(what, text)
                            .arg(width)
                            .arg(field));
}

/// The value a numeric field keeps of an amount: rounded to the field's decimals as the
/// engine writes it. Sums and comparisons use what the files will hold.
double storedAmount(AvaTable &t, const QString &field, double value)
{
    const dbf::FieldInfo &f = fieldOf(t, field);
    std::string text;
    if (!dbf::formatNumericText(value, f.length, f.decimals, text))
        throw UserError(u("Le montant %1 ne tient pas dans le champ %2 de %3.")
                            .arg(fmt::plain(value), field, t.fileName()));
    return dbf::parseNumericText(text).value_or(0.0);
}

/// "000000" + counter, the rightmost six characters.
QString documentNumber(qint64 counter)
{
    return (u("000000") + QString::number(counter)).right(6);
}

/// Reserves the next number of each counter of SOLDE: reads the record again, advances
/// every counter by one and posts it before any document uses the numbers.
std::map<QString, qint64> reserveNumbers(const QString &folder, const QStringList &counters)
{
    auto solde = openTable(folder, "SOLDE");
    if (!solde->first())
        throw UserError(u("La table SOLDE d'AVANTAGE est vide."));
    std::map<QString, qint64> taken;
    solde->edit();
    for (const QString &c : counters) {
        taken[c] = solde->integer(c);
        solde->setValue(c, static_cast<double>(taken[c] + 1));
    }
    solde->post();
    solde->sync();
    return taken;
}

/// The tax settings of SOLDE.
struct TaxSettings {
    double rate = 0;        // SPTXF1
    QString federalPaid;    // STPSP
    QString federalCollected;  // STPSR
    QString provincialPaid;    // STVQP1
    QString provincialCollected;  // first five characters of STXPROGL1
};

TaxSettings taxSettings(const QString &folder)
{
    auto solde = openTable(folder, "SOLDE", true);
    if (!solde->first())
        throw UserError(u("La table SOLDE d'AVANTAGE est vide."));
    return {solde->number(u("SPTXF1")), solde->text(u("STPSP")), solde->text(u("STPSR")),
            solde->text(u("STVQP1")), solde->text(u("STXPROGL1")).left(5)};
}

/// Provincial tax of a base: (SPTXF1 + 1) × base × 0.095.
double provincialTax(const TaxSettings &tax, double base)
{
    return (tax.rate + 1) * base * 0.095;
}

struct AmountLine {
    QString account;
    double amount = 0;
};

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
    std::array<QString, kDocumentSlots> deductionAccounts;
};

std::vector<AmountLine> amountLines(const DocumentInput &in, double line1,
                                    const TaxSettings &tax, const LineRules &rules)
{
    std::vector<AmountLine> lines{{in.distributionAccount, line1}};
    if (rules.federalOnAmount)
        lines.push_back({rules.federalOnAmountAccount, tax.rate * line1});
    if (rules.provincialOnAmount)
        lines.push_back({rules.provincialOnAmountAccount, provincialTax(tax, line1)});
    double base = 0;
    for (int i = 0; i < kDocumentSlots; ++i) {
        if (in.deductions[i] == 0)
            continue;
        lines.push_back({rules.deductionAccounts[i], -in.deductions[i]});
        if (in.taxFlags[i] == u("O"))
            base += -in.deductions[i];
    }
    if (base != 0) {
        const int positive = base > 0 ? 1 : 0;
        lines.push_back({rules.federalBaseAccount[positive], tax.rate * base});
        lines.push_back({rules.provincialBaseAccount[positive], provincialTax(tax, base)});
    }
    // Five deductions and both pairs of tax lines make exactly ten; the check keeps the
    // rule should a sixth kind of line ever come.
    if (lines.size() > static_cast<size_t>(kAmountLines))
        throw UserError(u("Ce compte demanderait %1 lignes de montant ; AVANTAGE en permet "
                          "dix. Rien n'a été écrit.")
                            .arg(lines.size()));
    return lines;
}

/// What both documents check before their first write.
void checkDocument(const DocumentInput &in, AvaTable &bill, const char *accountField,
                   AvaTable &trans, const std::vector<AmountLine> &lines, const char *glPrefix)
{
    if (!in.date.isValid())
        throw UserError(u("La date du compte est vide ou invalide."));
    if (in.contracts.size() > kDocumentSlots)
        throw UserError(u("Un compte se répartit sur cinq contrats au plus (%1 donnés). "
                          "Rien n'a été écrit.")
                            .arg(in.contracts.size()));
    requireFits(bill, u(accountField), in.counterpartAccount, u("Le compte de grand livre"));
    for (size_t n = 0; n < lines.size(); ++n)
        requireFits(bill, u(glPrefix) + QString::number(n + 1), lines[n].account,
                    u("Le compte de grand livre"));
    for (const QString &c : in.contracts)
        requireFits(trans, u("TCONUM"), c, u("Le contrat"));
    requireFits(trans, u("TNOGL"), in.distributionAccount, u("Le compte de grand livre"));
    for (const AmountLine &l : lines)
        requireFits(trans, u("TNOGL"), l.account, u("Le compte de grand livre"));
}

/// Writes the amount lines into PGLn/PMONTn (or RGLn/RMONTn); returns their total as
/// the file keeps the lines.
double writeLines(AvaTable &bill, const std::vector<AmountLine> &lines, const char *glPrefix,
                  const char *amountPrefix)
{
    double total = 0;
    for (size_t n = 0; n < lines.size(); ++n) {
        const QString amountField = u(amountPrefix) + QString::number(n + 1);
        bill.setValue(u(glPrefix) + QString::number(n + 1), lines[n].account);
        bill.setValue(amountField, lines[n].amount);
        total += storedAmount(bill, amountField, lines[n].amount);
    }
    return total;
}

/// The distribution by contract, then one line per deduction on the first contract.
void writeDistribution(AvaTable &trans, const DocumentInput &in, const QString &seq,
                       const std::array<QString, kDocumentSlots> &deductionAccounts,
                       double deductionSign)
{
    const QString date = fmt::date(in.date);
    const auto line = [&](const QString &contract, const QString &account, double amount) {
        trans.append();
        trans.setValue(u("TCONUM"), contract);
        trans.setValue(u("TNOGL"), account);
        trans.setValue(u("TDATE"), date);
        trans.setValue(u("TNOSEQ"), seq);
        trans.setValue(u("TMNT"), amount);
        trans.post();
    };
    for (qsizetype i = 0; i < in.contracts.size(); ++i)
        line(in.contracts[i], in.distributionAccount, in.contractAmounts[i]);
    // Without a contract list the deductions keep an empty contract.
    const QString first = in.contracts.isEmpty() ? QString() : in.contracts.first();
    for (int i = 0; i < kDocumentSlots; ++i) {
        if (in.deductions[i] != 0)
            line(first, deductionAccounts[i], deductionSign * in.deductions[i]);
    }
    trans.sync();
}

/// Finds a party by its number in the order's key; false when it cannot be on file.
bool findParty(AvaTable &t, const QString &field, const QString &number)
{
    if (number.isEmpty() || number.size() > fieldOf(t, field).length)
        return false;
    return t.findKey({number});
}

}  // namespace

LedgerSettings ledgerSettings(QSqlDatabase pay)
{
    const pay::PaySettings settings = pay::readPaySettings(pay);
    LedgerSettings s;
    if (settings.rowId == 0)
        return s;
    s.deductionAccounts = settings.deductionAccounts;
    s.bankAccount = settings.bankAccount;
    s.periodEnd = settings.periodEnd;
    return s;
}

QString CreateCAP(const QString &folder, const LedgerSettings &ledger, const DocumentInput &in)
{
    auto fourni = openTable(folder, "FOURNI", true);
    fourni->setOrder(u("FNUM"));
    if (!findParty(*fourni, u("FNUM"), in.party) || (in.amount == 0 && in.deductions[3] == 0))
        return {};
    const TaxSettings tax = taxSettings(folder);
    auto pybbil = openTable(folder, "PYBBIL");
    auto trans = openTable(folder, "TRANS");

    LineRules rules;
    rules.federalOnAmount = !fourni->text(u("FNUMTPS")).isEmpty();
    rules.federalOnAmountAccount = tax.federalPaid;
    rules.provincialOnAmount = !fourni->text(u("FNUMTVQ")).isEmpty();
    rules.provincialOnAmountAccount = tax.provincialPaid;
    rules.federalBaseAccount[0] = tax.federalCollected;
    rules.federalBaseAccount[1] = tax.federalPaid;
    rules.provincialBaseAccount[0] = tax.provincialCollected;
    rules.provincialBaseAccount[1] = tax.provincialPaid;
    rules.deductionAccounts = ledger.deductionAccounts;
    const double line1 = storedAmount(*pybbil, u("PMONT1"), in.amount);
    const std::vector<AmountLine> lines = amountLines(in, line1, tax, rules);
    checkDocument(in, *pybbil, "PNOGL", *trans, lines, "PGL");
    std::unique_ptr<AvaTable> pybacm;
    std::unique_ptr<AvaTable> banque;
    if (in.payNow) {
        pybacm = openTable(folder, "PYBACM");
        banque = openTable(folder, "BANQUE");
        requireFits(*pybacm, u("PABNQ"), ledger.bankAccount, u("Le compte de banque"));
    }

    QStringList counters{u("SNEXTP")};
    if (in.payNow)
        counters << u("SNEXTB") << u("SNOCHQB1");
    const std::map<QString, qint64> numbers = reserveNumbers(folder, counters);
    const QString pcompte = documentNumber(numbers.at(u("SNEXTP")));
    const QString date = fmt::date(in.date);
    const QString fnum = fourni->text(u("FNUM"));

    pybbil->append();
    pybbil->setValue(u("PCOMPTE"), pcompte);
    pybbil->setValue(u("PDATE"), date);
    pybbil->setValue(u("PFOUR"), fnum);
    pybbil->setValue(u("PFNOM"), fitted(*pybbil, u("PFNOM"), fourni->text(u("FNOM"))));
    pybbil->setValue(u("PNOGL"), in.counterpartAccount);
    pybbil->setValue(u("PCALCF"), false);
    pybbil->setValue(u("PCALCP"), false);
    pybbil->setValue(u("PFCTFOUR"), fitted(*pybbil, u("PFCTFOUR"), in.reference));
    pybbil->setValue(u("PDESC"), fitted(*pybbil, u("PDESC"), in.description));
    const double total = writeLines(*pybbil, lines, "PGL", "PMONT");
    pybbil->setValue(u("PTOTAL"), total);
    pybbil->setValue(u("PSOLDE"), total);
    pybbil->post();
    pybbil->sync();

    if (in.payNow) {
        const QString seq = documentNumber(numbers.at(u("SNEXTB")));
        const QString cheque = QString::number(numbers.at(u("SNOCHQB1")));
        pybacm->append();
        pybacm->setValue(u("PANOPAI"), pcompte);
        pybacm->setValue(u("PADATE"), date);
        pybacm->setValue(u("PAMONT"), total);
        pybacm->setValue(u("PACHEQ"), cheque);
        pybacm->setValue(u("PABNQ"), ledger.bankAccount);
        pybacm->setValue(u("PASEQ"), seq);
        pybacm->post();
        pybacm->sync();

        auto solde = openTable(folder, "SOLDE", true);
        solde->first();
        const QString defaultPayable = solde->text(u("SDEFCAP"));
        banque->append();
        banque->setValue(u("BNUM"), seq);
        banque->setValue(u("BGLB"), ledger.bankAccount);
        banque->setValue(u("BDAT"), date);
        banque->setValue(u("BNOM"), u("-"));
        banque->setValue(u("BTYP"), u(kChequePayment));
        banque->setValue(u("BFRN"), fnum);
        banque->setValue(u("BCLI"), QString());
        banque->setValue(u("BCHQ"), cheque);
        banque->setValue(u("BCBA"), false);
        banque->setValue(u("BCDAT"), QString());
        banque->setValue(u("BGL1"), defaultPayable);
        banque->setValue(u("BMONT1"), total);
        banque->setValue(u("BMNT"), total);
        banque->setValue(u("BPROV"), QString());
        banque->post();
        banque->sync();
    }

    // A payable's deductions are withheld: positive amounts on their accounts.
    std::array<QString, kDocumentSlots> accounts = ledger.deductionAccounts;
    std::array<double, kDocumentSlots> absolute = in.deductions;
    for (double &d : absolute)
        d = std::fabs(d);
    DocumentInput distribution = in;
    distribution.deductions = absolute;
    writeDistribution(*trans, distribution, u("P") + pcompte, accounts, 1.0);
    return pcompte;
}

QString CreateCAR(const QString &folder, const LedgerSettings &ledger, const DocumentInput &in)
{
    auto client = openTable(folder, "CLIENT", true);
    client->setOrder(u("CNUM"));
    if (!findParty(*client, u("CNUM"), in.party))
        return {};
    const TaxSettings tax = taxSettings(folder);
    auto rcvbil = openTable(folder, "RCVBIL");
    auto trans = openTable(folder, "TRANS");

    const bool taxed = in.description != u(kOverpayment);
    LineRules rules;
    rules.federalOnAmount = taxed && !client->text(u("CTXF")).isEmpty();
    rules.federalOnAmountAccount = tax.federalCollected;
    rules.provincialOnAmount = taxed && !client->text(u("CTXP")).isEmpty();
    rules.provincialOnAmountAccount = tax.provincialCollected;
    for (int sign = 0; sign < 2; ++sign) {
        rules.federalBaseAccount[sign] = tax.federalPaid;
        rules.provincialBaseAccount[sign] = tax.provincialPaid;
    }
    rules.deductionAccounts = ledger.deductionAccounts;
    rules.deductionAccounts[4] = u(kReceivableDeduction5Account);
    const double line1 = storedAmount(*rcvbil, u("RMONT1"), in.amount);
    const std::vector<AmountLine> lines = amountLines(in, line1, tax, rules);
    checkDocument(in, *rcvbil, "RNOGL", *trans, lines, "RGL");

    const std::map<QString, qint64> numbers = reserveNumbers(folder, {u("SNEXTR")});
    const QString rcompte = documentNumber(numbers.at(u("SNEXTR")));

    rcvbil->append();
    rcvbil->setValue(u("RCOMPTE"), rcompte);
    rcvbil->setValue(u("RDATE"), fmt::date(in.date));
    rcvbil->setValue(u("RCLI"), client->text(u("CNUM")));
    rcvbil->setValue(u("RCLINOM"), fitted(*rcvbil, u("RCLINOM"), client->text(u("CNOM"))));
    rcvbil->setValue(u("RNOGL"), in.counterpartAccount);
    rcvbil->setValue(u("RCOMCLI"), fitted(*rcvbil, u("RCOMCLI"), in.reference));
    rcvbil->setValue(u("RDESC"), fitted(*rcvbil, u("RDESC"), in.description));
    rcvbil->setValue(u("RCREDIT"), false);
    const double total = writeLines(*rcvbil, lines, "RGL", "RMONT");
    rcvbil->setValue(u("RTOTAL"), total);
    rcvbil->setValue(u("RSOLDE"), total);
    rcvbil->post();
    rcvbil->sync();

    // A receivable's deductions lower it: negative amounts in the distribution.
    writeDistribution(*trans, in, u("R") + rcompte, rules.deductionAccounts, -1.0);
    return rcompte;
}

std::vector<OpenReceivable> openReceivables(const QString &folder, const QString &employee)
{
    auto rcvbil = openTable(folder, "RCVBIL", true);
    rcvbil->setOrder(u("RCLI"));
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
    if (typed.isEmpty() || typed == u("0"))
        return std::nullopt;
    const std::optional<double> parsed = fmt::parseNumber(typed);
    if (!parsed)
        throw UserError(u("Le montant à rembourser « %1 » n'est pas un nombre.").arg(typed));
    if (deduction < 1 || deduction > avantage::kOtherCount)
        throw UserError(u("La déduction %1 n'existe pas (1 à 20).").arg(deduction));

    auto rcvbil = openTable(folder, "RCVBIL");
    rcvbil->setOrder(u("RCOMPT"));
    if (rcompte.isEmpty() || !rcvbil->findKey({rcompte}))
        throw UserError(u("Le compte à recevoir %1 n'existe pas.").arg(rcompte));
    const double amount = storedAmount(*rcvbil, u("RSOLDE"), *parsed);
    const double balance = rcvbil->number(u("RSOLDE"));
    // The pay would withhold the whole amount while the receivable only owes its balance.
    if (amount > balance)
        throw UserError(u("Le montant à rembourser (%1) dépasse le solde du compte (%2).")
                            .arg(fmt::numberGrouped(amount, 2), fmt::numberGrouped(balance, 2)));

    auto rcvacm = openTable(folder, "RCVACM");
    rcvacm->setOrder(u("RANOPA"));
    int payment = 1;
    for (bool more = rcvacm->findNearest({rcompte + u("-01")});
         more && !rcvacm->eof() && rcvacm->text(u("RANOPAI")).left(6) == rcompte;
         more = rcvacm->next())
        ++payment;
    if (payment > 99)
        throw UserError(u("Le compte %1 a déjà 99 encaissements.").arg(rcompte));

    QString bankAccount;
    {
        auto dedadd = openTable(folder, "DEDADD", true);
        const quint32 recno = avantage::kFirstOtherDeductionRecord - 1 + deduction;
        // A file with fewer records has no definition at that place.
        if (recno <= dedadd->recordCount()) {
            dedadd->goTo(recno);
            bankAccount = dedadd->text(u("DPOST"));
        }
    }
    auto banque = openTable(folder, "BANQUE");

    const QString seq = documentNumber(reserveNumbers(folder, {u("SNEXTB")}).at(u("SNEXTB")));
    const QString client = rcvbil->text(u("RCLI"));
    const QString description = rcvbil->text(u("RDESC"));
    const QString anopai = rcompte + u("-") + u("%1").arg(payment, 2, 10, QLatin1Char('0'));

    rcvacm->append();
    rcvacm->setValue(u("RANOPAI"), anopai);
    rcvacm->setValue(u("RADATE"), ledger.periodEnd);
    rcvacm->setValue(u("RABNQ"), bankAccount);
    rcvacm->setValue(u("RACREDIT"), false);
    rcvacm->setValue(u("RARET"), false);
    rcvacm->setValue(u("RASEQ"), seq);
    rcvacm->setValue(u("RAMONT"), rcvbil->flag(u("RCREDIT")) ? -amount : amount);
    rcvacm->post();
    rcvacm->sync();

    banque->append();
    banque->setValue(u("BNUM"), seq);
    banque->setValue(u("BGLB"), bankAccount);
    banque->setValue(u("BDAT"), ledger.periodEnd);
    banque->setValue(u("BNOM"), u("Encaissement par la paie"));
    banque->setValue(u("BTYP"), u("1"));
    banque->setValue(u("BCLI"), client);
    banque->setValue(u("BMNT"), amount);
    banque->setValue(u("BPROV"), u("R"));
    banque->setValue(u("AVI"), u("Z"));
    banque->setValue(u("BFLOT"), false);
    banque->setValue(u("BGL1"), rcvbil->text(u("RNOGL")));
    banque->setValue(u("BMONT1"), amount);
    banque->post();
    banque->sync();

    // The balance left as the file keeps it: 50.01 − 50.00 must stay a cent, not fall
    // below 0.01 through the double's noise.
    const double left = storedAmount(*rcvbil, u("RSOLDE"), balance - amount);
    rcvbil->edit();
    rcvbil->setValue(u("RSOLDE"), left < 0.01 ? 0.0 : left);
    rcvbil->post();
    rcvbil->sync();

    return Repayment{anopai, seq, amount,
                     description + u(" Solde à rembourser : ")
                         + fmt::numberGrouped(balance - amount, 2)};
}

}  // namespace lumbra::accounting
