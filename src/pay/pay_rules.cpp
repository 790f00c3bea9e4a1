#include "pay/pay_rules.h"

#include "pay/pay_rules_transferred.h"
#include "pay/pay_rules_work.h"
#include "pay/sheet_rules.h"

namespace lumbra::pay {

void registerPayRules(data::RecordRules &rules)
{
    // First, so that a closed pay is refused before any other rule computes.
    registerTransferredPayRules(rules);
    registerPayComputationRules(rules);
    registerSheetRules(rules);
}

}  // namespace lumbra::pay
