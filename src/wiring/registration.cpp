#include "wiring/registration.h"

#include "data/data_module.h"
#include "data/record_rules.h"
#include "marketing/transaction_rules.h"
#include "pay/pay_context.h"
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
        // The pay rules take the pay context from their writer: the data module reads
        // it at each company opening and gives it to the writers it makes.
        data::TDataModule1::setCompanyContextReader(pay::companyPayContext);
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
