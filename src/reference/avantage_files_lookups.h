#pragma once

#include "reference/avantage_lookups.h"

#include <memory>

namespace lumbra::reference {

/// AvantageLookups on the current company's AVANTAGE folder (the AVANTAGE path of
/// the settings, read at each call).
class AvantageFilesLookups : public AvantageLookups {
public:
    QList<LedgerAccount> accounts() override;
    QList<AvantageContract> contracts() override;
    QStringList otherRevenueNames() override;
    QList<AvantageSupplier> suppliers() override;
    QList<AvantageClient> clients() override;
    QList<AvantageEmployee> employees() override;
};

/// The lookups the screens use: AvantageFilesLookups unless another was installed
/// (tests install a fake).
AvantageLookups &avantageLookups();
/// Installs lookups for the screens; nullptr puts back the AVANTAGE files.
void setAvantageLookups(std::shared_ptr<AvantageLookups> lookups);

}  // namespace lumbra::reference
