#pragma once

#include "demo/demo_data.h"

namespace lumbra::demo::detail {

/// The measurement sheets of a demo company (three kinds, one apparent sheet of the
/// first company reported), written through the sheet rules; a crew of four cutters
/// and two skidders is added so that every role is paid on some sheet.
void writeDemoSheets(QSqlDatabase db, const CompanyProfile &company, const Period &period);

}  // namespace lumbra::demo::detail
