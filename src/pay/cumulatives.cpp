/*
 * Maintains CUMULE, the running pay totals of each employee and contract, through three
 * whole-table operations: reversal of one archived period, rebuild of a year from PAYEE, and merge
 * of duplicate rows. Each operation holds an OperationLock and writes through a RecordWriter
 * inside one data::Transaction. addPayToCumulative is the shared arithmetic, adding a pay's
 * columns to a cumulative with a sign. Reversal also changes vacation balances held in AVANTAGE
 * files outside the database. It notes those changes in the EVAD journal inside the transaction,
 * then replays the journal after commit, and replays any leftovers from an earlier run before
 * starting.
 */
#include "pay/cumulatives.h"
#include "data/operation_lock.h"
#include "app/text.h"

#include "app/echoed.h"
#include "app/errors.h"
#include "data/record_writer.h"
#include "data/transaction.h"
#include "pay/evad_journal.h"
#include "pay/pay_settings.h"
#include "data/bound_sql.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QSqlQuery>
#include <QSqlRecord>

namespace lumbra::pay {

namespace {

/// CUMULE column ← pay column, for the amounts a pay adds one to one.
struct Pair {
    const char *cumulative;
    const char *pay;
};
// Only columns a pay adds one to one are listed. AV_PREC_* never changes from a pay; VAC_PAYE_C
// and the per-slot columns are handled separately in addPayToCumulative.
constexpr Pair kPairs[] = {
    {"REV_BRUT_H", "GBRUTHOM"}, {"REV_BRUT_M", "GBRUTMAC"}, {"REV_BRUT_C", "GBRUTCON"},
    {"AVANCE_H", "AVANCE_H"},   {"AVANCE_M", "AVANCE_M"},   {"AVANCE_C", "AVANCE_C"},
    {"VAC_PAYE_P", "VACPAY_P"}, {"VAC_ACC_C", "VACACC"},     {"TPS", "TPS"},
    {"TVQ", "TVQ"},
};

/// Refuses, in French, a period end that is not a date written "yyyy/mm/dd".
void refuseUnlessPeriodEnd(const QString &dateFin)
{
    // Formatting the parsed date back and comparing it with the input refuses any text that does
    // not read back identically.
    const QDate date = QDate::fromString(dateFin, u("yyyy/MM/dd"));
    if (!date.isValid() || QLocale::c().toString(date, u("yyyy/MM/dd")) != dateFin)
        throw UserError(u("« %1 » n'est pas une date de fin de période : écrivez-la aaaa/mm/jj.")
                            .arg(echoed(dateFin)));
}

/// Notes, inside the operation's transaction, that the period ending dateFin was
/// reversed; refuses in French when it already was. The note is written first, so a
/// second reversal running at the same time waits for this one and then refuses.
void recordReversal(QSqlDatabase db, const QString &dateFin)
{
    // The time is saved as ISO text so that the refusal below can parse it back.
    const QString now = QDateTime::currentDateTime().toString(Qt::ISODate);
    // A count of 1 means the note was added. Any other count falls through to reading the existing
    // note and refusing.
    if (data::execBound(db, u("INSERT OR IGNORE INTO RENVERSEMENT (DATE_FIN, FAIT_LE) "
                                   "VALUES (?, ?)"),
                             {dateFin, now})
        == 1)
        return;
    QSqlQuery q = data::BoundSql{u("SELECT FAIT_LE FROM RENVERSEMENT WHERE DATE_FIN = ?"),
                                      {dateFin}}
                      .run(db);
    // When the note cannot be read, done stays invalid, but the refusal is still thrown.
    const QDateTime done = q.next() ? QDateTime::fromString(q.value(0).toString(), Qt::ISODate)
                                    : QDateTime();
    throw UserError(u("Les cumulatifs de la période du %1 ont déjà été renversés le %2 à %3 : "
                      "une période ne se renverse qu'une fois.")
                        .arg(dateFin, QLocale::c().toString(done.date(), u("yyyy/MM/dd")),
                             QLocale::c().toString(done.time(), u("hh:mm"))));
}

}  // namespace

QStringList cumulativeAmountColumns()
{
    // AV_PREC_* and VAC_PAYE_C are listed here although no pay adds to them one to one, so new
    // rows start them at 0 and a merge sums them.
    QStringList columns = {u("REV_BRUT_H"), u("REV_BRUT_M"), u("REV_BRUT_C"), u("AVANCE_H"),
                           u("AVANCE_M"),   u("AVANCE_C"),   u("AV_PREC_H"),  u("AV_PREC_M"),
                           u("AV_PREC_C"),  u("VAC_ACC_C"),  u("VAC_PAYE_C"), u("VAC_PAYE_P"),
                           u("TPS"),        u("TVQ")};
    // Each supplementary slot contributes one revenue column and one deduction column.
    for (int n = 1; n <= avantage::kOtherCount; ++n)
        columns << u("C_REV_S%1").arg(n) << u("C_DED_S%1").arg(n);
    return columns;
}

int vacationPosition(QSqlDatabase db)
{
    const int p = readPaySettings(db).posVac;
    // Only 0 is refused here; any other value returned by readPaySettings is used as the AUTRD
    // slot number.
    if (p == 0)
        throw UserError(u("La position du revenu de vacances (POS_VAC) des paramètres doit "
                          "être un nombre de 1 à 20."));
    return p;
}

std::vector<QVariantMap> selectRows(QSqlDatabase db, const QString &sql, const QVariantList &values)
{
    QSqlQuery q = data::BoundSql{sql, values}.run(db);
    std::vector<QVariantMap> rows;
    while (q.next()) {
        const QSqlRecord r = q.record();
        QVariantMap row;
        for (int i = 0; i < r.count(); ++i)
            row.insert(r.fieldName(i).toUpper(), r.value(i));
        rows.push_back(row);
    }
    return rows;
}

data::Record cumulativeRow(data::RecordWriter &writer, const QString &epnum,
                           const QString &contract, bool *created)
{
    // Text columns compare without regard to case (NOCASE collation).
    QSqlQuery q = data::BoundSql{
        u("SELECT ID FROM CUMULE WHERE EPNUM = ? AND NO_CONTRAT = ? ORDER BY ID LIMIT 1"),
        {epnum, contract}}
                      .run(writer.database());
    // The lowest ID is taken, the same row rebuildCumulatives picks when duplicates exist.
    if (q.next()) {
        data::Record row = writer.load(u("CUMULE"), q.value(0).toLongLong());
        writer.edit(row);
        if (created)
            *created = false;
        return row;
    }
    data::Record row =
        writer.newRecord(u("CUMULE"), {{u("EPNUM"), epnum}, {u("NO_CONTRAT"), contract}});
    row.setValue(u("EPNUM"), epnum);
    row.setValue(u("NO_CONTRAT"), contract);
    // Every amount starts at 0. A reversal that creates the row therefore leaves negative totals:
    // a pay with GBRUTHOM 500 gives REV_BRUT_H -500.
    for (const QString &c : cumulativeAmountColumns())
        row.setValue(c, 0.0);
    if (created)
        *created = true;
    return row;
}

void addPayToCumulative(data::Record &cumulative, const QVariantMap &pay, int sign, int posVac)
{
    const auto add = [&](const QString &column, double amount) {
        // Example: with sign -1, a cumulative of 1200 and a pay of 300, the result is 900.
        cumulative.setValue(column, cumulative.number(column) + sign * amount);
    };
    // A column missing from the pay map reads as an empty QVariant, which converts to 0.
    const auto amount = [&](const QString &column) { return pay.value(column).toDouble(); };
    for (const Pair &p : kPairs)
        add(u(p.cumulative), amount(u(p.pay)));
    // With posVac 3, AUTRD3 400 and VACPAY_P 150, VAC_PAYE_C gains 250. The loop below also adds
    // AUTRD3 to C_REV_S3.
    add(u("VAC_PAYE_C"), amount(u("AUTRD%1").arg(posVac)) - amount(u("VACPAY_P")));
    for (int n = 1; n <= avantage::kOtherCount; ++n) {
        add(u("C_REV_S%1").arg(n), amount(u("AUTRD%1").arg(n)));
        add(u("C_DED_S%1").arg(n), amount(u("AUTD%1").arg(n)));
    }
}

int journalBalanceChanges(QSqlDatabase db, const QString &avantageFolder,
                          const std::map<QString, double> &changes)
{
    QStringList employees;
    // Zero changes are dropped before the balances are read, so those employees are never looked
    // up.
    for (const auto &[epnum, change] : changes) {
        if (change != 0)
            employees << epnum;
    }
    int recorded = 0;
    for (const auto &[epnum, before] : EvadJournal::balances(avantageFolder, employees)) {
        // Both sides pass through evadCents, so a change that leaves the same value after it
        // records no journal entry.
        const double after = evadCents(before + changes.at(epnum));
        if (after == evadCents(before))
            continue;
        EvadJournal::record(db, epnum, before, after);
        ++recorded;
    }
    return recorded;
}

void commitThenApplyBalances(data::Transaction &tx, QSqlDatabase db, const QString &folder,
                             const StageHook &hook, CumulativeCounts &counts)
{
    // The commit happens before the AVANTAGE files are touched, so the journal entries are already
    // stored. A failure during the replay leaves them for replayLeftovers to apply on the next
    // run.
    tx.commit();
    if (hook)
        hook("committed");
    const auto replay = EvadJournal::replay(db, folder, [&] {
        if (hook)
            hook("balance-written");
    });
    // Conflicts are collected, not thrown, so the committed database work stands.
    counts.balanceConflicts << replay.conflicts;
}

void replayLeftovers(QSqlDatabase db, const QString &folder, CumulativeCounts &counts)
{
    counts.balanceConflicts << EvadJournal::replay(db, folder).conflicts;
}

CumulativeCounts reversePeriod(data::RecordWriter &writer, const QString &avantageFolder,
                               const QString &dateFin, const StageHook &hook)
{
    // The date is checked before the lock and the transaction are taken.
    refuseUnlessPeriodEnd(dateFin);
    QSqlDatabase db = writer.database();
    // The lock lives until return, so it also covers the replay after the commit.
    const data::OperationLock lock(db, data::operation::cumulativeReversal());
    CumulativeCounts counts;
    // Leftovers are applied before this transaction opens, keeping an earlier run's entries apart
    // from this one's.
    replayLeftovers(db, avantageFolder, counts);
    // vacationPosition can throw here, before anything is written.
    const int posVac = vacationPosition(db);

    data::Transaction tx(db);
    // A date without archived pays changes nothing, and is not noted: its period may
    // still be closed later, and reversed then.
    const auto pays =
        selectRows(db, u("SELECT * FROM PAYEE WHERE DATE_FIN = ? ORDER BY rowid"), {dateFin});
    if (!pays.empty())
        recordReversal(db, dateFin);
    std::map<QString, double> balanceChanges;
    for (const QVariantMap &pay : pays) {
        bool created = false;
        const QString epnum = pay.value(u("EPNUM")).toString();
        data::Record row = cumulativeRow(writer, epnum, pay.value(u("CONTRAT")).toString(), &created);
        addPayToCumulative(row, pay, -1, posVac);
        writer.post(row);
        ++(created ? counts.created : counts.updated);
        // Changes sum per employee across several pays: pays of 80 and 40 give one change of +120.
        balanceChanges[epnum] += pay.value(u("VACPAY_P")).toDouble();
    }
    // The journal is written before the hook and the commit, so its entries belong to the same
    // transaction.
    counts.balancesChanged = journalBalanceChanges(db, avantageFolder, balanceChanges);
    if (hook)
        hook("cumulatives");
    commitThenApplyBalances(tx, db, avantageFolder, hook, counts);
    return counts;
}

CumulativeCounts rebuildCumulatives(data::RecordWriter &writer, int year)
{
    QSqlDatabase db = writer.database();
    const data::OperationLock lock(db, data::operation::cumulativeRebuild());
    CumulativeCounts counts;
    const int posVac = vacationPosition(db);
    QStringList sums;
    for (const char *c : {"GBRUTHOM", "GBRUTMAC", "GBRUTCON", "AVANCE_H", "AVANCE_M", "AVANCE_C",
                          "VACPAY_P", "VACACC", "TPS", "TVQ"})
        sums << u("SUM(%1) AS %1").arg(u(c));
    for (int n = 1; n <= avantage::kOtherCount; ++n)
        sums << u("SUM(AUTRD%1) AS AUTRD%1").arg(n) << u("SUM(AUTD%1) AS AUTD%1").arg(n);
    const QString sql = u("SELECT EPNUM, CONTRAT, %1 FROM PAYEE WHERE DATE_FIN > ? "
                          "GROUP BY EPNUM, CONTRAT")
                            .arg(sums.join(u(", ")));
    // The year is zero-padded to four digits. DATE_FIN is compared as text, which orders
    // yyyy/MM/dd strings by date. Because the comparison is strict, a period ending on January 1
    // itself is left out.
    const QString yearStart = u("%1/01/01").arg(year, 4, 10, QLatin1Char('0'));

    data::Transaction tx(db);
    for (const QVariantMap &group : selectRows(db, sql, {yearStart})) {
        QSqlQuery q = data::BoundSql{
            u("SELECT ID FROM CUMULE WHERE EPNUM = ? AND NO_CONTRAT = ? ORDER BY ID LIMIT 1"),
            {group.value(u("EPNUM")), group.value(u("CONTRAT"))}}
                          .run(db);
        // No row is created for a missing group; the group is only counted as skipped.
        if (!q.next()) {
            ++counts.skipped;
            continue;
        }
        data::Record row = writer.load(u("CUMULE"), q.value(0).toLongLong());
        writer.edit(row);
        // The sums replace the amounts; the advances at the start of the year stay.
        for (const QString &c : cumulativeAmountColumns()) {
            // Everything else, including VAC_PAYE_C and the per-slot columns, restarts from 0
            // before the year's sums are added.
            if (!c.startsWith(u("AV_PREC_")))
                row.setValue(c, 0.0);
        }
        addPayToCumulative(row, group, 1, posVac);
        writer.post(row);
        ++counts.updated;
    }
    // The periods summed count again in the cumulatives: a reversal of one is due anew.
    data::execBound(db, u("DELETE FROM RENVERSEMENT WHERE DATE_FIN > ?"), {yearStart});
    tx.commit();
    return counts;
}

CumulativeCounts mergeCumulatives(data::RecordWriter &writer, const StageHook &hook)
{
    QSqlDatabase db = writer.database();
    const data::OperationLock lock(db, data::operation::cumulativeMerge());
    CumulativeCounts counts;
    const QStringList columns = cumulativeAmountColumns();
    QStringList sums;
    for (const QString &c : columns)
        sums << u("SUM(%1) AS %1").arg(c);

    data::Transaction tx(db);
    // The sums and the delete both take only rows with ID up to this value, so they cover the same
    // set of rows.
    QSqlQuery highest = data::BoundSql{u("SELECT MAX(ID) FROM CUMULE"), {}}.run(db);
    // On an empty table, the transaction commits with nothing written and every count at 0.
    if (!highest.next() || highest.value(0).isNull()) {
        tx.commit();
        return counts;
    }
    const qint64 last = highest.value(0).toLongLong();
    // ORDER BY MIN(ID) posts the new rows in the order of each pair's first old row.
    const auto groups = selectRows(
        db, u("SELECT EPNUM, NO_CONTRAT, %1 FROM CUMULE WHERE ID <= ? GROUP BY EPNUM, NO_CONTRAT "
              "ORDER BY MIN(ID)")
                .arg(sums.join(u(", "))),
        {last});
    for (const QVariantMap &group : groups) {
        data::Record row = writer.newRecord(
            u("CUMULE"), {{u("EPNUM"), group.value(u("EPNUM"))},
                          {u("NO_CONTRAT"), group.value(u("NO_CONTRAT"))}});
        row.setValue(u("EPNUM"), group.value(u("EPNUM")));
        row.setValue(u("NO_CONTRAT"), group.value(u("NO_CONTRAT")));
        // Every amount column is copied, AV_PREC_* included.
        for (const QString &c : columns)
            row.setValue(c, group.value(c).toDouble());
        writer.post(row);
        ++counts.created;
    }
    if (hook)
        hook("appended");
    // This counts all the old rows. Three rows for one pair and one for another give created 2 and
    // deleted 4.
    counts.deleted = data::execBound(db, u("DELETE FROM CUMULE WHERE ID <= ?"), {last});
    tx.commit();
    return counts;
}

data::BoundSql cumulativesOfEmployeeQuery(const QString &epnum)
{
    return {QStringLiteral("SELECT rowid, * FROM CUMULE WHERE EPNUM = ? ORDER BY ID"), {epnum}};
}

}  // namespace lumbra::pay
