#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace lumbra::avantage {
class AvaTable;
}

namespace lumbra::accounting {

/// The running totals of an AVANTAGE supplier (FOURNI.FACM, FACA, FACD) that a payable
/// of the pay transfer adds to. The payable (PYBBIL) and the supplier are two files
/// that cannot share a transaction: before the payable is posted, the supplier's
/// totals and the amount are noted in the pay database (FOURNI_JOURNAL); once the payable
/// is durable the totals are written, and once they are durable the note is cleared.
/// A note left by a stop is finished by the next transfer: the totals are added when
/// the payable is on file and the supplier still holds the noted totals, so they count
/// each payable exactly once. The transfer notes, and clears, a whole phase's payables
/// in one transaction each: at most one note per supplier may wait at a time.
class SupplierTotalsJournal {
public:
    /// Notes, on db, that payable (PCOMPTE) of supplier fnum adds amount to the totals
    /// the supplier record holds now (fourni is placed on it). Returns the note's id.
    static qint64 note(QSqlDatabase db, const avantage::AvaTable &fourni, const QString &fnum,
                       const QString &payable, double amount);

    /// Adds the noted amount to the supplier's totals (fourni is placed on the supplier)
    /// when they still are the noted ones. The note stays until clear(), once the totals
    /// are durable. Returns false, totals untouched, when they were changed by someone
    /// else.
    static bool apply(QSqlDatabase db, avantage::AvaTable &fourni, qint64 id);

    /// Clears the notes ids (their payables and totals durable, or their payables never
    /// posted), in one transaction.
    static void clear(QSqlDatabase db, const QList<qint64> &ids);

    /// Finishes the notes a stopped transfer left, oldest first, and clears them in one
    /// transaction (which first makes the totals durable); fourni and pybbil are opened
    /// for writing, any order. Returns, in French, the suppliers whose totals
    /// changed meanwhile and were left as they are.
    static QStringList replay(QSqlDatabase db, avantage::AvaTable &fourni,
                              avantage::AvaTable &pybbil);

    /// Notes waiting to be finished.
    static int pending(QSqlDatabase db);
};

}  // namespace lumbra::accounting
