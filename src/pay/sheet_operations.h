#pragma once

// Operations on one measurement sheet, shared by the entry screen and the command
// line.

#include "data/record.h"
#include "data/record_rules.h"
#include "pay/sheet_entry_context.h"
#include "pay/sheet_rules.h"

#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace lumbra::pay {

/// The number proposed for a new sheet of kind: after `after` when given, else after
/// the last sheet entered of that kind ("0" for an empty table). Throws RuleRefusal
/// when no proposal can be made (a board-feet number not ending in a digit).
QString nextSheetNumber(QSqlDatabase db, SheetKind kind, const std::optional<QString> &after);

/// The rowid of the sheet numbered number (compared without regard to case); 0 when none.
qint64 findSheet(QSqlDatabase db, SheetKind kind, const QString &number);

/// The search text of agency 1, 2 or 3 (`CONSTANT.RECH_PROJ1` … `RECH_PROJ3`): the
/// start of that agency's project numbers. Empty when unset.
QString agencySearch(QSqlDatabase db, int agency);

/// Computes a stored sheet again and saves it, through entry (its log rule and
/// divisor): the sheet is put in edit (a reported sheet is refused, nothing
/// written); with recalculateRates the six rates come again from the species rates
/// and the sheet's own crew; then the volumes and amounts of an apparent sheet, the
/// stem totals of a stem sheet; the save prices stem and board-feet sheets and
/// writes "0000" for empty members. Returns the sheet as saved. Throws UserError
/// when there is no such sheet, RuleRefusal when refused.
data::Record recomputeSheet(QSqlDatabase db, SheetEntryContext &entry, SheetKind kind,
                            const QString &number, bool recalculateRates,
                            const data::RecordRules &rules = data::RecordRules::global());

}  // namespace lumbra::pay
