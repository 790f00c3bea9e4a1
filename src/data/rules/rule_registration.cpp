#include "data/record_rules.h"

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
    [[maybe_unused]] RecordRules &rules = RecordRules::global();
}

}  // namespace lumbra::data
