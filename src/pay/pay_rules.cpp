#include "pay/pay_rules.h"

#include "pay/pay_rules_work.h"
#include "pay/sheet_rules.h"

namespace lumbra::pay {

void registerPayRules(data::RecordRules &rules)
{
    registerPayComputationRules(rules);
    registerSheetRules(rules);
}

}  // namespace lumbra::pay
