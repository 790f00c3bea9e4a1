#include "reference/mills_trucks.h"

namespace lumbra::reference {

BoundSql millsQuery()
{
    return {QStringLiteral("SELECT rowid, * FROM Usine ORDER BY CODE"), {}};
}

BoundSql trucksQuery()
{
    return {QStringLiteral("SELECT rowid, * FROM Camion ORDER BY CODE"), {}};
}

BoundSql municipalitiesQuery()
{
    return {QStringLiteral("SELECT CODE_MUNIC, NOM_MUNIC FROM Municipa ORDER BY CODE_MUNIC"), {}};
}

BoundSql cadastresQuery()
{
    return {QStringLiteral("SELECT Code_cadas, Nom_cadas FROM U_cadast ORDER BY Code_cadas"), {}};
}

}  // namespace lumbra::reference
