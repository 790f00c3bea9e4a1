#include "accounting/ui/avantage_repayment.h"

#include "accounting/ui/avantage.h"

namespace lumbra::ui {

AvantageRepaymentPart::AvantageRepaymentPart(TAvantage &screen, QVBoxLayout *)
    : screen_(screen)
{
}

std::optional<std::pair<double, QString>> TAvantage::MaJCaR(const QString &, int,
                                                            const QString &)
{
    return std::nullopt;
}

}  // namespace lumbra::ui
