#include "wiring/registration.h"

#include "data/record_rules.h"
#include "pay/pay_rules.h"
#include "reference/print_reports.h"
#include "reference/reference_rules.h"

namespace lumbra::wiring {

void registerAllRecordRules()
{
    static const bool done = [] {
        data::RecordRules &rules = data::RecordRules::global();
        reference::registerReferenceRules(rules);
        pay::registerPayRules(rules);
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
