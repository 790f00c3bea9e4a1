#pragma once

#include "pay/pay_computation.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

namespace lumbra::pay {

/// Reads the pay context: the period end, POS_VAC and POUR_REVk from CONSTANT; the
/// subject and vacation flags of the twenty revenue slots from REVADD records 331 to
/// 350 of avantageFolder (none read when the folder is empty); the hours option from
/// a file "Lumbra.ini" in dataFolder. Throws UserError when REVADD cannot be read.
PayContext readPayContext(QSqlDatabase db, const QString &avantageFolder,
                          const QString &dataFolder);

/// The context the record rules and operations use: the one a PayContextScope fixed,
/// else readPayContext with the process settings' folders.
PayContext currentPayContext(QSqlDatabase db);

/// Fixes the pay context for the time it lives (RAII): a batch reads REVADD once
/// instead of at every line; tests give their own.
class PayContextScope {
public:
    explicit PayContextScope(const PayContext &context);
    ~PayContextScope();
    PayContextScope(const PayContextScope &) = delete;
    PayContextScope &operator=(const PayContextScope &) = delete;

private:
    std::optional<PayContext> previous_;
};

/// Captions of the twenty revenues (REVADD records 331 to 350, `SDREV`) or
/// deductions (DEDADD records 221 to 240, `SDDED`) of avantageFolder; empty texts
/// for records the file lacks.
QStringList otherRevenueCaptions(const QString &avantageFolder);
QStringList otherDeductionCaptions(const QString &avantageFolder);

/// CONSTANT.DATE_FIN, the current period's end.
QString currentPeriodEnd(QSqlDatabase db);

}  // namespace lumbra::pay
