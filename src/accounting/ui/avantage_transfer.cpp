#include "accounting/ui/avantage_transfer.h"

#include "accounting/ui/avantage.h"

namespace lumbra::ui {

AvantageTransferPart::AvantageTransferPart(TAvantage &screen, QVBoxLayout *)
    : screen_(screen)
{
}

}  // namespace lumbra::ui
