/*
 * Writes a checked transfer plan into the AVANTAGE tables and the pay database in two phases, and
 * a later run can complete either phase. The payable phase works on each payable not yet on file:
 * it reserves numbers, writes the supplier, notes the supplier totals in one transaction, and then
 * writes whatever payable, payment, bank record or distribution is missing. It then syncs, applies
 * the totals and clears the notes. The payroll phase writes each unmarked pay row's SAISIE entries
 * with their deduction and revenue lines, syncs the tables, then marks those rows transferred in
 * one transaction. An optional stage callback names each write as it happens, and an optional seed
 * makes the entry codes repeatable.
 */
#include "accounting/pay_transfer_writing.h"
#include "app/text.h"

#include "accounting/supplier_totals_journal.h"
#include "app/errors.h"
#include "data/avantage/ava_table.h"
#include "data/record_writer.h"
#include "data/transaction.h"

#include <QDateTime>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace lumbra::accounting::transfer {

namespace {

using avantage::AvaTable;

// Two nulls match, and a null never matches a non-null. When both values convert to double they
// compare as numbers, so "10" and 10.0 match. Otherwise their text is compared.
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    bool aNumber = false;
    bool bNumber = false;
    const double x = a.toDouble(&aNumber);
    const double y = b.toDouble(&bNumber);
    if (aNumber && bNumber)
        return x == y;
    return a.toString() == b.toString();
}

/// Refuses to mark a pay row that changed since the plan read it: its entries book
/// the values read then, and the row must stay to be transferred with the new ones.
void refuseChangedSince(const RowPlan &plan, const data::Record &row)
{
    // Booked keys and row columns are both uppercased, so a column matches its booked value
    // whatever the case of its name.
    QVariantMap booked;
    for (auto it = plan.booked.begin(); it != plan.booked.end(); ++it)
        booked.insert(it.key().toUpper(), it.value());
    for (const QString &column : row.columns()) {
        const QString key = column.toUpper();
        // The plan never booked TRANS_PAIE or IMPRIME, so they are skipped. A column the plan did
        // not book has no value to compare against.
        if (key == u("TRANS_PAIE") || key == u("IMPRIME") || !booked.contains(key))
            continue;
        if (!sameValue(booked.value(key), row.value(column)))
            throw UserError(u("La paie de l'employé %1 a changé pendant le transfert : "
                              "elle n'est pas marquée transférée. Vérifiez-la, puis relancez le transfert.")
                                .arg(plan.epnum));
    }
}

}  // namespace

TransferWriting::TransferWriting(PayrollTables &tables, AvantageDocuments &docs,
                                 data::RecordWriter &writer, const PayTransferHooks &hooks,
                                 PayTransferCounts &counts)
    : t_(tables), docs_(docs), writer_(writer), hooks_(hooks), counts_(counts)
{
    // A seed given in the hooks makes entryCode produce the same codes on every run. Without one,
    // the clock in milliseconds is mixed with one random_device draw.
    std::mt19937_64::result_type seed = hooks.seed
        ? *hooks.seed
        : std::mt19937_64::result_type(QDateTime::currentMSecsSinceEpoch())
              ^ std::random_device{}();
    random_.seed(seed);
}

void TransferWriting::stage(std::string_view name)
{
    // The hook is optional. Each write below calls this with its own name right after posting, so
    // a caller can follow the run write by write.
    if (hooks_.stage)
        hooks_.stage(name);
}

void TransferWriting::payables(const Plan &plan, const QString &periodEnd)
{
    // Only needed payables get a run, kept in plan order. The writing loop walks the plan in that
    // same order and advances the run iterator only on needed payables, so each run stays paired
    // with its plan.
    std::vector<PayableRun> runs;
    for (const PayablePlan &p : plan.payables) {
        if (p.needed)
            runs.push_back({&p, docs_.findPayable(p.fnum, periodEnd), {}, 0, false});
    }
    // Numbers and the supplier come first for payables not on file. This way noteTotals finds each
    // supplier and knows each payable number before anything is posted.
    for (PayableRun &r : runs) {
        if (!r.onFile)
            startPayable(r);
    }
    noteTotals(runs);
    try {
        const int total = int(plan.payables.size());
        // Progress counts every payable of the plan, needed or not, so done ends equal to total.
        int done = 0;
        auto run = runs.begin();
        for (const PayablePlan &p : plan.payables) {
            if (p.needed)
                payable(*run++, periodEnd);
            if (hooks_.progress)
                hooks_.progress(++done, total);
        }
        // The totals only once the payables are durable: a stop between the two leaves
        // the totals as noted, which the next run completes; never totals added for a
        // payable that is not on file.
        docs_.sync();
        for (const PayableRun &r : runs) {
            if (r.note)
                addTotals(r);
        }
        durable();
    } catch (...) {
        // Notes of payables that never began posting are dropped before the exception goes on.
        // Notes of payables that began posting are kept.
        dropUnposted(runs);
        throw;
    }
    QList<qint64> notes;
    for (const PayableRun &r : runs) {
        if (r.note)
            notes << r.note;
    }
    // Notes are cleared only after both the payables and their totals are durable. A run that
    // stops before this point leaves them on file.
    SupplierTotalsJournal::clear(writer_.database(), notes);
}

void TransferWriting::payroll(const Plan &plan)
{
    for (const RowPlan &r : plan.rows) {
        if (!r.marked)
            entries(r);
    }
    // The entries are synced before any row is marked, so a marked row never has entries that
    // exist only in memory.
    durable();
    data::Transaction tx(writer_.database());
    for (const RowPlan &r : plan.rows) {
        if (r.marked)
            continue;
        data::Record row = writer_.load(u("SDERP"), r.rowId);
        // The row is reloaded inside the transaction and compared before it is edited. A value
        // changed since planning throws before this row gets its mark.
        refuseChangedSince(r, row);
        writer_.edit(row);
        row.setValue(u("TRANS_PAIE"), true);
        writer_.post(row);
        ++counts_.rowsTransferred;
        stage("row-marked");
    }
    tx.commit();
}

void TransferWriting::durable()
{
    docs_.sync();
    // The AVANTAGE documents are synced first, then the pay tables.
    t_.sync();
}

/// The numbers and the supplier of a payable this run writes.
void TransferWriting::startPayable(PayableRun &r)
{
    const PayablePlan &p = *r.plan;
    // The payable, bank and cheque numbers are reserved here once, and payable() uses them. A
    // deposit takes no cheque number.
    r.reserved = docs_.reserve({.payable = true, .bank = true, .cheque = !p.deposit});
    AvaTable &f = *t_.fourni;
    // The supplier is edited if its FNUM is on file and appended otherwise. Either way it gets the
    // plan's values.
    if (f.findKey({p.fnum})) {
        f.edit();
    } else {
        f.append();
        f.setValue(u("FNUM"), p.fnum);
    }
    setValues(f, p.supplier);
    f.post();
    stage("supplier");
}

/// The supplier totals of every payable this run writes, noted in one transaction
/// before the first of them is posted.
void TransferWriting::noteTotals(std::vector<PayableRun> &runs)
{
    // All notes of the phase go into one transaction, committed after the loop. Only runs this run
    // started get a note, so r.note stays 0 for payables already on file.
    data::Transaction tx(writer_.database());
    AvaTable &f = *t_.fourni;
    for (PayableRun &r : runs) {
        if (r.onFile)
            continue;
        const PayablePlan &p = *r.plan;
        // startPayable posted this supplier just before. If it cannot be found now, no note can be
        // taken.
        if (!f.findKey({p.fnum}))
            throw UserError(u("Le fournisseur %1 a disparu de « %2 ».").arg(p.fnum, f.fileName()));
        r.note = SupplierTotalsJournal::note(writer_.database(), f, p.fnum, r.reserved->payable,
                                             p.supplierAmount);
        stage("totals-noted");
    }
    tx.commit();
}

/// A failed run's notes of payables it never began to post are of no use: dropped, so
/// that only the notes to finish wait. (Best effort: the next run drops them anyway.)
void TransferWriting::dropUnposted(const std::vector<PayableRun> &runs)
{
    // Only notes whose payable never reached posting are dropped. A payable that began posting may
    // already be on file and still needs its totals.
    QList<qint64> unposted;
    for (const PayableRun &r : runs) {
        if (r.note && !r.posting)
            unposted << r.note;
    }
    try {
        // Errors here are swallowed so that the exception being handled is the one rethrown.
        SupplierTotalsJournal::clear(writer_.database(), unposted);
    } catch (...) {
    }
}

void TransferWriting::addTotals(const PayableRun &r)
{
    const PayablePlan &p = *r.plan;
    AvaTable &f = *t_.fourni;
    if (!f.findKey({p.fnum}))
        throw UserError(u("Le fournisseur %1 a disparu de « %2 ».").arg(p.fnum, f.fileName()));
    // When apply refuses because the totals were changed elsewhere, the run does not fail. It
    // records a warning naming the supplier, the payable and its amount to two decimals.
    if (!SupplierTotalsJournal::apply(writer_.database(), f, r.note)) {
        counts_.warnings << u("Les totaux du fournisseur %1 (FACM, FACA, FACD) ont été "
                              "modifiés par un autre programme pendant le transfert : "
                              "la facture %2 de %3 $ n'y a pas été ajoutée.")
                                .arg(p.fnum, r.reserved->payable,
                                     QString::number(p.supplierAmount, 'f', 2));
    }
    stage("supplier-totals");
}

void TransferWriting::payable(PayableRun &r, const QString &periodEnd)
{
    const PayablePlan &p = *r.plan;
    // Numbers are reserved once, when the first record needing them is missing.
    std::optional<DocumentNumbers> &reserved = r.reserved;
    const NumbersWanted paymentNumbers{.bank = true, .cheque = !p.deposit};
    QString number;
    double total = 0;
    QString account;  // PGL1, the contract lines' account
    // A payable left by an earlier run keeps its number, total and first line's account. Otherwise
    // posting is set before the write, so that if the run fails its note survives dropUnposted.
    if (r.onFile) {
        number = r.onFile->number;
        total = r.onFile->total;
        account = r.onFile->firstAccount;
    } else {
        r.posting = true;
        docs_.write(p.payable, reserved->payable);
        ++counts_.payables;
        number = reserved->payable;
        total = p.total;
        account = p.payable.lines.front().account;
    }

    PayablePayment payment = p.payment;
    // The payment key is the payable number plus "-01", so payable 000123 gives payment 000123-01.
    // A payment found on file keeps its own sequence and cheque, and the bank record uses them.
    if (const auto onFile = docs_.findPayablePayment(number + u("-01"))) {
        payment = *onFile;
    } else {
        // A payable found on file got no numbers from startPayable. Its bank and cheque numbers
        // are therefore reserved only here, when its payment is missing.
        if (!reserved)
            reserved = docs_.reserve(paymentNumbers);
        payment.payment = number + u("-01");
        payment.amount = total;
        // A deposit's payment carries cheque "0", and its bank record carries an empty cheque.
        payment.cheque = p.deposit ? u("0") : QString::number(reserved->cheque);
        payment.sequence = reserved->bank;
        docs_.write(payment);
        ++counts_.payments;
    }

    // The bank record is looked up by the payment's sequence. A re-run therefore writes it even
    // when the payment already exists.
    if (!docs_.hasBankRecord(payment.sequence)) {
        BankRecord bank = p.bank;
        bank.sequence = payment.sequence;
        bank.cheque = p.deposit ? QString() : payment.cheque;
        bank.amount = total;
        docs_.write(bank);
        ++counts_.bankRecords;
    }

    // The contract lines go to the payable's account as the file has it.
    std::vector<DistributionLine> lines = p.distribution;
    // The first contractLines lines of the distribution are the contract lines. Each takes the
    // account the payable has on file, which for a payable left by an earlier run comes from its
    // first line.
    for (int n = 0; n < p.contractLines; ++n)
        lines[size_t(n)].account = account;
    // The distribution is keyed by "P" plus the payable number, and the number of lines it wrote
    // is added to the count.
    counts_.distributionLines += docs_.writeDistribution(u("P") + number, periodEnd, lines);
}

QString TransferWriting::entryCode()
{
    // The alphabet has 36 characters, and each of the ten positions is drawn uniformly from it.
    static const QString alphabet = u("0ABCDEFGHIJKLMNOPQRSTUVWXYZ123456789");
    std::uniform_int_distribution<int> pick(0, int(alphabet.size()) - 1);
    QString code;
    for (int i = 0; i < 10; ++i)
        code += alphabet[pick(random_)];
    return code;
}

/// The row's entries not yet in SAISIE, in their order (a run that stopped wrote a
/// first part of them), and the lines of the first one that are missing.
void TransferWriting::entries(const RowPlan &r)
{
    // A row without entries writes neither entries nor lines.
    if (r.entries.empty())
        return;
    AvaTable &s = *t_.saisie;
    std::vector<std::pair<quint32, QString>> existing;  // (record, SADDID)
    // findKey lands on the first record for the row's key. The scan collects every following
    // record with the same SEMP, SFIN, SDATE and SCONT.
    if (s.findKey(r.entryKey)) {
        const QString semp = s.text(u("SEMP")), sfin = s.text(u("SFIN")),
                      sdate = s.text(u("SDATE")), scont = s.text(u("SCONT"));
        for (; !s.eof() && s.text(u("SEMP")) == semp && s.text(u("SFIN")) == sfin
               && s.text(u("SDATE")) == sdate && s.text(u("SCONT")) == scont;
             s.next())
            existing.push_back({s.recno(), s.text(u("SADDID"))});
    }
    // Sorting by record number puts the existing entries in append order. For example, with three
    // planned entries and two on file, k 0 and 1 reuse their SADDID codes and k 2 is appended with
    // a new code.
    std::sort(existing.begin(), existing.end());
    for (size_t k = 0; k < r.entries.size(); ++k) {
        QString code;
        if (k < existing.size()) {
            code = existing[k].second;
        } else {
            code = entryCode();
            s.append();
            s.setValue(u("SADDID"), code);
            setValues(s, r.entries[k]);
            s.post();
            ++counts_.payrollEntries;
            stage("entry");
        }
        // Only the first entry receives deduction and revenue lines, under its code. These lines
        // are completed whether that entry is new or reused.
        if (k == 0)
            lines(code, r);
    }
}

void TransferWriting::lines(const QString &code, const RowPlan &r)
{
    const auto write = [&](AvaTable &t, const FieldValues &line, const QString &codeField,
                           int &count, std::string_view name) {
        // The slot is the line's first field, which must be the named code field. Together with
        // the entry code it keys the line, so a line already on file is skipped.
        const QString slot = line.front().second.toString();
        Q_ASSERT(line.front().first == codeField);
        if (t.findKey({code, slot}))
            return;
        t.append();
        t.setValue(u("SADDID"), code);
        setValues(t, line);
        t.post();
        ++count;
        stage(name);
    };
    for (const FieldValues &line : r.deductions)
        write(*t_.saided, line, u("SCODDED"), counts_.deductionLines, "deduction-line");
    for (const FieldValues &line : r.revenues)
        write(*t_.sairev, line, u("SCODREV"), counts_.revenueLines, "revenue-line");
}

}  // namespace lumbra::accounting::transfer
