#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>

namespace lumbra::pay {

/// Changes of the AVANTAGE vacation balance (EMPLOY.EVAD) decided by an operation on
/// the pay database. The AVANTAGE file cannot share the pay database's transaction,
/// so the operation records the intended changes in EVAD_JOURNAL inside its own
/// transaction, and once it is committed each entry is applied to AVANTAGE and
/// cleared. A crash anywhere leaves either no entry (nothing decided) or entries that
/// the next replay finishes: every balance changes exactly once.
class EvadJournal {
public:
    /// What a replay did.
    struct Replay {
        int written = 0;          ///< balances changed in AVANTAGE
        int alreadyDone = 0;      ///< entries whose change the file already held
        QStringList conflicts;    ///< French, one per employee whose balance was changed meanwhile
    };

    /// Reads the current balances (employee → EVAD) of the AVANTAGE employees of
    /// folder among epnums; employees missing from the file are left out.
    static std::map<QString, double> balances(const QString &avantageFolder,
                                              const QStringList &epnums);

    /// Records, in the caller's transaction on db, that the employee's balance goes
    /// from before to after (both as the file stores them, to the cent).
    static void record(QSqlDatabase db, const QString &epnum, double before, double after);

    /// Applies every entry of db to the AVANTAGE employees of folder, oldest first:
    /// writes "after" where the file holds "before", leaves the file where it
    /// already holds "after", and otherwise leaves it and reports the employee.
    /// Each entry is cleared once handled. afterWrite, when set, runs after each
    /// balance written and before its entry is cleared (a test's crash point).
    static Replay replay(QSqlDatabase db, const QString &avantageFolder,
                         const std::function<void()> &afterWrite = {});

    /// Entries waiting to be applied.
    static int pending(QSqlDatabase db);
};

/// The balance as the AVANTAGE field stores it: two decimals, "%.2f" round trip.
double evadCents(double value);

}  // namespace lumbra::pay
