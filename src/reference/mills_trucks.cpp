/*
 * Builds the fixed statements, with no bound values, for the mill, truck, municipality and
 * cadastre lists. Each one sorts by its code column, and the mill and truck ones also select rowid
 * ahead of every column.
 */
#include "reference/mills_trucks.h"

namespace lumbra::reference {

data::BoundSql millsQuery()
{
    return {QStringLiteral("SELECT rowid, * FROM Usine ORDER BY CODE"), {}};
}

data::BoundSql trucksQuery()
{
    return {QStringLiteral("SELECT rowid, * FROM Camion ORDER BY CODE"), {}};
}

data::BoundSql municipalitiesQuery()
{
    return {QStringLiteral("SELECT CODE_MUNIC, NOM_MUNIC FROM Municipa ORDER BY CODE_MUNIC"), {}};
}

data::BoundSql cadastresQuery()
{
    return {QStringLiteral("SELECT Code_cadas, Nom_cadas FROM U_cadast ORDER BY Code_cadas"), {}};
}

}  // namespace lumbra::reference
