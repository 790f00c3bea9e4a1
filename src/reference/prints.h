#pragma once

#include "data/bound_sql.h"

#include <QList>
#include <QString>

namespace lumbra::reference {

/// One printed column: the query column, its caption on the built-in layout
/// and its picture ("0.000", "0.00$"; empty prints the value as it is).
struct PrintColumn {
    QString name;
    QString caption;
    QString picture;
};

/// What one reference print hands to the report engine: the data pipeline's
/// query, the template file under the RTM folder of the data path (empty for a
/// report that has only its built-in layout), the built-in layout's title, the
/// column it groups on (empty: no group) and the columns it prints.
struct PrintSource {
    QString title;
    QString templateName;
    data::BoundSql query;
    QString groupColumn;
    QList<PrintColumn> groupColumns;  ///< printed in the group header
    QList<PrintColumn> columns;       ///< printed per detail line
};

/// "LISTES DES ACTIVITÉS ET DES TAUX", template "ActTrav.rtm": every rate with
/// its activity, grouped by activity (code, name, contract), rates by
/// description; `TAUX_CLAS` with three decimals, so 9999 prints 9999.000.
PrintSource activitiesAndRatesPrint();

/// "Liste des essences et des taux" (built-in layout only): each species with
/// its name and pay unit, then its measurement rates by activity, as money.
PrintSource speciesAndRatesPrint();

/// The crew list, template "Liste_equipe.rtm": each crew with the name and
/// first name of the employee of each role (columns `DH_EPNOM`, `DH_EPNOM2`,
/// `DM_…`, `B1_…` … `B4_…`), by crew number.
PrintSource crewListPrint();

/// "LISTE DES PROJETS DE LA PAIE" (built-in layout only): `PROJET`, `NOMPROJ`,
/// `CONTRAT` of the projects the grid shows (same filter, same order).
PrintSource projectListPrint(bool onlyWithoutContract);

}  // namespace lumbra::reference
