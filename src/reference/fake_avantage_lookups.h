#pragma once

#include "reference/avantage_lookups.h"

namespace lumbra::reference {

/// AvantageLookups over lists held in memory, for tests and screen previews.
/// What a test puts in the lists is what the calls return, unsorted; setting
/// failure makes every call throw UserError with that message.
class FakeAvantageLookups : public AvantageLookups {
public:
    QList<LedgerAccount> accountList;
    QList<AvantageContract> contractList;
    QStringList revenueNames;
    QList<AvantageSupplier> supplierList;
    QList<AvantageClient> clientList;
    QList<AvantageEmployee> employeeList;
    QString failure;

    QList<LedgerAccount> accounts() override;
    QList<AvantageContract> contracts() override;
    QStringList otherRevenueNames() override;
    QList<AvantageSupplier> suppliers() override;
    QList<AvantageClient> clients() override;
    QList<AvantageEmployee> employees() override;

private:
    void check() const;
};

}  // namespace lumbra::reference
