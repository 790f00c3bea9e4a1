#pragma once

// The accounting documents the program writes into an AVANTAGE company, whatever
// operation they come from (the pay transfer, payables and receivables, repayments
// through pay, marketing): payables (PYBBIL), receivables (RCVBIL), payments of
// payables (PYBACM), receipts on receivables (RCVACM), bank records (BANQUE) and the
// distribution by contract (TRANS), with the numbers they take from SOLDE and the
// sales taxes of their amount lines.
//
// Numbers: SOLDE is read again, each counter wanted is advanced and the record is
// posted before any document uses the numbers taken, so that a crash wastes a number
// and never hands the same one out twice.
//
// Widths: each record can be checked before the first write of an operation (a
// refusal then writes nothing). Names, descriptions and references are cut to their
// field; any other text (keys, accounts, contracts, codes) that does not fit, and
// any amount the field cannot hold, refuses: a cut key would name something else.

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace lumbra::avantage {
class AvaTable;
}

namespace lumbra::accounting {

/// A payable or receivable has ten amount lines.
inline constexpr int kAmountLines = 10;

/// Field values of one record, in the order they are set.
using FieldValues = std::vector<std::pair<QString, QVariant>>;

/// Checks the values of a record of `table` against its fields before anything is
/// written: cuts names and descriptions to their field, refuses (UserError, French)
/// any other text longer than its field and any amount the field cannot hold.
/// `context` says whose record it is in the refusal ("employé 0001"); may be empty.
void fitRecord(avantage::AvaTable &table, FieldValues &values, const QString &context);

/// Sets the values on the record being written.
void setValues(avantage::AvaTable &table, const FieldValues &values);

/// The value a numeric field keeps of an amount: rounded to the field's decimals as
/// the engine writes it. Refuses an amount the field cannot hold.
double storedAmount(avantage::AvaTable &table, const QString &field, double value);

/// A document number: the rightmost six characters of "000000" + the counter.
QString documentNumber(qint64 counter);

/// The sales-tax settings of SOLDE and the taxes of a base.
struct SalesTaxes {
    double federalRate = 0;       ///< SPTXF1, a fraction
    QString federalPaid;          ///< STPSP
    QString federalCollected;     ///< STPSR
    QString provincialPaid;       ///< STVQP1
    QString provincialCollected;  ///< the first five characters of STXPROGL1

    double federal(double base) const { return federalRate * base; }
    /// On the base plus the federal tax, at 9.5 %: (SPTXF1 + 1) × base × 0.095.
    double provincial(double base) const;
};

/// A supplier (FOURNI) or client (CLIENT) as a document names it.
struct Party {
    QString number;              ///< FNUM / CNUM
    QString name;                ///< FNOM / CNOM
    bool federalTax = false;     ///< FNUMTPS / CTXF filled: the amount carries the tax
    bool provincialTax = false;  ///< FNUMTVQ / CTXP filled

    /// The supplier the FOURNI table stands on.
    static Party supplier(const avantage::AvaTable &fourni);
    /// The client the CLIENT table stands on.
    static Party client(const avantage::AvaTable &client);
};

/// One amount line: PGLn/PMONTn or RGLn/RMONTn.
struct AmountLine {
    QString account;
    double amount = 0;
};

/// A payable (PYBBIL) or receivable (RCVBIL), whatever operation makes it.
struct AccountDocument {
    enum class Kind { Payable, Receivable };
    Kind kind = Kind::Payable;
    QString party;        ///< PFOUR / RCLI
    QString partyName;    ///< PFNOM / RCLINOM
    QString date;         ///< PDATE / RDATE, "yyyy/mm/dd"
    QString account;      ///< PNOGL / RNOGL, the payable or receivable account
    QString reference;    ///< PFCTFOUR / RCOMCLI
    QString description;  ///< PDESC / RDESC
    std::vector<AmountLine> lines;  ///< line 1 first, ten at most
    /// Balance (PSOLDE / RSOLDE) 0 instead of the total: the pay transfer's payables
    /// are paid as they are born.
    bool bornPaid = false;
};

/// A payment of a payable (PYBACM).
struct PayablePayment {
    QString payment;      ///< PANOPAI: the payable number, "-01" added for pay cheques
    QString date;         ///< PADATE
    double amount = 0;    ///< PAMONT
    QString cheque;       ///< PACHEQ, "0" for a deposit
    QString bankAccount;  ///< PABNQ
    QString sequence;     ///< PASEQ, the bank record's number
};

/// A receipt on a receivable (RCVACM), neither credit nor holdback.
struct ReceivableReceipt {
    QString payment;   ///< RANOPAI: receivable number, "-" and the receipt on two digits
    QString date;      ///< RADATE
    QString account;   ///< RABNQ, the account credited
    QString sequence;  ///< RASEQ, the bank record's number
    double amount = 0; ///< RAMONT
};

/// A bank record (BANQUE).
struct BankRecord {
    /// Out: a payment to a supplier by cheque or deposit (BFRN, BCHQ, not reconciled).
    /// In: a receipt (BCLI, BPROV, AVI, not in float).
    enum class Flow { Out, In };
    Flow flow = Flow::Out;
    QString sequence;     ///< BNUM
    QString bankAccount;  ///< BGLB
    QString date;         ///< BDAT
    QString name;         ///< BNOM
    QString type;         ///< BTYP
    QString counterpart;  ///< BGL1
    double amount = 0;    ///< BMONT1 and BMNT
    QString supplier;     ///< BFRN (out)
    QString cheque;       ///< BCHQ (out)
    QString client;       ///< BCLI
    QString origin;       ///< BPROV
    QString advice;       ///< AVI (in)
};

/// One line of the distribution by contract (TRANS).
struct DistributionLine {
    QString contract;  ///< TCONUM
    QString account;   ///< TNOGL
    double amount = 0; ///< TMNT
};

/// The counters of SOLDE a document can take numbers from.
struct NumbersWanted {
    bool payable = false;     ///< SNEXTP
    bool receivable = false;  ///< SNEXTR
    bool bank = false;        ///< SNEXTB
    bool cheque = false;      ///< SNOCHQB1
};

/// Numbers reserved for documents; the ones not wanted stay empty (-1 for the cheque).
struct DocumentNumbers {
    QString payable;     ///< PCOMPTE
    QString receivable;  ///< RCOMPTE
    QString bank;        ///< BNUM, PASEQ, RASEQ
    qint64 cheque = -1;  ///< the cheque number given
};

/// SOLDE's counters as they stand.
struct Counters {
    qint64 nextPayable = 0;     ///< SNEXTP
    qint64 nextReceivable = 0;  ///< SNEXTR
    qint64 nextBank = 0;        ///< SNEXTB
    qint64 nextCheque = 0;      ///< SNOCHQB1
};

/// A payable on file, as a re-run of an operation completes it.
struct PayableOnFile {
    QString number;       ///< PCOMPTE
    double total = 0;     ///< PTOTAL
    QString firstAccount; ///< PGL1
};

/// A receivable on file.
struct ReceivableOnFile {
    QString number;       ///< RCOMPTE
    QString client;       ///< RCLI
    QString account;      ///< RNOGL
    QString description;  ///< RDESC
    double balance = 0;   ///< RSOLDE
    bool credit = false;  ///< RCREDIT: a credit note
};

/// The writer of an AVANTAGE company's documents for one operation. It opens the
/// tables it needs when first used, keeps them open for its life and closes them (a
/// sync point) when it ends. The operation opens an avantage::WriteGroup around it.
class AvantageDocuments {
public:
    /// Tests' and crash hooks' view of the writes: called after each step with
    /// "reserved", "payable", "receivable", "payment", "receipt", "bank-record",
    /// "distribution-line", "receivable-balance".
    using StageHook = std::function<void(std::string_view stage)>;

    explicit AvantageDocuments(QString folder, StageHook stage = {});
    ~AvantageDocuments();
    AvantageDocuments(const AvantageDocuments &) = delete;
    AvantageDocuments &operator=(const AvantageDocuments &) = delete;

    // Company settings (SOLDE).
    SalesTaxes taxes();
    QString defaultPayableAccount();  ///< SDEFCAP, also the counterpart of pay payments
    Counters counters();

    // Parties: nullopt when the number cannot be on file or is not.
    std::optional<Party> findSupplier(const QString &fnum);
    std::optional<Party> findClient(const QString &cnum);

    // Amounts as the files keep them.
    /// An amount line of a document of that kind (PMONTn / RMONTn).
    double lineAmount(AccountDocument::Kind kind, double value);
    /// A receivable's balance (RSOLDE), whose decimals differ between companies.
    double receivableBalance(double value);
    /// The document's total (PTOTAL / RTOTAL): the sum of its lines as kept (an amount
    /// a field cannot hold is left as it is, for check() to refuse).
    double total(const AccountDocument &doc);

    // Checks before the first write of an operation; each throws UserError (French).
    void check(const AccountDocument &doc, const QString &context = {});
    void check(const PayablePayment &payment, const QString &context = {});
    void check(const ReceivableReceipt &receipt, const QString &context = {});
    void check(const BankRecord &record, const QString &context = {});
    void check(const std::vector<DistributionLine> &lines, const QString &date,
               const QString &context = {});

    // Numbers.
    /// Reads SOLDE again, takes the next number of each counter wanted and posts the
    /// counters advanced before returning them.
    DocumentNumbers reserve(const NumbersWanted &wanted);
    /// The next cheque is `first` (posted only when SOLDE says otherwise).
    void startChequesAt(qint64 first);
    /// The number of the next receipt on receivable `rcompte`: one more than the
    /// receipts "rcompte-01" onward that it has.
    int nextReceiptNumber(const QString &rcompte);

    // What is on file, so that a re-run completes what a stop left.
    std::optional<PayableOnFile> findPayable(const QString &party, const QString &date);
    std::optional<PayablePayment> findPayablePayment(const QString &payment);
    bool hasBankRecord(const QString &sequence);
    /// The lowest cheque number from first to last (both included) that a bank record
    /// (BCHQ) or a payment of a payable (PACHEQ) already holds; nullopt when none does.
    std::optional<qint64> firstChequeOnFile(qint64 first, qint64 last);
    std::optional<ReceivableOnFile> findReceivable(const QString &rcompte);

    // Writing. Each record is checked again as it is written.
    /// Writes the document under its number; returns its total.
    double write(const AccountDocument &doc, const QString &number);
    void write(const PayablePayment &payment);
    void write(const ReceivableReceipt &receipt);
    void write(const BankRecord &record);
    /// Writes, under TNOSEQ `seq` ("P" or "R" + the number), the lines the file does
    /// not hold yet (contract, account and amount as kept); returns how many.
    int writeDistribution(const QString &seq, const QString &date,
                          const std::vector<DistributionLine> &lines);
    /// Sets a receivable's balance (RSOLDE).
    void setReceivableBalance(const QString &rcompte, double balance);

    /// PYBBIL, open for writing in its PFOUR order (the supplier totals' journal
    /// checks its payables there).
    avantage::AvaTable &payables();
    /// Forces every table written to disk.
    void sync();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace lumbra::accounting
