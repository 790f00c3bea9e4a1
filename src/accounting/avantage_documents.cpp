/*
 * Reads and writes the AVANTAGE accounting tables behind AvantageDocuments: SOLDE, the payable and
 * receivable bills, their payments, BANQUE, TRANS, FOURNI and CLIENT. Impl opens each table on
 * first use with a fixed order and keeps it open for later calls, and it remembers which ones were
 * opened writable so that sync() flushes only those. Each kind of document becomes a list of field
 * values through a *Fields helper. check() runs fitRecord over that list without writing anything,
 * while write() sends the same list through Impl::append, which fits, appends, sets and posts the
 * record and then reports a stage. The SOLDE counters hand out document and cheque numbers.
 */
#include "accounting/avantage_documents.h"
#include "app/text.h"

#include "app/errors.h"
#include "data/avantage/ava_table.h"
#include "data/dbf/dbf_table.h"
#include "data/dbf/field_format.h"

#include <QSet>

#include <cmath>
#include <map>
#include <set>
#include <tuple>

namespace lumbra::accounting {

namespace {

using avantage::AvaTable;

/// The provincial tax: on the amount plus the federal tax, at 9.5 %.
constexpr double kProvincialTaxRate = 0.095;

// Looks the name up in the table's layout and throws a UserError naming the field and the file
// when it is absent, so callers always receive a valid reference.
const dbf::FieldInfo &fieldOf(AvaTable &t, const QString &field)
{
    const dbf::FieldInfo *f = t.dbf().layout().find(field.toStdString());
    if (!f)
        throw UserError(u("Le champ %1 manque dans « %2 ».").arg(field, t.fileName()));
    return *f;
}

/// Names, descriptions and references, cut to their field; every other text is a key,
/// an account or a code, which a cut would turn into another one.
bool cutToField(const QString &field)
{
    // Built once. The lookup goes through toUpper, so a lowercase field name matches too.
    static const QSet<QString> cut = {u("FNOM"),    u("FADR"),     u("FVIL"),   u("FCOD"),
                                      u("FTEL"),    u("PFNOM"),    u("PFCTFOUR"), u("PDESC"),
                                      u("RCLINOM"), u("RCOMCLI"),  u("RDESC"),  u("BNOM")};
    return cut.contains(field.toUpper());
}

QString whose(const QString &context)
{
    // An empty context gives an empty string, so messages then carry no parenthesis; the context
    // "X" gives " (X)".
    return context.isEmpty() ? QString() : u(" (%1)").arg(context);
}

/// An amount as the field keeps it; unchanged when the field cannot hold it (the
/// record's check refuses it, naming whose it is).
double keptAmount(AvaTable &t, const QString &field, double value)
{
    const dbf::FieldInfo &f = fieldOf(t, field);
    std::string text;
    // On a failed format the raw value is returned, so total() still sums; fitRecord later refuses
    // the record.
    if (!dbf::formatNumericText(value, f.length, f.decimals, text))
        return value;
    // The value goes through the field's text form and back, so the caller gets the amount rounded
    // as the field will keep it.
    return dbf::parseNumericText(text).value_or(value);
}

bool isPayable(AccountDocument::Kind kind)
{
    return kind == AccountDocument::Kind::Payable;
}

/// The fields of a document; the number (PCOMPTE / RCOMPTE) only when given.
FieldValues documentFields(const AccountDocument &doc, const QString &number, double total)
{
    const bool payable = isPayable(doc.kind);
    FieldValues f;
    // check() passes an empty number, so PCOMPTE/RCOMPTE is neither checked nor written there.
    if (!number.isEmpty())
        f.push_back({payable ? u("PCOMPTE") : u("RCOMPTE"), number});
    if (payable) {
        f.insert(f.end(), {{u("PDATE"), doc.date},
                           {u("PFOUR"), doc.party},
                           {u("PFNOM"), doc.partyName},
                           {u("PNOGL"), doc.account},
                           {u("PCALCF"), false},
                           {u("PCALCP"), false},
                           {u("PFCTFOUR"), doc.reference},
                           {u("PDESC"), doc.description}});
    } else {
        f.insert(f.end(), {{u("RDATE"), doc.date},
                           {u("RCLI"), doc.party},
                           {u("RCLINOM"), doc.partyName},
                           {u("RNOGL"), doc.account},
                           {u("RCOMCLI"), doc.reference},
                           {u("RDESC"), doc.description},
                           {u("RCREDIT"), false}});
    }
    const QString gl = payable ? u("PGL%1") : u("RGL%1");
    const QString amount = payable ? u("PMONT%1") : u("RMONT%1");
    // Line index 0 fills PGL1/PMONT1, and so on. Nothing caps the count here; check() refuses
    // documents with more than kAmountLines lines.
    for (size_t n = 0; n < doc.lines.size(); ++n) {
        f.push_back({gl.arg(n + 1), doc.lines[n].account});
        f.push_back({amount.arg(n + 1), doc.lines[n].amount});
    }
    f.push_back({payable ? u("PTOTAL") : u("RTOTAL"), total});
    // A document born paid is written with a balance of zero; otherwise the balance is the whole
    // total.
    f.push_back({payable ? u("PSOLDE") : u("RSOLDE"), doc.bornPaid ? 0.0 : total});
    return f;
}

FieldValues paymentFields(const PayablePayment &p)
{
    return {{u("PANOPAI"), p.payment}, {u("PADATE"), p.date},        {u("PAMONT"), p.amount},
            {u("PACHEQ"), p.cheque},   {u("PABNQ"), p.bankAccount}, {u("PASEQ"), p.sequence}};
}

FieldValues receiptFields(const ReceivableReceipt &r)
{
    return {{u("RANOPAI"), r.payment},  {u("RADATE"), r.date},    {u("RABNQ"), r.account},
            {u("RACREDIT"), false},     {u("RARET"), false},      {u("RASEQ"), r.sequence},
            {u("RAMONT"), r.amount}};
}

FieldValues bankFields(const BankRecord &b)
{
    // The amount goes into both BMONT1 and BMNT.
    FieldValues f = {{u("BNUM"), b.sequence}, {u("BGLB"), b.bankAccount}, {u("BDAT"), b.date},
                     {u("BNOM"), b.name},     {u("BTYP"), b.type},        {u("BCLI"), b.client},
                     {u("BGL1"), b.counterpart}, {u("BMONT1"), b.amount}, {u("BMNT"), b.amount},
                     {u("BPROV"), b.origin}};
    // Outgoing records carry supplier and cheque fields, all others the advice fields.
    if (b.flow == BankRecord::Flow::Out) {
        f.insert(f.end(), {{u("BFRN"), b.supplier},
                           {u("BCHQ"), b.cheque},
                           {u("BCBA"), false},
                           {u("BCDAT"), QString()}});
    } else {
        f.insert(f.end(), {{u("AVI"), b.advice}, {u("BFLOT"), false}});
    }
    return f;
}

FieldValues distributionFields(const DistributionLine &l, const QString &date, const QString &seq)
{
    FieldValues f = {{u("TCONUM"), l.contract}, {u("TNOGL"), l.account}, {u("TDATE"), date}};
    // check() passes an empty sequence, so TNOSEQ is only set when a distribution is written.
    if (!seq.isEmpty())
        f.push_back({u("TNOSEQ"), seq});
    f.push_back({u("TMNT"), l.amount});
    return f;
}

}  // namespace

// Walks the values in place. A string going into a 'C' field passes when it fits, is cut to the
// field's length when the field is in the cut set, and otherwise throws. A double going into an
// 'N' or 'F' field must format to the field's width. Other pairs pass unchecked. Because cuts
// change values, a caller that writes afterwards writes the cut text.
void fitRecord(AvaTable &t, FieldValues &values, const QString &context)
{
    for (auto &[field, value] : values) {
        const dbf::FieldInfo &f = fieldOf(t, field);
        if (value.typeId() == QMetaType::QString && f.type == 'C') {
            const QString text = value.toString();
            if (text.size() <= f.length)
                continue;
            if (cutToField(field)) {
                value = text.left(f.length);
                continue;
            }
            throw UserError(u("La valeur « %1 »%2 est trop longue pour le champ %3 de « %4 », "
                              "qui a %5 caractères.")
                                .arg(text, whose(context), field, t.fileName())
                                .arg(f.length));
        }
        if (value.typeId() == QMetaType::Double && (f.type == 'N' || f.type == 'F')) {
            std::string out;
            if (!dbf::formatNumericText(value.toDouble(), f.length, f.decimals, out)) {
                throw UserError(u("Le montant %1%2 ne tient pas dans le champ %3 de « %4 ».")
                                    .arg(QString::number(value.toDouble(), 'f', 2),
                                         whose(context), field, t.fileName()));
            }
        }
    }
}

void setValues(AvaTable &t, const FieldValues &values)
{
    for (const auto &[field, value] : values)
        t.setValue(field, value);
}

// Unlike keptAmount, this throws when the amount does not fit. A text that does not read back as a
// number yields 0.0.
double storedAmount(AvaTable &t, const QString &field, double value)
{
    const dbf::FieldInfo &f = fieldOf(t, field);
    std::string text;
    if (!dbf::formatNumericText(value, f.length, f.decimals, text))
        throw UserError(u("Le montant %1 ne tient pas dans le champ %2 de « %3 ».")
                            .arg(QString::number(value, 'f', 2), field, t.fileName()));
    return dbf::parseNumericText(text).value_or(0.0);
}

QString documentNumber(qint64 counter)
{
    // Pads to six digits by taking the rightmost six characters: 42 gives "000042", and 1234567
    // gives "234567".
    return (u("000000") + QString::number(counter)).right(6);
}

double SalesTaxes::provincial(double base) const
{
    // The base is grossed up by the federal rate first: a rate of 0.05 on 100 gives 1.05 × 100 ×
    // 0.095 = 9.975.
    return (federalRate + 1) * base * kProvincialTaxRate;
}

Party Party::supplier(const AvaTable &fourni)
{
    // Each tax flag is true when the party's tax number field is not empty.
    return {fourni.text(u("FNUM")), fourni.text(u("FNOM")), !fourni.text(u("FNUMTPS")).isEmpty(),
            !fourni.text(u("FNUMTVQ")).isEmpty()};
}

Party Party::client(const AvaTable &client)
{
    return {client.text(u("CNUM")), client.text(u("CNOM")), !client.text(u("CTXF")).isEmpty(),
            !client.text(u("CTXP")).isEmpty()};
}

// ---------------------------------------------------------------------------------

struct AvantageDocuments::Impl {
    QString folder;
    // The stage hook may be empty; passed() checks for that before calling it.
    StageHook stage;
    /// Tables opened so far, by name.
    std::map<QString, std::unique_ptr<AvaTable>> tables;
    /// Those opened for writing.
    std::set<QString> written;

    /// The table, opened on first use with its order (an empty order: physical).
    AvaTable &table(const char *name, const char *order, bool readOnly = false)
    {
        // operator[] creates an empty slot. If open throws, the slot stays null and the next call
        // tries again.
        auto &slot = tables[u(name)];
        if (!slot) {
            // The read-only flag and the order only matter on the first open; later calls reuse
            // the table as it was opened.
            slot = AvaTable::open(folder, u(name), readOnly);
            slot->setOrder(u(order));
            if (!readOnly)
                written.insert(u(name));
        }
        return *slot;
    }
    AvaTable &solde()
    {
        // Every use of SOLDE reads or edits its first record. An empty table throws instead of
        // reading past the end.
        AvaTable &s = table("SOLDE", "");
        if (!s.first())
            throw UserError(u("La table SOLDE d'AVANTAGE est vide."));
        return s;
    }
    AvaTable &bill(AccountDocument::Kind kind)
    {
        // Payable bills are searched by supplier (order PFOUR) and receivable bills by account
        // number (order RCOMPT).
        return isPayable(kind) ? table("PYBBIL", "PFOUR") : table("RCVBIL", "RCOMPT");
    }
    AvaTable &pybacm() { return table("PYBACM", "PANOPA"); }
    AvaTable &rcvacm() { return table("RCVACM", "RANOPA"); }
    AvaTable &banque() { return table("BANQUE", "BNUM"); }
    AvaTable &trans() { return table("TRANS", "TRANS"); }

    void passed(std::string_view name) const
    {
        if (stage)
            stage(name);
    }

    /// Finds a party by its number in the order's key; false when it cannot be on file.
    static bool findParty(AvaTable &t, const QString &field, const QString &number)
    {
        // An empty number, or one longer than the key field, cannot be on file, so the search is
        // skipped.
        if (number.isEmpty() || number.size() > fieldOf(t, field).length)
            return false;
        return t.findKey({number});
    }

    void append(AvaTable &t, FieldValues fields, std::string_view stageName)
    {
        // The fields arrive by value, so the cuts made by fitRecord stay local. The empty context
        // leaves the messages without a parenthesis.
        fitRecord(t, fields, {});
        t.append();
        setValues(t, fields);
        t.post();
        // The stage is reported only after post has returned.
        passed(stageName);
    }
};

AvantageDocuments::AvantageDocuments(QString folder, StageHook stage)
    : d(std::make_unique<Impl>())
{
    d->folder = std::move(folder);
    d->stage = std::move(stage);
}

AvantageDocuments::~AvantageDocuments() = default;

SalesTaxes AvantageDocuments::taxes()
{
    AvaTable &s = d->solde();
    // STXPROGL1 is cut to its first five characters.
    return {s.number(u("SPTXF1")), s.text(u("STPSP")), s.text(u("STPSR")), s.text(u("STVQP1")),
            s.text(u("STXPROGL1")).left(5)};
}

QString AvantageDocuments::defaultPayableAccount()
{
    return d->solde().text(u("SDEFCAP"));
}

Counters AvantageDocuments::counters()
{
    AvaTable &s = d->solde();
    return {s.integer(u("SNEXTP")), s.integer(u("SNEXTR")), s.integer(u("SNEXTB")),
            s.integer(u("SNOCHQB1"))};
}

std::optional<Party> AvantageDocuments::findSupplier(const QString &fnum)
{
    AvaTable &f = d->table("FOURNI", "FNUM", true);
    if (!Impl::findParty(f, u("FNUM"), fnum))
        return std::nullopt;
    return Party::supplier(f);
}

std::optional<Party> AvantageDocuments::findClient(const QString &cnum)
{
    AvaTable &c = d->table("CLIENT", "CNUM", true);
    if (!Impl::findParty(c, u("CNUM"), cnum))
        return std::nullopt;
    return Party::client(c);
}

double AvantageDocuments::lineAmount(AccountDocument::Kind kind, double value)
{
    // Every line's amount is rounded through PMONT1/RMONT1's format, and the call throws when the
    // amount does not fit.
    return storedAmount(d->bill(kind), isPayable(kind) ? u("PMONT1") : u("RMONT1"), value);
}

double AvantageDocuments::receivableBalance(double value)
{
    return storedAmount(d->bill(AccountDocument::Kind::Receivable), u("RSOLDE"), value);
}

double AvantageDocuments::total(const AccountDocument &doc)
{
    AvaTable &t = d->bill(doc.kind);
    const QString amount = isPayable(doc.kind) ? u("PMONT%1") : u("RMONT%1");
    double sum = 0;
    // Only the first kAmountLines lines are summed. Each one is rounded as its own field keeps it
    // before being added, and the sum is then rounded as the total field keeps it.
    for (size_t n = 0; n < doc.lines.size() && n < size_t(kAmountLines); ++n)
        sum += keptAmount(t, amount.arg(n + 1), doc.lines[n].amount);
    return keptAmount(t, isPayable(doc.kind) ? u("PTOTAL") : u("RTOTAL"), sum);
}

void AvantageDocuments::check(const AccountDocument &doc, const QString &context)
{
    // The line count is refused before any table is touched: none, or more than kAmountLines.
    if (doc.lines.empty() || doc.lines.size() > size_t(kAmountLines)) {
        throw UserError(u("Ce compte%1 demanderait %2 lignes de montant ; AVANTAGE en permet "
                          "de une à dix. Rien n'a été écrit.")
                            .arg(whose(context))
                            .arg(doc.lines.size()));
    }
    // The total is computed here as write() computes it, so its fit is checked against
    // PTOTAL/RTOTAL and the balance field.
    FieldValues f = documentFields(doc, {}, total(doc));
    fitRecord(d->bill(doc.kind), f, context);
}

void AvantageDocuments::check(const PayablePayment &payment, const QString &context)
{
    FieldValues f = paymentFields(payment);
    fitRecord(d->pybacm(), f, context);
}

void AvantageDocuments::check(const ReceivableReceipt &receipt, const QString &context)
{
    FieldValues f = receiptFields(receipt);
    fitRecord(d->rcvacm(), f, context);
}

void AvantageDocuments::check(const BankRecord &record, const QString &context)
{
    FieldValues f = bankFields(record);
    fitRecord(d->banque(), f, context);
}

void AvantageDocuments::check(const std::vector<DistributionLine> &lines, const QString &date,
                              const QString &context)
{
    // Each line is checked on its own, with no sequence number.
    for (const DistributionLine &l : lines) {
        FieldValues f = distributionFields(l, date, {});
        fitRecord(d->trans(), f, context);
    }
}

DocumentNumbers AvantageDocuments::reserve(const NumbersWanted &wanted)
{
    AvaTable &s = d->solde();
    // All wanted counters are read and bumped within one edit and written by one post. The value
    // before the bump is handed out: SNEXTP at 41 gives payable "000041" and leaves 42.
    s.edit();
    DocumentNumbers n;
    const auto take = [&](const char *counter) {
        const qint64 value = s.integer(u(counter));
        s.setValue(u(counter), static_cast<double>(value + 1));
        return value;
    };
    if (wanted.payable)
        n.payable = documentNumber(take("SNEXTP"));
    if (wanted.receivable)
        n.receivable = documentNumber(take("SNEXTR"));
    if (wanted.bank)
        n.bank = documentNumber(take("SNEXTB"));
    // The cheque counter is returned as a number, not padded.
    if (wanted.cheque)
        n.cheque = take("SNOCHQB1");
    s.post();
    d->passed("reserved");
    return n;
}

void AvantageDocuments::startChequesAt(qint64 first)
{
    AvaTable &s = d->solde();
    // An unchanged counter is not rewritten.
    if (s.integer(u("SNOCHQB1")) == first)
        return;
    s.edit();
    s.setValue(u("SNOCHQB1"), static_cast<double>(first));
    s.post();
}

int AvantageDocuments::nextReceiptNumber(const QString &rcompte)
{
    AvaTable &r = d->rcvacm();
    int payment = 1;
    // Starts at the nearest key to rcompte + "-01" and counts the receipts whose first six
    // characters of RANOPAI equal rcompte. With "-01" and "-02" already on file, the loop counts
    // two and answers 3.
    for (bool more = r.findNearest({rcompte + u("-01")});
         more && !r.eof() && r.text(u("RANOPAI")).left(6) == rcompte; more = r.next())
        ++payment;
    // The payment number has two digits, so a 100th receipt is refused.
    if (payment > 99)
        throw UserError(u("Le compte %1 a déjà 99 encaissements.").arg(rcompte));
    return payment;
}

std::optional<PayableOnFile> AvantageDocuments::findPayable(const QString &party,
                                                            const QString &date)
{
    AvaTable &p = d->bill(AccountDocument::Kind::Payable);
    // The PFOUR order is searched with two key values, supplier then date.
    if (!p.findKey({party, date}))
        return std::nullopt;
    return PayableOnFile{p.text(u("PCOMPTE")), p.number(u("PTOTAL")), p.text(u("PGL1"))};
}

std::optional<PayablePayment> AvantageDocuments::findPayablePayment(const QString &payment)
{
    AvaTable &p = d->pybacm();
    if (!p.findKey({payment}))
        return std::nullopt;
    return PayablePayment{p.text(u("PANOPAI")), p.text(u("PADATE")), p.number(u("PAMONT")),
                          p.text(u("PACHEQ")),  p.text(u("PABNQ")),  p.text(u("PASEQ"))};
}

bool AvantageDocuments::hasBankRecord(const QString &sequence)
{
    return d->banque().findKey({sequence});
}

std::optional<qint64> AvantageDocuments::firstChequeOnFile(qint64 first, qint64 last)
{
    std::optional<qint64> found;
    // No order keeps the cheque numbers: every record is read, once per transfer.
    for (const auto &[table, field] : {std::pair{&d->banque(), u("BCHQ")},
                                       std::pair{&d->pybacm(), u("PACHEQ")}}) {
        for (bool more = table->first(); more && !table->eof(); more = table->next()) {
            bool ok = false;
            // Text that is not a whole number sets ok to false, so that record is skipped.
            const qint64 cheque = table->text(field).trimmed().toLongLong(&ok);
            // A deposit's payment holds "0" and its bank record no cheque.
            if (ok && cheque > 0 && cheque >= first && cheque <= last
                && (!found || cheque < *found))
                found = cheque;
        }
    }
    return found;
}

std::optional<ReceivableOnFile> AvantageDocuments::findReceivable(const QString &rcompte)
{
    AvaTable &r = d->bill(AccountDocument::Kind::Receivable);
    // An empty account answers nullopt without searching.
    if (rcompte.isEmpty() || !r.findKey({rcompte}))
        return std::nullopt;
    return ReceivableOnFile{rcompte,
                            r.text(u("RCLI")),
                            r.text(u("RNOGL")),
                            r.text(u("RDESC")),
                            r.number(u("RSOLDE")),
                            r.flag(u("RCREDIT"))};
}

double AvantageDocuments::write(const AccountDocument &doc, const QString &number)
{
    // The returned sum is the one written as PTOTAL/RTOTAL, rounded as those fields keep it.
    const double sum = total(doc);
    d->append(d->bill(doc.kind), documentFields(doc, number, sum),
              isPayable(doc.kind) ? "payable" : "receivable");
    return sum;
}

void AvantageDocuments::write(const PayablePayment &payment)
{
    d->append(d->pybacm(), paymentFields(payment), "payment");
}

void AvantageDocuments::write(const ReceivableReceipt &receipt)
{
    d->append(d->rcvacm(), receiptFields(receipt), "receipt");
}

void AvantageDocuments::write(const BankRecord &record)
{
    d->append(d->banque(), bankFields(record), "bank-record");
}

int AvantageDocuments::writeDistribution(const QString &seq, const QString &date,
                                         const std::vector<DistributionLine> &lines)
{
    AvaTable &t = d->trans();
    const dbf::FieldInfo &tmnt = fieldOf(t, u("TMNT"));
    // For TMNT with 2 decimals the scale is 100, so 12.34 is compared as 1234 rather than as
    // floating values.
    const double scale = std::pow(10.0, tmnt.decimals);
    // An amount as the field keeps it, in its smallest unit.
    const auto kept = [&](double v) { return qint64(std::llround(v * scale)); };
    // A multiset, because the same line can be on file more than once.
    std::multiset<std::tuple<QString, QString, qint64>> present;
    // The records of seq sit together in the TRANS order; the loop stops at the first record with
    // another sequence.
    if (t.findKey({seq})) {
        for (; !t.eof() && t.text(u("TNOSEQ")) == seq; t.next())
            present.insert({t.text(u("TCONUM")), t.text(u("TNOGL")), kept(t.number(u("TMNT")))});
    }
    int written = 0;
    for (const DistributionLine &l : lines) {
        // A wanted line that matches a line on file by contract, account and kept amount uses that
        // line up and is not written. With two equal lines wanted and one on file, only one is
        // appended, so a repeated call writes only what is missing.
        const auto it =
            present.find({l.contract, l.account, kept(storedAmount(t, u("TMNT"), l.amount))});
        if (it != present.end()) {
            present.erase(it);
            continue;
        }
        d->append(t, distributionFields(l, date, seq), "distribution-line");
        ++written;
    }
    // The count of lines appended, not the count of lines given.
    return written;
}

void AvantageDocuments::setReceivableBalance(const QString &rcompte, double balance)
{
    AvaTable &r = d->bill(AccountDocument::Kind::Receivable);
    // The missing account is refused before any edit begins.
    if (!r.findKey({rcompte}))
        throw UserError(u("Le compte à recevoir %1 n'existe pas.").arg(rcompte));
    r.edit();
    r.setValue(u("RSOLDE"), balance);
    r.post();
    d->passed("receivable-balance");
}

avantage::AvaTable &AvantageDocuments::payables()
{
    return d->bill(AccountDocument::Kind::Payable);
}

void AvantageDocuments::sync()
{
    // written only holds names whose open succeeded, so at() always finds a table.
    for (const QString &name : d->written)
        d->tables.at(name)->sync();
}

}  // namespace lumbra::accounting
