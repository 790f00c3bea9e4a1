#pragma once

// The bank's deposit files for the AccèsD service: fixed records of 1464 characters
// in the layout of the Canadian Payments Association's Standard 005, written in
// Windows-1252 with CR LF line ends.
//
// Record "A" (header), POSITION / WIDTH / CONTENT, from 1:
//    1    1  "A"
//    2    9  record number 1, zero-padded
//   11   10  originator's identification (VkAccesD.NO_COMPTE), zero-padded
//   21    4  file creation number (NO_SEQUENT), zero-padded
//   25    6  creation date, Julian form 0YYDDD
//   31    5  destination data centre "81510"
//   36 1429  spaces
//
// Record "C" (credits): 1 "C", 2 record number (9), 11 NO_COMPTE (10), 21 NO_SEQUENT (4),
// then six credit segments of 240 characters; a record with fewer is completed with
// spaces. Credit segment, OFFSET / WIDTH / CONTENT, from 1:
//    1    3  transaction type "200"
//    4   10  amount in cents, zero-padded
//   14    6  funds available date, 0YYDDD
//   20    4  payee's institution, zero-padded
//   24    5  payee's transit, zero-padded
//   29   12  payee's account, left-justified, space-padded
//   41   22  "0" x 22 (item trace number)
//   63    3  "000" (stored transaction type)
//   66   15  originator's short name (NOM_ABREG), cut to the width
//   81   30  payee's name, cut to the width
//  111   30  originator's long name (NOM_ORGAN), cut to the width
//  141   10  NO_COMPTE, zero-padded
//  151   19  cross-reference (social insurance number, supplier's FNOENT), space-padded
//  170    9  institution and transit for returns (NO_TRANSIT), zero-padded
//  179   12  account for returns (NO_FOLIO), zero-padded
//  191   39  spaces
//  230   11  "0" x 11
//
// Record "Z" (trailer): 1 "Z", 2 record number (9), 11 NO_COMPTE (10), 21 NO_SEQUENT (4),
// 25 value of debits (14 zeros), 39 number of debits (8 zeros), 47 total of the credits
// in cents (14), 61 number of credit segments (8), 69 four zero fields (14, 8, 14, 8),
// 113 spaces to 1464.

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <vector>

namespace lumbra::accounting {

inline constexpr int kDepositRecordLength = 1464;
inline constexpr int kDepositSegmentLength = 240;
inline constexpr int kSegmentsPerRecord = 6;
/// File names the bank's service knows the two files by.
inline constexpr char kSalaryDepositFileName[] = "Depot_sal.txt";
inline constexpr char kSupplierDepositFileName[] = "Depot_four.txt";

/// The originator settings, the one row of VkAccesD.
struct DepositOriginator {
    QString noCie;
    QString nomOrgan;
    QString nomAbreg;
    QString noTransit;
    QString noCompte;
    QString noFolio;
    QString noSequent;
};

/// Reads the first VkAccesD row; empty settings when there is none.
DepositOriginator readOriginator(QSqlDatabase pay);

/// One credit of a deposit file.
struct DepositPayee {
    QString key;          ///< EPNUM of an employee, BNUM of a supplier payment
    QString name;         ///< EPNOM + ", " + EPNOM2, or FNOM
    QString institution;  ///< EINSTITUT / FINSTITUT
    QString transit;      ///< ETRANSIT / FTRANSIT
    QString account;      ///< EFOLIO / FFOLIO
    QString crossReference;  ///< ENAS / FNOENT
    qint64 cents = 0;
};

/// Julian date of the file: "0", the year's last two digits, the day of the year on
/// three digits (31 December 2024 gives "024366").
QString julianDate(const QDate &date);

/// Cents of an amount as AVANTAGE stores it (two decimals): the amount times 100
/// brought to the nearest whole number, halves away from zero. Exact for any stored
/// amount; sums are made in cents, so no sum drifts by a cent.
qint64 amountCents(double amount);

/// Cents zero-padded to width digits (123450 on 10 gives "0000123450").
QString centsField(qint64 cents, int width);

/// What the bank would misread or the layout would shift: one French line per
/// problem, naming the payee. Empty when the file can be written.
QStringList depositProblems(const DepositOriginator &originator,
                            const std::vector<DepositPayee> &payees);

/// The records "A", "C"…, "Z" of the file, 1464 characters each, without line ends.
/// Throws UserError when depositProblems is not empty.
QStringList depositRecords(const DepositOriginator &originator, const QDate &created,
                           const QDate &funds, const std::vector<DepositPayee> &payees);

/// One credit read back from a written file: the detail the screen shows.
struct DepositDetailLine {
    QString name;     ///< offset 81, 30
    QString transit;  ///< offset 20, 9: institution and transit
    QString folio;    ///< offset 29, 12
    QString nas;      ///< offset 151, 19
    qint64 cents = 0;
};

/// Reads the credits of a deposit file, header skipped, up to the trailer.
/// Throws UserError (French) when the file cannot be read or is not in the layout.
std::vector<DepositDetailLine> readDepositFile(const QString &file);

/// Empties VkAccesD_liste and fills it with lines, in one transaction.
void rebuildDepositDetail(QSqlDatabase pay, const std::vector<DepositDetailLine> &lines);

/// What a file creation did.
struct DepositFileResult {
    QString file;  ///< full path
    int payees = 0;
    qint64 totalCents = 0;
};

/// Checks the payees, writes the file under a temporary name and renames it over
/// file when complete and on the disk (OutputFile: a file of the installation is
/// refused), then rebuilds the detail table from the file. A refusal or a failed write
/// (UserError, the problems in French) writes nothing.
DepositFileResult writeDepositFile(QSqlDatabase pay, const QString &file, const QDate &created,
                                   const QDate &funds, const std::vector<DepositPayee> &payees);

/// The salary credits: the employees of the current pay (Emp_pay, by name) paid by
/// deposit (EFOLIO filled), each with his AVANTAGE net pay of CONSTANT.Date_fin plus
/// the machine and contract payments of the pay transfer dated CONSTANT.Date_e_chq;
/// employees whose total is zero get none.
std::vector<DepositPayee> salaryPayees(QSqlDatabase pay, const QString &avantageFolder);

/// A supplier payment waiting for deposit: BANQUE of type "4" with an empty Bfact.
struct WaitingPayment {
    QString bnum;
    QString date;          ///< Bdat
    QString supplierName;  ///< Fnom
    QString description;   ///< Bnom
    double amount = 0;     ///< Bmnt
    QString institution;
    QString transit;
    QString account;
    QString crossReference;  ///< Fnoent
};

/// The supplier payments waiting for deposit, by date then number.
std::vector<WaitingPayment> waitingSupplierPayments(const QString &avantageFolder);

/// The credits of the chosen waiting payments, in the order of bnums. Throws
/// UserError naming the numbers chosen twice or not waiting for deposit.
std::vector<DepositPayee> supplierPayees(const std::vector<WaitingPayment> &waiting,
                                         const QStringList &bnums);

/// The salary file: salaryPayees written to file.
DepositFileResult createSalaryDepositFile(QSqlDatabase pay, const QString &avantageFolder,
                                          const QString &file, const QDate &created,
                                          const QDate &funds);
/// The supplier file of the waiting payments bnums, in that order.
DepositFileResult createSupplierDepositFile(QSqlDatabase pay, const QString &avantageFolder,
                                            const QString &file, const QDate &created,
                                            const QDate &funds, const QStringList &bnums);

/// The final validation: each bank record of bnums gets Bfact := NO_SEQUENT and
/// BCHQ := reference. Throws UserError, with nothing written, when a number is not a
/// payment waiting for deposit or comes twice.
struct DepositValidation {
    int marked = 0;
};
DepositValidation validateDeposit(QSqlDatabase pay, const QString &avantageFolder,
                                  const QStringList &bnums, const QString &reference);

/// The message shown once a file is written.
QString depositFileDoneMessage(const QString &file);

}  // namespace lumbra::accounting
