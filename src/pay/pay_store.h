#pragma once

// Reading and writing the values of the pay computation from and to the pay
// database: the employee of the period, the gross of a contract, the pay rows.

#include "data/record.h"
#include "pay/pay_computation.h"

#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace lumbra::pay {

/// The employee's Emp_pay row; none when he is not in the period.
std::optional<EmployeePay> loadEmployeePay(QSqlDatabase db, const QString &epnum);

/// The gross of contract K over the employee's work lines of the period.
/// The pay rows' CONTRAT as statements compare it with a bound contract ("" for none).
QString contractMatch(const QSqlDatabase &db);

Gross grossOfContract(QSqlDatabase db, const QString &epnum, const QString &periodEnd,
                      const QString &contract);

/// The employee's pay row of the period for the contract (rowid), 0 when none.
qint64 findPayRow(QSqlDatabase db, const QString &epnum, const QString &periodEnd,
                  const QString &contract);
/// The rowid (= ID) of the employee's first pay row of the period, 0 when none.
qint64 firstPayRow(QSqlDatabase db, const QString &epnum, const QString &periodEnd);

/// The computed columns of a SDERP record.
PayRowValues payRowValues(const data::Record &row);
/// Sets on the record the columns whose value differs at the stored precision (all
/// of them on a new record), so that a row whose values are the same stays unwritten.
/// Returns whether a column was set.
bool setPayRowValues(data::Record &row, const PayRowValues &values);

/// Names of the SDERP columns in the order of the table.
QString revenueColumn(int k);
QString deductionColumn(int k);

}  // namespace lumbra::pay
