#pragma once

#include <QString>

#include <map>
#include <vector>

namespace lumbra::avantage {
class AvaTable;
}

namespace lumbra::accounting {

/// Bank-record names the pay transfer gives the machine-rental and contract payments
/// of an employee; deposit files and deposit lists recognise those payments by the
/// beginnings "LOCATION MACH" and "CONTRAT EMPL.".
inline constexpr char kMachinePaymentName[] = "LOCATION MACH. EMPL.: ";
inline constexpr char kContractPaymentName[] = "CONTRAT EMPL. :";

/// Bank-record types of AVANTAGE's BANQUE.BTYP used by the pay.
inline constexpr char kChequePayment[] = "2";
inline constexpr char kDepositPayment[] = "3";

/// Supplier and client number of an employee or an owner: "000000" + its number.
QString partyNumberOf(const QString &number);

/// One machine or contract payment of the pay transfer, read from BANQUE.
struct PayBankRecord {
    QString bnum;
    QString supplier;  // BFRN
    QString name;      // BNOM
    double amount = 0; // BMNT
};

/// The machine and contract payments of the pay transfer dated `chequeDate`
/// (YYYY/MM/DD) of bank-record type `type`, for the employee `epnum`, in the BDAT
/// order. `banque` is an open BANQUE table; its order is left on BDAT.
std::vector<PayBankRecord> payTransferPayments(avantage::AvaTable &banque,
                                               const QString &chequeDate,
                                               const QString &type, const QString &epnum);

/// The same payments for every employee at once, by supplier number (BFRN, see
/// partyNumberOf), each employee's in the BDAT order: the records of the date are read
/// once for a whole list of employees.
std::map<QString, std::vector<PayBankRecord>> payTransferPaymentsBySupplier(
    avantage::AvaTable &banque, const QString &chequeDate, const QString &type);

}  // namespace lumbra::accounting
