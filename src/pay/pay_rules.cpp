#include "pay/pay_rules.h"

#include "pay/sheet_rules.h"

namespace lumbra::pay {

void registerPayRules(data::RecordRules &rules)
{
    registerSheetRules(rules);
}

}  // namespace lumbra::pay
