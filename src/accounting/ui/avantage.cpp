/*
 * Builds the AVANTAGE dialog on one vertical layout. The transfer part and then the repayment part
 * each add their own group to it, and the dialog owns both parts.
 */
#include "accounting/ui/avantage.h"

#include "accounting/ui/avantage_repayment.h"
#include "accounting/ui/avantage_transfer.h"

#include <QVBoxLayout>

namespace lumbra::ui {

TAvantage::TAvantage(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Gestion des transacrions dans AVANTAGE"));
    auto *layout = new QVBoxLayout(this);
    transfer_ = std::make_unique<AvantageTransferPart>(*this, layout);
    repayment_ = std::make_unique<AvantageRepaymentPart>(*this, layout);
}

TAvantage::~TAvantage() = default;

}  // namespace lumbra::ui
