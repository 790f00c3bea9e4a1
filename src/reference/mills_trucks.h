#pragma once

#include "reference/bound_sql.h"

namespace lumbra::reference {

/// The mills by code, rowid first.
BoundSql millsQuery();
/// The trucks by code (the `CODE` index), rowid first.
BoundSql trucksQuery();
/// Geomatics municipalities ("Code" `CODE_MUNIC`, "Nom" `NOM_MUNIC`), by code.
BoundSql municipalitiesQuery();
/// Geomatics cadastres (`Code_cadas`, `Nom_cadas`), by code.
BoundSql cadastresQuery();

}  // namespace lumbra::reference
