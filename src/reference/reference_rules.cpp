#include "reference/reference_rules.h"

#include "data/record_writer.h"
#include "data/bound_sql.h"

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
    QSqlQuery q = data::BoundSql{QStringLiteral("SELECT rowid FROM TAUX WHERE CODE_ACT = ? "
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

// The activity, species, project or place a new detail row belongs to comes with
// the record from the operation that inserts it (RecordWriter::newRecord's known
// values), never from what a screen shows.
void newRate(RuleContext &, Record &rate)
{
    rate.setValue(QStringLiteral("TYPE_ACT"), QStringLiteral("H"));
}

void newMill(RuleContext &, Record &mill)
{
    mill.setValue(QStringLiteral("TRANS_FACT"), false);
    mill.setValue(QStringLiteral("USINE_FACT"), false);
}

}  // namespace rules

void registerReferenceRules(data::RecordRules &registry)
{
    registry.add(QStringLiteral("ACTIVITE"), RecordEvent::BeforeDelete,
                 QStringLiteral("taux de l'activité supprimés"), rules::deleteRatesOfActivity);
    registry.add(QStringLiteral("TAUX"), RecordEvent::NewRecord,
                 QStringLiteral("nouveau taux : type H"), rules::newRate);
    registry.add(QStringLiteral("Usine"), RecordEvent::NewRecord,
                 QStringLiteral("nouvelle usine : rien de facturé"), rules::newMill);
}

}  // namespace lumbra::reference
