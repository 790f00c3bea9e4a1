/*
 * Keeps the AVANTAGE vacation balance (EMPLOY.EVAD) in step with decisions taken in the pay
 * database, through the EVAD_JOURNAL table. record adds an intended before/after pair inside the
 * caller's transaction. replay reads every entry oldest first and compares it with the balance the
 * file holds now: it writes the new balance, counts the entry as already done, or reports a
 * conflict. It then syncs the file and deletes the handled entries in one transaction. balances
 * and pending only read, and evadCents rounds a value to what the two-decimal field holds.
 */
#include "pay/evad_journal.h"
#include "app/text.h"

#include "app/errors.h"
#include "app/money.h"
#include "data/avantage/ava_table.h"
#include "data/avantage/write_group.h"
#include "data/transaction.h"
#include "data/bound_sql.h"

#include <QSqlQuery>

#include <cmath>
#include <vector>

namespace lumbra::pay {

namespace {

/// Two balances are the same when they agree to the cent (the field keeps two decimals).
bool sameBalance(double a, double b)
{
    // Half a cent of tolerance: 100.00 and 100.004 count as the same balance, but 100.00 and
    // 100.01 do not.
    return std::fabs(a - b) < 0.005;
}

// Ordered on EPNUM, so findKey looks an employee up by number. It is opened read-only for balances
// and writable for replay.
std::unique_ptr<avantage::AvaTable> employeesByNumber(const QString &folder, bool readOnly)
{
    auto t = avantage::AvaTable::open(folder, u("EMPLOY"), readOnly);
    t->setOrder(u("EPNUM"));
    return t;
}

// One journal row as read. The ID is kept so the entry can be deleted once it is handled.
struct Entry {
    qint64 id = 0;
    QString epnum;
    double before = 0;
    double after = 0;
};

}  // namespace

double evadCents(double value)
{
    // Rounding: the AVANTAGE field EVAD is N(12,2); the "%.2f" round trip gives
    // exactly the value the file will hold.
    return money::twoDecimalRoundTrip(value);
}

std::map<QString, double> EvadJournal::balances(const QString &avantageFolder,
                                                const QStringList &epnums)
{
    std::map<QString, double> found;
    // An empty list returns at once, without opening the AVANTAGE file.
    if (epnums.isEmpty())
        return found;
    auto employees = employeesByNumber(avantageFolder, true);
    for (const QString &epnum : epnums) {
        if (employees->findKey({epnum}))
            found[epnum] = employees->number(u("EVAD"));
    }
    return found;
}

void EvadJournal::record(QSqlDatabase db, const QString &epnum, double before, double after)
{
    // Both balances go through evadCents, so replay compares the file with the same cent values
    // the field stores.
    data::execBound(
        db, u("INSERT INTO EVAD_JOURNAL (EPNUM, EVAD_AVANT, EVAD_APRES) VALUES (?, ?, ?)"),
        {epnum, evadCents(before), evadCents(after)});
}

int EvadJournal::pending(QSqlDatabase db)
{
    QSqlQuery q = data::BoundSql{u("SELECT count(*) FROM EVAD_JOURNAL"), {}}.run(db);
    // count(*) gives one row; 0 is returned only if no row could be read.
    return q.next() ? q.value(0).toInt() : 0;
}

EvadJournal::Replay EvadJournal::replay(QSqlDatabase db, const QString &avantageFolder,
                                        const std::function<void()> &afterWrite)
{
    // Every entry is read into memory first; the query is scoped so that it is finished before the
    // file is written and the DELETE statements run.
    std::vector<Entry> entries;
    {
        QSqlQuery q = data::BoundSql{
            u("SELECT ID, EPNUM, EVAD_AVANT, EVAD_APRES FROM EVAD_JOURNAL ORDER BY ID"), {}}
                          .run(db);
        while (q.next())
            entries.push_back({q.value(0).toLongLong(), q.value(1).toString(),
                               q.value(2).toDouble(), q.value(3).toDouble()});
    }
    Replay done;
    // An empty journal returns zero counts without opening AVANTAGE for writing.
    if (entries.empty())
        return done;

    // The balances share one journal sync; each entry is cleared only once the balance
    // it wrote is durable (at the sync point below), so a stop before then replays it.
    avantage::WriteGroup group;
    auto employees = employeesByNumber(avantageFolder, false);
    QVariantList finished;
    for (const Entry &e : entries) {
        // A missing employee becomes a conflict, and his entry is still cleared below.
        if (!employees->findKey({e.epnum})) {
            done.conflicts << u("L'employé %1 n'existe plus dans AVANTAGE : son solde de "
                                "vacances des années précédentes n'a pas été changé.")
                                  .arg(e.epnum);
        } else {
            const double now = employees->number(u("EVAD"));
            // "after" is tested before "before". Example: before 40.00, after 25.50. A file
            // holding 25.50 gives alreadyDone, 40.00 is written over, and 31.00 is a conflict.
            // When before equals after, this first test wins and nothing is written.
            if (sameBalance(now, e.after)) {
                ++done.alreadyDone;
            } else if (sameBalance(now, e.before)) {
                employees->edit();
                employees->setValue(u("EVAD"), e.after);
                employees->post();
                ++done.written;
                // The hook runs after the post but before the sync and the delete. A stop there
                // leaves the entry, and the next replay finds "after" and counts it as already
                // done.
                if (afterWrite)
                    afterWrite();
            } else {
                done.conflicts
                    << u("Le solde de vacances des années précédentes de l'employé %1 a été "
                         "modifié par ailleurs (%2 au lieu de %3) : il n'a pas été changé.")
                           .arg(e.epnum, QString::number(now, 'f', 2),
                                QString::number(e.before, 'f', 2));
            }
        }
        // Each handled entry is cleared, conflicts included, so a conflict is reported only once.
        finished << e.id;
    }
    // The sync comes before the deletes: deleting first and stopping before the sync could lose an
    // entry whose balance never became durable.
    employees->sync();
    // All the deletes are committed together.
    data::Transaction tx(db);
    for (const QVariant &id : finished)
        data::execBound(db, u("DELETE FROM EVAD_JOURNAL WHERE ID = ?"), {id});
    tx.commit();
    return done;
}

}  // namespace lumbra::pay
