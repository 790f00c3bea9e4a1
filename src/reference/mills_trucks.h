#pragma once

#include "data/bound_sql.h"

namespace lumbra::reference {

/// The mills by code, rowid first.
data::BoundSql millsQuery();
/// The trucks by code (the `CODE` index), rowid first.
data::BoundSql trucksQuery();
/// Geomatics municipalities ("Code" `CODE_MUNIC`, "Nom" `NOM_MUNIC`), by code.
data::BoundSql municipalitiesQuery();
/// Geomatics cadastres (`Code_cadas`, `Nom_cadas`), by code.
data::BoundSql cadastresQuery();

}  // namespace lumbra::reference
