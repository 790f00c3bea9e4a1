#pragma once

// Payables and receivables written into AVANTAGE (CreateCAP, CreateCAR) and the
// repayment of an employee's receivables through his pay. Headless: each operation
// works on the DBF files of an AVANTAGE company folder and returns what it wrote.
//
// The documents go through AvantageDocuments, which reserves their numbers (a crash
// wastes a number, never repeats one). Everything that can refuse is checked before
// the first write, so that a refusal writes nothing.

#include "accounting/avantage_documents.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

namespace lumbra::accounting {

/// Tax flags, contract amounts and deductions come in fives.
inline constexpr int kDocumentSlots = 5;
/// Deduction 5 of a receivable is always booked to this account.
inline constexpr char kReceivableDeduction5Account[] = "33304";
/// The description that turns off the taxes on a receivable's amount.
inline constexpr char kOverpayment[] = "Surpaie";

/// What the documents take from the pay database's settings (CONSTANT).
struct LedgerSettings {
    std::array<QString, kDocumentSlots> deductionAccounts;  ///< NO_GL_D_I1 … NO_GL_D_I5
    QString bankAccount;                                     ///< NO_GL_BANQ
    QString periodEnd;                                       ///< DATE_FIN, "yyyy/mm/dd"
};

/// Reads LedgerSettings from the settings row of the pay database.
LedgerSettings ledgerSettings(QSqlDatabase pay);

/// The inputs of CreateCAP and CreateCAR, prepared by the caller.
struct DocumentInput {
    QString party;  ///< supplier (FOURNI.FNUM) or client (CLIENT.CNUM) number
    /// Flag i "O": deduction i lowers the tax base.
    std::array<QString, kDocumentSlots> taxFlags;
    QDate date;
    /// Amount i goes to contract i of `contracts`.
    std::array<double, kDocumentSlots> contractAmounts{};
    QStringList contracts;  ///< AVANTAGE contract numbers, at most five
    bool payNow = false;    ///< payables only: paid at once by cheque
    std::array<double, kDocumentSlots> deductions{};  ///< positive amounts withheld
    double amount = 0;
    QString counterpartAccount;    ///< PNOGL / RNOGL
    QString distributionAccount;   ///< PGL1 / RGL1 and TNOGL of the contract lines
    QString reference;             ///< PFCTFOUR / RCOMCLI
    QString description;           ///< PDESC / RDESC
};

/// Writes a payable in PYBBIL (paid at once in PYBACM and BANQUE when payNow) and its
/// distribution in TRANS. Returns the payable number (PCOMPTE), or an empty text when
/// nothing is written: supplier not on file, or amount and deduction 4 both zero.
/// Throws UserError (French) on a refusal, before anything is written.
QString CreateCAP(const QString &folder, const LedgerSettings &ledger, const DocumentInput &in);

/// Writes a receivable in RCVBIL and its distribution in TRANS. Returns the receivable
/// number (RCOMPTE), or an empty text when the client is not on file.
QString CreateCAR(const QString &folder, const LedgerSettings &ledger, const DocumentInput &in);

/// One open receivable of a client, as the repayment window lists it.
struct OpenReceivable {
    QString rcompte;
    QString rdate;
    QString rdesc;
    double rtotal = 0;
    double rsolde = 0;
};

/// The open receivables (RSOLDE not 0) of employee's client "000000" + employee, in
/// date order.
std::vector<OpenReceivable> openReceivables(const QString &folder, const QString &employee);

/// What one repayment wrote.
struct Repayment {
    QString payment;      ///< RANOPAI, "000123-02"
    QString sequence;     ///< RASEQ and BNUM
    double amount = 0;    ///< taken from the pay
    QString closingText;  ///< RDESC + " Solde à rembourser : " + the balance left
};

/// Repays `amountText` of receivable `rcompte` through pay deduction `deduction`
/// (1 to 20): a receipt in RCVACM, a bank record in BANQUE, the balance lowered.
/// An empty text or "0" writes nothing and gives nothing. Refuses (UserError, nothing
/// written) a text that is not a number, an amount above the balance and a receivable
/// that is not on file.
std::optional<Repayment> repayReceivable(const QString &folder, const LedgerSettings &ledger,
                                         const QString &rcompte, int deduction,
                                         const QString &amountText);

}  // namespace lumbra::accounting
