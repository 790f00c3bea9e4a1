#pragma once

#include "data/record.h"
#include "data/record_writer.h"
#include "data/bound_sql.h"

#include <QList>
#include <QString>

namespace lumbra::reference {

/// The six roles of a crew, in the order the crew screen shows them.
enum class CrewRole { SkidderMan, SkidderMachine, Cutter1, Cutter2, Cutter3, Cutter4 };

/// A role's caption and its three `EQUIPE` columns.
struct CrewRoleColumns {
    CrewRole role;
    QString caption;         ///< "Débardage homme" …
    QString employeeColumn;  ///< `DEBARD_H`, `BUCHERON1` …
    QString activityColumn;  ///< `ACT_DEBH`, `ACT_BUC1` …
    QString shareColumn;     ///< `PART_DEBH`, `PART_BUC1` …
};

/// The six roles in screen order.
const QList<CrewRoleColumns> &crewRoles();
/// The columns of one role.
const CrewRoleColumns &crewRole(CrewRole role);

/// The role button beside a crew role: the crew row is put in edit; a role that
/// holds an employee is freed, an empty role receives selectedEpnum (the
/// employee chosen in the employee grid); then the row is posted. Returns the
/// role's employee number after the change (empty when freed). An empty role
/// with no employee selected is left as it is and nothing is written.
QString toggleCrewRole(data::RecordWriter &writer, data::Record &crew, CrewRole role,
                       const QString &selectedEpnum);

/// The crews in crew-number order, with their rowid first.
data::BoundSql crewsQuery();

}  // namespace lumbra::reference
