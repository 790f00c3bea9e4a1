#include "pay/pay_rules.h"

namespace lumbra::pay {

void registerPayRules(data::RecordRules &rules)
{
    (void)rules;
}

}  // namespace lumbra::pay
