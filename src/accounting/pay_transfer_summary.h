#pragma once

#include "accounting/pay_transfer.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

namespace lumbra::accounting {

/// The pay a transfer would carry into AVANTAGE: the period's pay rows not yet marked
/// transferred.
struct PayToTransfer {
    int employees = 0;  ///< distinct EPNUM
    int rows = 0;       ///< pay rows
    /// What the transfer books for them: the gross amounts, the advances and the
    /// vacation paid (the machine, contract and wage totals of the transfer).
    double total = 0;
};

/// Reads the pay rows of the period not yet transferred.
PayToTransfer payToTransfer(QSqlDatabase db);

/// The question asked once before a transfer, naming its employees, total and date.
QString transferQuestion(const PayToTransfer &pay, const QDate &chequeDate);

/// The closing message of a transfer: what it wrote, and the next cheque number.
QString transferDoneMessage(const PayTransferCounts &counts);

}  // namespace lumbra::accounting
