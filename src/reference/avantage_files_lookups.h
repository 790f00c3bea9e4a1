#pragma once

#include "reference/avantage_lookups.h"

#include <memory>
#include <utility>

namespace lumbra::avantage {
class AvaTable;
}

namespace lumbra::reference {

/// AvantageLookups on an AVANTAGE company folder.
class AvantageFilesLookups : public AvantageLookups {
public:
    explicit AvantageFilesLookups(QString folder) : folder_(std::move(folder)) {}
    void setFolder(QString folder) { folder_ = std::move(folder); }

    QList<LedgerAccount> accounts() override;
    QList<AvantageContract> contracts() override;
    QStringList otherRevenueNames() override;
    QList<AvantageSupplier> suppliers() override;
    QList<AvantageClient> clients() override;
    QList<AvantageEmployee> employees() override;

private:
    std::unique_ptr<avantage::AvaTable> openTable(const char *name, const char *order) const;

    QString folder_;
};

/// The lookups the screens use: AvantageFilesLookups on the open company's folder
/// (the data module's) unless another was installed (tests install a fake).
AvantageLookups &avantageLookups();
/// Installs lookups for the screens; nullptr puts back the AVANTAGE files.
void setAvantageLookups(std::shared_ptr<AvantageLookups> lookups);

}  // namespace lumbra::reference
