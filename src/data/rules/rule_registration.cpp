#include "data/record_rules.h"
#include "reference/reference_rules.h"

// The one place where every subsystem's record rules are registered, by table.
// Each subsystem exposes a register function beside its business logic and adds
// its call here.

namespace lumbra::data {

void registerAllRecordRules()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RecordRules &rules = RecordRules::global();
    reference::registerReferenceRules(rules);
}

}  // namespace lumbra::data
