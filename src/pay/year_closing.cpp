#include "pay/year_closing.h"

#include "data/record_writer.h"
#include "data/transaction.h"
#include "reference/bound_sql.h"

#include <algorithm>

namespace lumbra::pay {

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

}  // namespace

int yearToClose(const QDate &today)
{
    return today.year() - 1;
}

CumulativeCounts closeYear(data::RecordWriter &writer, const QString &avantageFolder,
                           const StageHook &hook)
{
    QSqlDatabase db = writer.database();
    CumulativeCounts counts;
    replayLeftovers(db, avantageFolder, counts);

    data::Transaction tx(db);
    std::map<QString, double> balanceChanges;
    const QStringList advances = {u("AVANCE_H"), u("AVANCE_M"), u("AVANCE_C")};
    for (const QVariantMap &row : selectRows(db, u("SELECT * FROM CUMULE ORDER BY ID"))) {
        const double unpaid = row.value(u("VAC_ACC_C")).toDouble() - row.value(u("VAC_PAYE_C")).toDouble();
        if (unpaid > 0)
            balanceChanges[row.value(u("EPNUM")).toString()] += unpaid;
        data::Record cumulative = writer.load(u("CUMULE"), row.value(u("ID")).toLongLong());
        const bool withAdvances = std::any_of(advances.cbegin(), advances.cend(), [&](const QString &c) {
            return row.value(c).toDouble() != 0;
        });
        if (!withAdvances) {
            writer.remove(cumulative);
            ++counts.deleted;
            continue;
        }
        writer.edit(cumulative);
        for (const QString &c : cumulativeAmountColumns()) {
            if (!advances.contains(c))
                cumulative.setValue(c, 0.0);
        }
        writer.post(cumulative);
        ++counts.updated;
    }
    counts.balancesChanged = journalBalanceChanges(db, avantageFolder, balanceChanges);
    if (hook)
        hook("cumulatives");
    commitThenApplyBalances(tx, db, avantageFolder, hook, counts);
    return counts;
}

}  // namespace lumbra::pay
