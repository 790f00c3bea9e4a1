#pragma once

#include "pay/pay_computation.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <any>

namespace lumbra::data {
class RecordWriter;
struct RuleContext;
}  // namespace lumbra::data

namespace lumbra::pay {

/// Reads the pay context: the period end, POS_VAC and POUR_REVk from CONSTANT; the
/// subject and vacation flags of the twenty revenue slots from REVADD records 331 to
/// 350 of avantageFolder (none read when the folder is empty); the hours option from
/// a file "Lumbra.ini" in dataFolder. Throws UserError when REVADD cannot be read.
PayContext readPayContext(QSqlDatabase db, const QString &avantageFolder,
                          const QString &dataFolder);

/// The pay context of a company as the data module keeps it for its writers (its
/// CompanyContextReader): readPayContext, in the opaque form a writer carries.
std::any companyPayContext(QSqlDatabase db, const QString &avantageFolder,
                           const QString &dataFolder);

/// Gives writer the pay context of its company (the data module does it at each
/// opening; tests and tools give their own).
void setPayContext(data::RecordWriter &writer, const PayContext &context);

/// The pay context the rules and operations of writer use: the revenue flags and the
/// hours option the writer was given with its company, and the period settings
/// (CONSTANT) as the database holds them now, since the period start changes them
/// while writers live on. A writer given none has the settings alone: every revenue
/// subject, none counted for vacation, no hours option.
PayContext payContext(const data::RecordWriter &writer);
PayContext payContext(const data::RuleContext &context);

/// Captions of the twenty revenues (REVADD records 331 to 350, `SDREV`) or
/// deductions (DEDADD records 221 to 240, `SDDED`) of avantageFolder; empty texts
/// for records the file lacks.
QStringList otherRevenueCaptions(const QString &avantageFolder);
QStringList otherDeductionCaptions(const QString &avantageFolder);

/// CONSTANT.DATE_FIN, the current period's end.
QString currentPeriodEnd(QSqlDatabase db);

}  // namespace lumbra::pay
