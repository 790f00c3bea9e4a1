#pragma once

#include "data/record.h"
#include "data/record_rules.h"

namespace lumbra::marketing {

/// Registers the record rules of the inventory transactions (`Transact`):
/// - new record: `LIVREE` := false; `ID_TRANSAC` is the inventory row's code, which
///   the inserting operation gives with the new record;
/// - after post: the inventory row (`INVPE` of the same `ID_TRANSAC`) is recomputed
///   from all its transactions (recomputeInventoryRow).
void registerMarketingRules(data::RecordRules &rules);

/// Recomputes the inventory row whose code is idTransac from all its transactions,
/// summing `VOLUME` by type (D, E, R, P, A; other types such as the skidding "B"
/// count nowhere): `VOL_DEMAND` := D, `VOL_ACCORD` := E, `VOL_COUPE` := R + P,
/// `VOL_AJUST` := A, and `VOL_DEBARD` := R + P when it equalled `VOL_COUPE` before
/// (skidding that kept pace with cutting follows it; one entered apart stays).
/// Written through the context's writer. Nothing happens when no row has the code.
void recomputeInventoryRow(data::RuleContext &context, const QString &idTransac);

}  // namespace lumbra::marketing
