#include "pay/pay_rules.h"

#include "pay/pay_rules_work.h"

namespace lumbra::pay {

void registerPayRules(data::RecordRules &rules)
{
    registerPayComputationRules(rules);
}

}  // namespace lumbra::pay
