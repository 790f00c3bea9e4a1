#include "wiring/registration.h"

#include "data/record_rules.h"
#include "marketing/transaction_rules.h"
#include "pay/pay_rules.h"
#include "reference/print_reports.h"
#include "reference/reference_rules.h"

namespace lumbra::wiring {

void registerAllRecordRulesInto(data::RecordRules &rules)
{
    reference::registerReferenceRules(rules);
    pay::registerPayRules(rules);
    marketing::registerMarketingRules(rules);
}

void registerAllRecordRules()
{
    static const bool done = [] {
        registerAllRecordRulesInto(data::RecordRules::global());
        return true;
    }();
    (void)done;
}

void registerAllReportTemplates()
{
    reference::registerReferenceReports();
}

void assembleProgram()
{
    registerAllRecordRules();
    registerAllReportTemplates();
}

}  // namespace lumbra::wiring
