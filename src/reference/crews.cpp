/*
 * Describes the six crew roles and their EQUIPE columns, and toggles which employee fills a role.
 * crewRoles builds the table once, in enum order, so crewRole can index it by the enum value.
 * toggleCrewRole edits the crew row and posts it through the writer.
 */
#include "reference/crews.h"

namespace lumbra::reference {

const QList<CrewRoleColumns> &crewRoles()
{
    static const QList<CrewRoleColumns> roles = [] {
        QList<CrewRoleColumns> out;
        out.push_back({CrewRole::SkidderMan, QStringLiteral("Débardage homme"),
                       QStringLiteral("DEBARD_H"), QStringLiteral("ACT_DEBH"),
                       QStringLiteral("PART_DEBH")});
        out.push_back({CrewRole::SkidderMachine, QStringLiteral("Débardage machine"),
                       QStringLiteral("DEBARD_M"), QStringLiteral("ACT_DEBM"),
                       QStringLiteral("PART_DEBM")});
        // The four cutters follow one naming pattern: n = 2 gives "Coupe 2", BUCHERON2, ACT_BUC2
        // and PART_BUC2.
        const CrewRole cutters[] = {CrewRole::Cutter1, CrewRole::Cutter2, CrewRole::Cutter3,
                                    CrewRole::Cutter4};
        for (int n = 1; n <= 4; ++n) {
            const QString k = QString::number(n);
            out.push_back({cutters[n - 1], QStringLiteral("Coupe ") + k,
                           QStringLiteral("BUCHERON") + k, QStringLiteral("ACT_BUC") + k,
                           QStringLiteral("PART_BUC") + k});
        }
        return out;
    }();
    return roles;
}

const CrewRoleColumns &crewRole(CrewRole role)
{
    // Relies on the list order matching the enum: Cutter1 has the value 2 and sits at index 2.
    return crewRoles().at(static_cast<int>(role));
}

QString toggleCrewRole(data::RecordWriter &writer, data::Record &crew, CrewRole role,
                       const QString &selectedEpnum)
{
    const QString column = crewRole(role).employeeColumn;
    const QString current = crew.text(column);
    if (current.isEmpty() && selectedEpnum.isEmpty())
        return current;
    writer.edit(crew);
    // A filled role is freed whatever selectedEpnum holds; only an empty role takes the selected
    // employee.
    const QString next = current.isEmpty() ? selectedEpnum : QString();
    crew.setValue(column, next);
    try {
        writer.post(crew);
    } catch (...) {
        // Nothing was written: the screen keeps showing what the database holds.
        crew.setValue(column, current);
        // Rethrows after the old value is back in the record, so the caller still sees the post
        // failure.
        throw;
    }
    return next;
}

data::BoundSql crewsQuery()
{
    return {QStringLiteral("SELECT rowid, * FROM EQUIPE ORDER BY EQUIPE"), {}};
}

}  // namespace lumbra::reference
