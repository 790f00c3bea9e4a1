#pragma once

// The pay transfer, second half: writes a checked plan (pay_transfer_plan.h) into
// AVANTAGE and the pay database, completing on a re-run what a stopped run left: the
// payable marks an employee's payable phase, and its payment (PANOPAI), bank record
// (BNUM) and distribution (TNOSEQ) are written when missing; a pay row's entries are
// written in a fixed order and a re-run completes them and their lines.
//
// The pay database records a phase's progress in one transaction at a time, not one per
// record, so that the write group syncs each AVANTAGE table a few times per phase: the
// supplier totals of all the phase's payables are noted before the first payable, and
// cleared once the payables and then the totals are durable; the pay rows are marked
// once all their entries are durable.

#include "accounting/pay_transfer.h"
#include "accounting/pay_transfer_plan.h"

#include <QString>

#include <optional>
#include <random>
#include <string_view>
#include <vector>

namespace lumbra::data {
class RecordWriter;
}

namespace lumbra::accounting::transfer {

class TransferWriting {
public:
    TransferWriting(PayrollTables &tables, AvantageDocuments &docs, data::RecordWriter &writer,
                    const PayTransferHooks &hooks, PayTransferCounts &counts);

    void stage(std::string_view name);
    /// The payable phase: supplier, payable, payment, bank record and distribution of
    /// each employee with machine or contract pay, durable when it returns.
    void payables(const Plan &plan, const QString &periodEnd);
    /// The payroll phase: each unmarked pay row's entries and lines, made durable, then
    /// the rows' marks.
    void payroll(const Plan &plan);

private:
    /// One employee's payable during the phase.
    struct PayableRun {
        const PayablePlan *plan = nullptr;
        std::optional<PayableOnFile> onFile;      // left by an earlier run
        std::optional<DocumentNumbers> reserved;  // taken by this run
        qint64 note = 0;                          // its supplier totals' note
        bool posting = false;                     // this run began posting its payable
    };

    void startPayable(PayableRun &r);
    void noteTotals(std::vector<PayableRun> &runs);
    void payable(PayableRun &r, const QString &periodEnd);
    void addTotals(const PayableRun &r);
    void dropUnposted(const std::vector<PayableRun> &runs);
    void durable();
    QString entryCode();
    void entries(const RowPlan &r);
    void lines(const QString &code, const RowPlan &r);

    PayrollTables &t_;
    AvantageDocuments &docs_;
    data::RecordWriter &writer_;
    const PayTransferHooks &hooks_;
    PayTransferCounts &counts_;
    std::mt19937_64 random_;
};

}  // namespace lumbra::accounting::transfer
