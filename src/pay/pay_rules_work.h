#pragma once

// Record rules of the work lines (Tra_real), pay rows (SDERP) and cumulatives
// (CUMULE), and the two pay-row computations they and the pay operations run.
//
// Rules, by table and event:
//   Tra_real  NewRecord   new work line: ID (unique, next free), DATE_FIN of the period,
//                         RETARDE and PAYE false; EPNUM comes with the known values
//             BeforePost  ID kept unique; MONTANT := QUANTITE × TAUX, halves to the even cent;
//                         TYPE_ACT given when empty (defaultWorkLineType), refused unknown
//             AfterPost   the pay row of the line's contract: algorithm 1 then SderpMaj;
//                         the row of the contract (or employee) the line left, too
//             AfterDelete the pay row of the deleted line's contract: SderpMaj
//   SDERP     NewRecord   new pay row: EPNUM, CONTRAT from the known values (refused
//                         without them outside an import), DATE_FIN, amounts at 0
//             AfterInsert cumulatives as of the row's start, from CUMULE
//   CUMULE    NewRecord   EPNUM and NO_CONTRAT from the known values, amounts at 0
//
// Every rule works on the line's own EPNUM and CONTRAT, never on a screen's current row.
// Inside a PayBatch the two pay-row updates of the work lines wait for the batch's end.

#include "data/record_rules.h"
#include "data/record_writer.h"
#include "pay/pay_computation.h"

#include <map>
#include <memory>
#include <vector>

namespace lumbra::pay {

/// Registers the rules above (called by registerPayRules).
void registerPayComputationRules(data::RecordRules &rules);

/// Algorithm 1 then SderpMaj on the employee's pay row of the period for contract,
/// appending the row when there is none (not for an empty contract or employee
/// outside an import). Returns whether a row was written.
bool updatePayRowAfterLine(data::RecordWriter &writer, const QString &epnum,
                           const QString &contract);

/// SderpMaj (algorithm 2) on the pay row whose ID is sderpId; writes the row only
/// when a value changed. Returns whether it was written.
bool SderpMaj(data::RecordWriter &writer, qint64 sderpId);

/// The type of a work line saved without one: the type of the activity's rate equal
/// to taux (the rate picked or typed), else of its first rate, else "H" (the report
/// of sheets to pay does the same).
QString defaultWorkLineType(QSqlDatabase db, const QString &codeAct, double taux);
/// Whether type is a work-line type: "H", "M", "C", or "A" (an advance rate, at 0).
bool isWorkLineType(const QString &type);
QString unknownWorkLineTypeMessage(const QString &type);

/// The next free work-line ID (past every ID of the lines and the archive).
qint64 nextWorkLineId(QSqlDatabase db);

/// A batch of work lines written through one writer (the report of sheets to the
/// pay). While it is open, the work-line rules note the pay rows a line touches
/// instead of recomputing them after every line, and finish() recomputes each noted
/// row once, in the order first touched: the rows come out as the line-by-line
/// updates leave them, each read and written once. The pay context (settings row,
/// revenue flags) and each employee's pay data are read once for the batch.
/// Open it inside the batch's transaction and call finish() before committing; a
/// batch that ends without finish() (a failure, rolled back) recomputes nothing. A
/// batch opened while another is open on the writer joins it. One-line writes open
/// none and keep recomputing at once.
class PayBatch {
public:
    explicit PayBatch(data::RecordWriter &writer);
    ~PayBatch();
    PayBatch(const PayBatch &) = delete;
    PayBatch &operator=(const PayBatch &) = delete;

    /// Recomputes every pay row the batch's lines touched. Returns how many were written.
    int finish();

    /// The batch open on writer; none outside a batch.
    static PayBatch *of(const data::RecordWriter &writer);

    const PayContext &context() const { return state_->context; }
    /// Notes the pay row of (epnum, contract); create: append it when missing.
    void touch(const QString &epnum, const QString &contract, bool create);
    /// The employee's pay data as the computation reads it, read once per batch.
    const EmployeePay &employee(const QString &epnum);

private:
    struct Row {
        QString epnum;
        QString contract;
        bool create = false;
    };
    struct State {
        PayContext context;
        std::vector<Row> rows;
        std::map<QString, std::size_t> index;  // by EPNUM and CONTRAT, without case
        std::map<QString, EmployeePay> employees;
    };
    data::RecordWriter &writer_;
    std::unique_ptr<State> state_;
    bool open_ = false;  ///< registered on the writer, its rows not yet recomputed
};

/// A new pay row refused without contract or employee: silent, the line stays saved.
class PayRowRefused : public data::RuleRefusal {
public:
    PayRowRefused() : data::RuleRefusal(QString()) {}
};

}  // namespace lumbra::pay
