#include "accounting/pay_transfer_writing.h"

#include "accounting/supplier_totals_journal.h"
#include "app/errors.h"
#include "data/avantage/ava_table.h"
#include "data/record_writer.h"

#include <QDateTime>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace lumbra::accounting::transfer {

namespace {

using avantage::AvaTable;

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

}  // namespace

TransferWriting::TransferWriting(PayrollTables &tables, AvantageDocuments &docs,
                                 data::RecordWriter &writer, const PayTransferHooks &hooks,
                                 PayTransferCounts &counts)
    : t_(tables), docs_(docs), writer_(writer), hooks_(hooks), counts_(counts)
{
    std::mt19937_64::result_type seed = hooks.seed
        ? *hooks.seed
        : std::mt19937_64::result_type(QDateTime::currentMSecsSinceEpoch())
              ^ std::random_device{}();
    random_.seed(seed);
}

void TransferWriting::stage(std::string_view name)
{
    if (hooks_.stage)
        hooks_.stage(name);
}

void TransferWriting::payables(const Plan &plan, const QString &periodEnd)
{
    const int total = int(plan.payables.size());
    int done = 0;
    for (const PayablePlan &p : plan.payables) {
        if (p.needed)
            payable(p, periodEnd);
        if (hooks_.progress)
            hooks_.progress(++done, total);
    }
}

void TransferWriting::payroll(const Plan &plan)
{
    for (const RowPlan &r : plan.rows) {
        if (r.marked)
            continue;
        entries(r);
        data::Record row = writer_.load(u("SDERP"), r.rowId);
        writer_.edit(row);
        row.setValue(u("TRANS_PAIE"), true);
        writer_.post(row);
        ++counts_.rowsTransferred;
        stage("row-marked");
    }
}

void TransferWriting::payable(const PayablePlan &p, const QString &periodEnd)
{
    // Numbers are reserved once, when the first record needing them is missing.
    std::optional<DocumentNumbers> reserved;
    const NumbersWanted paymentNumbers{.bank = true, .cheque = !p.deposit};
    QString number;
    double total = 0;
    QString account;  // PGL1, the contract lines' account
    if (const std::optional<PayableOnFile> onFile = docs_.findPayable(p.fnum, periodEnd)) {
        number = onFile->number;
        total = onFile->total;
        account = onFile->firstAccount;
    } else {
        NumbersWanted all = paymentNumbers;
        all.payable = true;
        reserved = docs_.reserve(all);
        AvaTable &f = *t_.fourni;
        if (f.findKey({p.fnum})) {
            f.edit();
        } else {
            f.append();
            f.setValue(u("FNUM"), p.fnum);
        }
        setValues(f, p.supplier);
        f.post();
        stage("supplier");
        const qint64 note = SupplierTotalsJournal::note(writer_.database(), f, p.fnum,
                                                        reserved->payable, p.supplierAmount);
        stage("totals-noted");

        docs_.write(p.payable, reserved->payable);
        ++counts_.payables;

        if (!f.findKey({p.fnum}))
            throw UserError(u("Le fournisseur %1 a disparu de « %2 ».").arg(p.fnum, f.fileName()));
        if (!SupplierTotalsJournal::apply(writer_.database(), f, note)) {
            counts_.warnings << u("Les totaux du fournisseur %1 (FACM, FACA, FACD) ont été "
                                  "modifiés par un autre programme pendant le transfert : "
                                  "la facture %2 de %3 $ n'y a pas été ajoutée.")
                                    .arg(p.fnum, reserved->payable,
                                         QString::number(p.supplierAmount, 'f', 2));
        }
        stage("supplier-totals");
        number = reserved->payable;
        total = p.total;
        account = p.payable.lines.front().account;
    }

    PayablePayment payment = p.payment;
    if (const auto onFile = docs_.findPayablePayment(number + u("-01"))) {
        payment = *onFile;
    } else {
        if (!reserved)
            reserved = docs_.reserve(paymentNumbers);
        payment.payment = number + u("-01");
        payment.amount = total;
        payment.cheque = p.deposit ? u("0") : QString::number(reserved->cheque);
        payment.sequence = reserved->bank;
        docs_.write(payment);
        ++counts_.payments;
    }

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
    for (int n = 0; n < p.contractLines; ++n)
        lines[size_t(n)].account = account;
    counts_.distributionLines += docs_.writeDistribution(u("P") + number, periodEnd, lines);
}

QString TransferWriting::entryCode()
{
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
    if (r.entries.empty())
        return;
    AvaTable &s = *t_.saisie;
    std::vector<std::pair<quint32, QString>> existing;  // (record, SADDID)
    if (s.findKey(r.entryKey)) {
        const QString semp = s.text(u("SEMP")), sfin = s.text(u("SFIN")),
                      sdate = s.text(u("SDATE")), scont = s.text(u("SCONT"));
        for (; !s.eof() && s.text(u("SEMP")) == semp && s.text(u("SFIN")) == sfin
               && s.text(u("SDATE")) == sdate && s.text(u("SCONT")) == scont;
             s.next())
            existing.push_back({s.recno(), s.text(u("SADDID"))});
    }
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
        if (k == 0)
            lines(code, r);
    }
}

void TransferWriting::lines(const QString &code, const RowPlan &r)
{
    const auto write = [&](AvaTable &t, const FieldValues &line, const QString &codeField,
                           int &count, std::string_view name) {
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
