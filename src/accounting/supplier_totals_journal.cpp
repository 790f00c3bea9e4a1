/*
 * Keeps a journal table, FOURNI_JOURNAL, so that adding a payable's amount to a supplier's three
 * running totals (FACM, FACA, FACD) can be finished after a stop. note records the amount and the
 * totals as they stand before any write. apply adds the amount only while the totals still match
 * the noted ones, and clear deletes the notes. replay walks every remaining note in ascending ID
 * order and uses the same comparison to finish or skip it. notes, compare and finish are shared by
 * apply and replay, so both judge a note in the same way.
 */
#include "accounting/supplier_totals_journal.h"
#include "app/text.h"

#include "app/errors.h"
#include "app/money.h"
#include "data/avantage/ava_table.h"
#include "data/transaction.h"
#include "data/bound_sql.h"

#include <QSqlQuery>

#include <array>
#include <cmath>
#include <vector>

namespace lumbra::accounting {

namespace {

// Index i names the supplier field whose noted value sits in Note::before[i] and in the i-th
// FAC*_AVANT column, so these three lists must keep the same order.
constexpr std::array<const char *, 3> kTotals = {"FACM", "FACA", "FACD"};

// One FOURNI_JOURNAL row. before holds the supplier totals read when the note was written, in
// kTotals order.
struct Note {
    qint64 id = 0;
    QString fnum;
    QString payable;
    double amount = 0;
    std::array<double, 3> before{};
};

/// The fields keep two decimals: two values are the same when they agree to the cent.
bool sameAmount(double a, double b)
{
    // Both values are rounded to whole cents before comparing, so 10.004 and 10.00 match (1000 ==
    // 1000) but 10.01 does not (1001).
    return std::llround(a * 100) == std::llround(b * 100);
}

// Appends `where` to the fixed SELECT and binds `values` to its placeholders. The column positions
// read below (0 to 6) follow the select list.
std::vector<Note> notes(QSqlDatabase db, const char *where, const QVariantList &values)
{
    QSqlQuery q = data::BoundSql{u("SELECT ID, FNUM, PCOMPTE, MONTANT, FACM_AVANT, "
                                        "FACA_AVANT, FACD_AVANT FROM FOURNI_JOURNAL ")
                                          + u(where) + u(" ORDER BY ID"),
                                      values}
                      .run(db);
    std::vector<Note> out;
    while (q.next()) {
        Note n{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(),
               q.value(3).toDouble(), {}};
        for (int i = 0; i < 3; ++i)
            n.before[i] = q.value(4 + i).toDouble();
        out.push_back(n);
    }
    return out;
}

void clearOne(QSqlDatabase db, qint64 id)
{
    data::execBound(db, u("DELETE FROM FOURNI_JOURNAL WHERE ID = ?"), {id});
}

enum class Totals { Noted, Added, Changed };

// Checks all three totals. Each state holds only when every total agrees. Example: noted FACM
// 100.00 and amount 25.50 give Added when FACM now reads 125.50, Noted when it reads 100.00, and
// Changed when it reads 110.00.
Totals compare(const avantage::AvaTable &fourni, const Note &n)
{
    bool noted = true, added = true;
    for (int i = 0; i < 3; ++i) {
        const double now = fourni.number(u(kTotals[i]));
        noted = noted && sameAmount(now, n.before[i]);
        added = added && sameAmount(now, money::twoDecimalRoundTrip(n.before[i] + n.amount));
    }
    // Added is tested first, so a zero amount, where both tests pass, counts as already added and
    // nothing is written.
    return added ? Totals::Added : noted ? Totals::Noted : Totals::Changed;
}

/// Adds the amount when the totals are the noted ones.
bool finish(avantage::AvaTable &fourni, const Note &n)
{
    const Totals state = compare(fourni, n);
    if (state == Totals::Noted) {
        fourni.edit();
        for (int i = 0; i < 3; ++i)
            fourni.setValue(u(kTotals[i]), n.before[i] + n.amount);
        fourni.post();
    }
    // Noted and Added both mean the payable is now counted once, so only Changed reports failure.
    return state != Totals::Changed;
}

}  // namespace

qint64 SupplierTotalsJournal::note(QSqlDatabase db, const avantage::AvaTable &fourni,
                                   const QString &fnum, const QString &payable, double amount)
{
    // The bound values follow the column list: FNUM, PCOMPTE, MONTANT, then the current totals in
    // kTotals order.
    QVariantList values{fnum, payable, amount};
    for (const char *total : kTotals)
        values << fourni.number(u(total));
    QSqlQuery q = data::BoundSql{u("INSERT INTO FOURNI_JOURNAL (FNUM, PCOMPTE, MONTANT, "
                                        "FACM_AVANT, FACA_AVANT, FACD_AVANT) "
                                        "VALUES (?, ?, ?, ?, ?, ?)"),
                                      values}
                      .run(db);
    return q.lastInsertId().toLongLong();
}

bool SupplierTotalsJournal::apply(QSqlDatabase db, avantage::AvaTable &fourni, qint64 id)
{
    const std::vector<Note> found = notes(db, "WHERE ID = ?", {id});
    // A missing note means there is nothing left to add, which counts as success.
    if (found.empty())
        return true;
    return finish(fourni, found.front());
}

void SupplierTotalsJournal::clear(QSqlDatabase db, const QList<qint64> &ids)
{
    // An empty list opens no transaction.
    if (ids.isEmpty())
        return;
    data::Transaction tx(db);
    for (const qint64 id : ids)
        clearOne(db, id);
    tx.commit();
}

QStringList SupplierTotalsJournal::replay(QSqlDatabase db, avantage::AvaTable &fourni,
                                          avantage::AvaTable &pybbil)
{
    const std::vector<Note> all = notes(db, "", {});
    QStringList changed;
    // With no notes, the tables' orders are left untouched.
    if (all.empty())
        return changed;
    const QString fourniOrder = fourni.order();
    const QString pybbilOrder = pybbil.order();
    // findKey below looks up by these orders: the supplier by FNUM and the payable by PCOMPT. The
    // previous orders are restored after the commit.
    fourni.setOrder(u("FNUM"));
    pybbil.setOrder(u("PCOMPT"));
    // One transaction: its commit first makes the totals added here durable, and a stop
    // before it leaves every note to be finished again (the totals then read as added).
    data::Transaction tx(db);
    for (const Note &n : all) {
        clearOne(db, n.id);
        // No payable: the stop came before it was durable, and the totals were not
        // touched (they are written only once it is); the transfer writes the payable
        // again under a new number.
        if (!pybbil.findKey({n.payable}) || !fourni.findKey({n.fnum}))
            continue;
        if (!finish(fourni, n)) {
            // %1 is the supplier, %2 the payable and %3 the amount to two decimals, one line for
            // each note whose totals were changed.
            changed << u("Les totaux du fournisseur %1 (FACM, FACA, FACD) ont été modifiés par "
                         "ailleurs depuis l'arrêt du transfert : la facture %2 de %3 $ n'y a "
                         "pas été ajoutée.")
                           .arg(n.fnum, n.payable, QString::number(n.amount, 'f', 2));
        }
    }
    tx.commit();
    fourni.setOrder(fourniOrder);
    pybbil.setOrder(pybbilOrder);
    return changed;
}

int SupplierTotalsJournal::pending(QSqlDatabase db)
{
    QSqlQuery q = data::BoundSql{u("SELECT count(*) FROM FOURNI_JOURNAL"), {}}.run(db);
    // Returns 0 when the count query yields no row.
    return q.next() ? q.value(0).toInt() : 0;
}

}  // namespace lumbra::accounting
