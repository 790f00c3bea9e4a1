#pragma once

// The pay transfer, second half: writes a checked plan (pay_transfer_plan.h) into
// AVANTAGE and the pay database, completing on a re-run what a stopped run left: the
// payable marks an employee's payable phase, and its payment (PANOPAI), bank record
// (BNUM) and distribution (TNOSEQ) are written when missing; a pay row's entries are
// written in a fixed order and a re-run completes them and their lines.

#include "accounting/pay_transfer.h"
#include "accounting/pay_transfer_plan.h"

#include <QString>

#include <random>
#include <string_view>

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
    /// each employee with machine or contract pay.
    void payables(const Plan &plan, const QString &periodEnd);
    /// The payroll phase: each unmarked pay row's entries and lines, then its mark.
    void payroll(const Plan &plan);

private:
    void payable(const PayablePlan &p, const QString &periodEnd);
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
