#pragma once

// The pay transfer, first half: every record the transfer would write, worked out from
// the period's pay rows and the company's files, then checked against those files
// before the first write, so that a refusal writes nothing. The second half
// (pay_transfer_writing.h) writes what the files do not hold yet.

#include "accounting/avantage_documents.h"
#include "pay/pay_settings.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <memory>
#include <vector>

namespace lumbra::avantage {
class AvaTable;
}

namespace lumbra::accounting::transfer {

/// The installation's switch files, tested for presence in the Lumbra data path.
struct Switches {
    bool contractsOffPayables = false;  // "Lumbra.ini"
    bool accruedVacation = false;       // "Lumbra_vac.ini"
    bool currentVacation = false;       // "Lumbra_vac_cour.ini"
};

Switches readSwitches(const QString &dataFolder);

/// The one settings row of the pay database; the transfer cannot run without it.
pay::PaySettings readSettings(QSqlDatabase db);

/// The first cheque number as typed: empty gives 0; anything but a whole number refuses.
qint64 chequeNumberOf(const QString &typed);

/// The AVANTAGE tables of the transfer besides its documents' (which the
/// AvantageDocuments writer keeps): employees, suppliers and payroll entries, open for
/// the whole run.
struct PayrollTables {
    std::unique_ptr<avantage::AvaTable> employ, fourni, saisie, saided, sairev;

    explicit PayrollTables(const QString &folder);
    ~PayrollTables();
    /// Forces every written table to disk.
    void sync();
};

/// What the transfer writes for one employee's machine and contract pay.
struct PayablePlan {
    QString epnum, fnum;
    bool needed = false;        // machine or contract pay to put on a payable
    bool deposit = false;       // paid by deposit (EFOLIO filled)
    FieldValues supplier;       // identity of the supplier (FOURNI)
    double supplierAmount = 0;  // added to FACM, FACA and FACD
    AccountDocument payable;    // born paid
    double total = 0;           // PTOTAL as the file keeps it
    PayablePayment payment;     // all but PANOPAI, PACHEQ, PASEQ
    BankRecord bank;            // all but BNUM, BCHQ
    /// The contract lines first (on PGL1, taken from the file on a re-run), then the
    /// deductions by contract.
    std::vector<DistributionLine> distribution;
    int contractLines = 0;
};

/// What the transfer writes for one pay row into the payroll entries.
struct RowPlan {
    qint64 rowId = 0;
    QString epnum;
    bool marked = false;                 // TRANS_PAIE already set: nothing to do
    QVariantMap booked;                  // the row as read: it is marked only unchanged
    QVariantList entryKey;               // SEMP, SFIN, SDATE, SCONT
    std::vector<FieldValues> entries;    // in writing order; the first carries the lines
    std::vector<FieldValues> deductions; // SAIDED, all but SADDID
    std::vector<FieldValues> revenues;   // SAIREV, all but SADDID
};

struct Plan {
    std::vector<PayablePlan> payables;  // one per employee, in EPNUM order
    std::vector<RowPlan> rows;
    int chequesNeeded = 0;
};

/// Works out every record of the transfer of the pay rows (SDERP) of db. Refuses an
/// employee missing from EMPLOY and a payable needing more than ten amount lines.
Plan planTransfer(QSqlDatabase db, PayrollTables &tables, AvantageDocuments &docs,
                  const pay::PaySettings &settings, const Switches &switches,
                  const QString &avantageFolder, const QString &chequeDate);

/// Checks every record of the plan against its file (cutting names to their fields),
/// the cheque numbers it will give and that an earlier run of the period paid with the
/// same cheque date. Returns how many cheques the run will give.
int checkPlan(Plan &plan, PayrollTables &tables, AvantageDocuments &docs,
              const pay::PaySettings &settings, qint64 firstCheque, const QString &chequeDate);

}  // namespace lumbra::accounting::transfer
