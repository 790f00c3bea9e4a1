#include "reference/reference_rules.h"

#include "data/record_writer.h"
#include "reference/bound_sql.h"
#include "reference/current_rows.h"
#include "reference/transport_rate_cursor.h"

#include <QSqlQuery>

namespace lumbra::reference {

using data::Record;
using data::RecordEvent;
using data::RuleContext;

namespace rules {

void deleteRatesOfActivity(RuleContext &context, Record &activity)
{
    const QString code = activity.text(QStringLiteral("CODE_ACT"));
    // One rate at a time through the write path, so rules of TAUX deletions hold.
    QList<qint64> rowIds;
    QSqlQuery q = BoundSql{QStringLiteral("SELECT rowid FROM TAUX WHERE CODE_ACT = ? "
                                          "ORDER BY rowid"),
                           {code}}
                      .run(context.db);
    while (q.next())
        rowIds << q.value(0).toLongLong();
    for (qint64 id : rowIds) {
        Record rate = context.writer.load(QStringLiteral("TAUX"), id);
        context.writer.remove(rate);
    }
}

void newRate(RuleContext &, Record &rate)
{
    const QString &activity = CurrentRows::instance().activity();
    if (!activity.isEmpty())
        rate.setValue(QStringLiteral("CODE_ACT"), activity);
    rate.setValue(QStringLiteral("TYPE_ACT"), QStringLiteral("H"));
}

void newSpeciesRate(RuleContext &, Record &rate)
{
    const QString &species = CurrentRows::instance().species();
    if (!species.isEmpty())
        rate.setValue(QStringLiteral("CODEARB"), species);
}

void newCuttingRight(RuleContext &, Record &right)
{
    const QString &project = CurrentRows::instance().project();
    if (!project.isEmpty())
        right.setValue(QStringLiteral("PROJET"), project);
}

void newMill(RuleContext &, Record &mill)
{
    mill.setValue(QStringLiteral("TRANS_FACT"), false);
    mill.setValue(QStringLiteral("USINE_FACT"), false);
}

void newTransportRate(RuleContext &, Record &rate)
{
    const TransportRateCursor *cursor = CurrentRows::instance().transportRates();
    if (!cursor)
        return;
    rate.setValue(QStringLiteral("CAMION"), cursor->truck());
    rate.setValue(QStringLiteral("USINE"), cursor->mill());
    rate.setValue(QStringLiteral("NO_MUNICIP"), cursor->place());
}

}  // namespace rules

void registerReferenceRules(data::RecordRules &registry)
{
    registry.add(QStringLiteral("ACTIVITE"), RecordEvent::BeforeDelete,
                 QStringLiteral("taux de l'activité supprimés"), rules::deleteRatesOfActivity);
    registry.add(QStringLiteral("TAUX"), RecordEvent::NewRecord,
                 QStringLiteral("nouveau taux : activité courante, type H"), rules::newRate);
    registry.add(QStringLiteral("Taux_cd"), RecordEvent::NewRecord,
                 QStringLiteral("nouveau taux d'essence : essence courante"),
                 rules::newSpeciesRate);
    registry.add(QStringLiteral("Droit_c"), RecordEvent::NewRecord,
                 QStringLiteral("nouveau droit de coupe : projet courant"),
                 rules::newCuttingRight);
    registry.add(QStringLiteral("Usine"), RecordEvent::NewRecord,
                 QStringLiteral("nouvelle usine : rien de facturé"), rules::newMill);
    registry.add(QStringLiteral("Taux_tr"), RecordEvent::NewRecord,
                 QStringLiteral("nouveau taux de transport : usine, camion, lieu courants"),
                 rules::newTransportRate);
}

}  // namespace lumbra::reference
