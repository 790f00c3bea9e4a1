#pragma once

#include "pay/cumulatives.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace lumbra::data {
class RecordWriter;
}

namespace lumbra::accounting {

/// What the transfer of the period's pay into AVANTAGE is given.
struct PayTransferInput {
    QDate chequeDate;          ///< the cheques' issue date; a null date is refused
    QString firstCheque;       ///< first cheque number as typed; empty gives 0
    QString avantageFolder;    ///< the current AVANTAGE company
    QString dataFolder;        ///< the Lumbra data path, where the switch files are
};

/// What a transfer wrote, and the AVANTAGE counters after it.
struct PayTransferCounts {
    int payables = 0;           ///< PYBBIL records appended
    int payments = 0;           ///< PYBACM records appended
    int bankRecords = 0;        ///< BANQUE records appended
    int distributionLines = 0;  ///< TRANS records appended
    int payrollEntries = 0;     ///< SAISIE records appended
    int deductionLines = 0;     ///< SAIDED records appended
    int revenueLines = 0;       ///< SAIREV records appended
    int rowsTransferred = 0;    ///< pay rows marked TRANS_PAIE by this run
    qint64 nextPayable = 0;     ///< SOLDE.SNEXTP after the transfer
    qint64 nextBankRecord = 0;  ///< SOLDE.SNEXTB
    qint64 nextCheque = 0;      ///< SOLDE.SNOCHQB1
    /// French, for the clerk: supplier totals that another program changed between a
    /// stopped transfer and this one, left as they were.
    QStringList warnings;
};

/// Observers of a transfer.
struct PayTransferHooks {
    /// After each employee of the payable phase: employees done, employees in all.
    std::function<void(int done, int total)> progress;
    /// Tests: called at each step (see transferPay) so that they can fail or die there.
    pay::StageHook stage;
    /// Seed of the entry codes; by default the clock. Tests fix it (a different one
    /// for each run: a code must not come back in a later run).
    std::optional<quint64> seed;
};

/// The transfer of the current period's pay (SDERP) into AVANTAGE: machine and
/// contract pay become paid payables of the employee as supplier (FOURNI, PYBBIL,
/// PYBACM, BANQUE, TRANS), the wages become payroll entries (SAISIE, SAIDED, SAIREV);
/// each pay row is marked TRANS_PAIE once its entries exist, then CONSTANT.Date_e_chq
/// takes the cheque date.
///
/// Everything that can refuse is checked before the first write, in French: an empty
/// cheque date, a first cheque number that is not a whole number, an employee missing
/// from EMPLOY, a payable needing more than ten amount lines, a key or account longer
/// than its field (names and descriptions are cut to theirs), a period already
/// transferred with cheques of another date.
///
/// The AVANTAGE files cannot share a transaction, so the writes are ordered to converge
/// on a re-run: each number is taken from SOLDE and the counter posted before the record
/// using it is written (a crash wastes a number, never repeats one); the payable marks
/// the employee's payable phase and a re-run completes its payment (PANOPAI), bank
/// record (BNUM) and distribution (TNOSEQ); a pay row's entries are written in a fixed
/// order and a re-run completes them and their lines; the supplier's running totals
/// go through SupplierTotalsJournal, so they count each payable once. A second run
/// writes nothing.
///
/// The pay database records each phase's progress in one transaction, after the
/// phase's AVANTAGE writes it depends on are durable, so that the journal syncs a few
/// times per phase rather than once per record.
///
/// Stages for hooks.stage: "checked"; per employee whose payable is missing "reserved",
/// "supplier", then for each of them "totals-noted"; per employee "payable", "payment",
/// "bank-record", "distribution-line"; per payable written "supplier-totals"; per pay
/// row "entry", "deduction-line", "revenue-line"; per pay row marked "row-marked";
/// finally "cheque-date".
PayTransferCounts transferPay(data::RecordWriter &writer, const PayTransferInput &input,
                              const PayTransferHooks &hooks = {});

/// The refusal of an empty cheque date.
QString emptyChequeDateMessage();

}  // namespace lumbra::accounting
