#pragma once

#include "reference/reference_rules.h"
#include "support/scratch_pay_db.h"

namespace lumbra::testing {

/// A scratch pay database with every declared table, empty, and a writer whose
/// registry holds the reference rules only.
class ReferenceDb : public ScratchPayDb {
protected:
    void SetUp() override
    {
        reference::registerReferenceRules(rules_);
        openScratch("reference-test-");
    }
};

}  // namespace lumbra::testing
