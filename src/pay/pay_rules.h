#pragma once

#include "data/record_rules.h"

namespace lumbra::pay {

/// Registers the record rules of the pay tables (measurement sheets, work lines,
/// pay rows, cumulatives), by table.
void registerPayRules(data::RecordRules &rules);

}  // namespace lumbra::pay
