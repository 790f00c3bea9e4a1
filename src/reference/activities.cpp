/*
 * Reference-data helpers for the activities screen: rate formatting and type captions, the first
 * TAUX columns taken from the pay schema, the two grid queries, and deletion of an activity.
 * deleteActivity does its lookup, its rate count and the removal inside one transaction on the
 * writer's database, so the count it returns and the removal see the same data.
 */
#include "reference/activities.h"

#include "app/errors.h"
#include "app/formats.h"
#include "data/schema.h"
#include "data/transaction.h"

#include <QSqlQuery>

namespace lumbra::reference {

QString rateDisplay(double tauxClas)
{
    return fmt::picture(tauxClas, QStringLiteral("0.000"));
}

bool usesEmployeeRate(double tauxClas)
{
    // The threshold is inclusive: 9999.0 takes the employee's rate, while 9998.999 keeps this one.
    return tauxClas >= kEmployeeRateThreshold;
}

QString rateTypeCaption(const QString &typeAct)
{
    // Matching ignores spaces and case, so " h" gives "H - Homme". An unknown value comes back
    // exactly as passed, untrimmed.
    const QString t = typeAct.trimmed().toUpper();
    if (t == QLatin1String("H"))
        return QStringLiteral("H - Homme");
    if (t == QLatin1String("M"))
        return QStringLiteral("M - Machine");
    if (t == QLatin1String("C"))
        return QStringLiteral("C - Contrat");
    if (t == QLatin1String("A"))
        return QStringLiteral("A - Avance");
    return typeAct;
}

QStringList rateTypeCaptions()
{
    return {QStringLiteral("H - Homme"), QStringLiteral("M - Machine"),
            QStringLiteral("C - Contrat"), QStringLiteral("A - Avance")};
}

QStringList editableRateColumns()
{
    QStringList out;
    if (const db::TableDef *t = db::paySchema().table(QStringLiteral("TAUX"))) {
        for (const db::ColumnDef &c : t->columns) {
            // Stops after five columns. The list is empty when the schema has no TAUX table.
            if (out.size() == 5)
                break;
            out << c.name;
        }
    }
    return out;
}

data::BoundSql activitiesQuery()
{
    return {QStringLiteral("SELECT rowid, * FROM ACTIVITE ORDER BY CODE_ACT"), {}};
}

data::BoundSql ratesOfActivityQuery(const QString &codeAct)
{
    return {QStringLiteral("SELECT rowid, * FROM TAUX WHERE CODE_ACT = ? ORDER BY rowid"),
            {codeAct}};
}

int deleteActivity(data::RecordWriter &writer, const QString &codeAct)
{
    QSqlDatabase db = writer.database();
    data::Transaction tx(db);
    QSqlQuery found = data::BoundSql{QStringLiteral("SELECT rowid FROM ACTIVITE WHERE CODE_ACT = ? "
                                              "ORDER BY rowid LIMIT 1"),
                               {codeAct}}
                          .run(db);
    // With no activity of that code, the exception leaves before commit, so nothing is removed.
    if (!found.next())
        throw UserError(QStringLiteral("L'activité « %1 » n'existe pas.").arg(codeAct));
    const qint64 rowId = found.value(0).toLongLong();
    // Releases this query's result before the next statement and the writes run on the same
    // connection.
    found.finish();

    QSqlQuery counted = data::BoundSql{QStringLiteral("SELECT count(*) FROM TAUX WHERE CODE_ACT = ?"),
                                 {codeAct}}
                            .run(db);
    // Counted before the remove and inside the transaction; this count is the return value. A
    // count query that yields no row gives 0.
    const int rates = counted.next() ? counted.value(0).toInt() : 0;
    counted.finish();

    // The removal goes through the writer's load and remove path on the lowest matching rowid, not
    // through a direct DELETE.
    data::Record activity = writer.load(QStringLiteral("ACTIVITE"), rowId);
    writer.remove(activity);
    tx.commit();
    return rates;
}

}  // namespace lumbra::reference
