#include "reference/fake_avantage_lookups.h"

#include "app/errors.h"

namespace lumbra::reference {

void FakeAvantageLookups::check() const
{
    // A non-empty failure text makes every lookup throw it as a UserError, as a missing or damaged
    // file would.
    if (!failure.isEmpty())
        throw UserError(failure);
}

QList<LedgerAccount> FakeAvantageLookups::accounts()
{
    check();
    return accountList;
}

QList<AvantageContract> FakeAvantageLookups::contracts()
{
    check();
    return contractList;
}

QStringList FakeAvantageLookups::otherRevenueNames()
{
    check();
    return revenueNames;
}

QList<AvantageSupplier> FakeAvantageLookups::suppliers()
{
    check();
    return supplierList;
}

QList<AvantageClient> FakeAvantageLookups::clients()
{
    check();
    return clientList;
}

QList<AvantageEmployee> FakeAvantageLookups::employees()
{
    check();
    return employeeList;
}

}  // namespace lumbra::reference
