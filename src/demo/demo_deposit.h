#pragma once

#include <QDate>
#include <QString>

namespace lumbra::demo {

/// What the deposit files need in the demo's company 01, when it is not there yet:
/// bank details on the carriers' supplier records and a few payments to them waiting
/// for deposit (BANQUE of type "4", Bfact empty) dated in the week before `today`,
/// numbered from the company's bank counter; and the originator's account for returns
/// (VkAccesD.NO_FOLIO) with all of its 12 digits, in company 01's pay database under
/// `lumbraRoot`.
void createDemoDeposits(const QString &avantageRoot, const QString &lumbraRoot,
                        const QDate &today);

}  // namespace lumbra::demo
