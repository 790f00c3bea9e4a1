/*
 * Seeds open receivables in AVANTAGE company "01": returns at once when RCVBIL holds any record,
 * registers the employees as clients through MaJEmp_client, then creates each bill with CreateCAR,
 * dated a fixed number of days before the start of today's week and charged wholly to the first
 * demo contract.
 */
#include "demo/demo_receivables.h"
#include "app/text.h"

#include "accounting/master_data_sync.h"
#include "accounting/payables.h"
#include "app/paths.h"
#include "data/avantage/ava_table.h"
#include "demo/demo_data.h"

namespace lumbra::demo {

void addDemoReceivables(const QString &avantageRoot, const QDate &today)
{
    const QString folder = paths::avantageCompanyFolder(avantageRoot, u("01"));
    {
        auto rcvbil = avantage::AvaTable::open(folder, u("RCVBIL"), true);
        if (rcvbil->first())
            return;
    }
    accounting::MaJEmp_client(folder);

    const QList<detail::DemoEmployee> employees = detail::demoEmployees({u("01"), true});
    const QString contract = detail::demoContracts().value(0).first;
    const QDate start = detail::Period::weekOf(today).start;
    const struct {
        int employee;
        int daysBefore;
        double amount;
        const char *description;
    } bills[] = {
        {0, 45, 350.00, "Équipement de sécurité"},
        {0, 20, 120.00, "Location de scie"},
        {1, 30, 189.95, "Bottes de sécurité"},
        {2, 60, 1250.00, "Avance sur réparation de débusqueuse"},
    };
    for (const auto &b : bills) {
        // Skips a bill whose employee index is past the list, e.g. index 2 with only two demo
        // employees.
        if (b.employee >= employees.size())
            continue;
        accounting::DocumentInput in;
        // Client number: "000000" then the employee number.
        in.party = u("000000") + employees[b.employee].number;
        in.date = start.addDays(-b.daysBefore);
        in.contracts = {contract};
        in.contractAmounts[0] = b.amount;
        in.amount = b.amount;
        in.counterpartAccount = u("11000");
        in.distributionAccount = u("40200");
        // The reference carries the age in days, e.g. "FACTURE 45".
        in.reference = u("FACTURE %1").arg(b.daysBefore);
        in.description = u(b.description);
        accounting::CreateCAR(folder, {}, in);
    }
}

}  // namespace lumbra::demo
