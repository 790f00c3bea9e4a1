#pragma once

#include "data/record.h"
#include "data/bound_sql.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <map>
#include <string_view>
#include <vector>

namespace lumbra::data {
class RecordWriter;
class Transaction;
}

namespace lumbra::pay {

/// Called by the whole-table operations at each named stage (see each operation), so
/// that a test can make the operation fail or die there.
using StageHook = std::function<void(std::string_view stage)>;

/// The amount columns of CUMULE (all but the key and the ID), in schema order groups.
QStringList cumulativeAmountColumns();

/// The settings' vacation slot POS_VAC (the supplementary revenue carrying vacation
/// pay); refuses, in French, a value outside 1–20.
int vacationPosition(QSqlDatabase db);

/// Every row of a bound query, as column → value maps.
std::vector<QVariantMap> selectRows(QSqlDatabase db, const QString &sql,
                                    const QVariantList &values = {});

/// The CUMULE row of an employee and contract (compared without regard to case, the
/// lowest ID when several), ready for editing; when there is none, a new row with
/// every amount at 0. created tells which.
data::Record cumulativeRow(data::RecordWriter &writer, const QString &epnum,
                           const QString &contract, bool *created = nullptr);

/// Adds sign × the pay row's amounts (a SDERP or PAYEE row, or their sums) to a
/// CUMULE row: gross, advances, vacation (the pay's vacation revenue AUTRDposVac less
/// VACPAY_P to VAC_PAYE_C), taxes, the twenty revenues and deductions.
void addPayToCumulative(data::Record &cumulative, const QVariantMap &pay, int sign, int posVac);

/// Vacation balance changes (employee → amount added to EVAD) of one operation:
/// recorded in the EVAD journal inside the caller's transaction, employees missing
/// from AVANTAGE left out. Returns the number of balances that will change.
int journalBalanceChanges(QSqlDatabase db, const QString &avantageFolder,
                          const std::map<QString, double> &changes);

/// What an operation on the cumulatives changed.
struct CumulativeCounts {
    int updated = 0;         ///< CUMULE rows changed
    int created = 0;         ///< CUMULE rows appended
    int deleted = 0;         ///< CUMULE rows deleted
    int skipped = 0;         ///< groups without a CUMULE row (rebuild)
    int balancesChanged = 0; ///< AVANTAGE vacation balances to change
    QStringList balanceConflicts;  ///< French: balances left alone
};

/// Applies the vacation balances an earlier operation left in the journal (first
/// step of every operation that writes EVAD); its conflicts go to counts.
void replayLeftovers(QSqlDatabase db, const QString &avantageFolder, CumulativeCounts &counts);

/// Commits tx, then applies the journal to AVANTAGE; hook sees "committed" after the
/// commit and "balance-written" after each balance written, before its entry clears.
void commitThenApplyBalances(data::Transaction &tx, QSqlDatabase db,
                             const QString &avantageFolder, const StageHook &hook,
                             CumulativeCounts &counts);

/// Reversal of one closed period: subtracts every PAYEE row whose DATE_FIN is
/// exactly dateFin from its CUMULE row (found by EPNUM and NO_CONTRAT, created when
/// missing) and gives VACPAY_P back to the employee's AVANTAGE EVAD. One transaction;
/// the balances follow through the journal. Stages: "cumulatives", "committed",
/// "balance-written".
///
/// A period is reversed once: the reversal is noted (RENVERSEMENT, with its time) in
/// the same transaction, and a second one of the same end is refused in French, as
/// is a dateFin not written "yyyy/mm/dd". A date without archived pays changes
/// nothing and is not noted. A rebuild, which adds the periods back, clears the notes
/// of the periods it sums.
CumulativeCounts reversePeriod(data::RecordWriter &writer, const QString &avantageFolder,
                               const QString &dateFin, const StageHook &hook = {});

/// Rebuild from the pay history of the year: each existing CUMULE row of a group of
/// PAYEE (DATE_FIN strictly after year/01/01) gets the group's sums; AV_PREC_* stay.
/// Groups without a row are skipped. The reversal notes of the periods summed are
/// cleared. One transaction.
CumulativeCounts rebuildCumulatives(data::RecordWriter &writer, int year);

/// Merge of duplicate rows: one new row per (EPNUM, NO_CONTRAT) holding the sums of
/// every amount (AV_PREC_* included), the old rows deleted. One transaction, so an
/// interruption never leaves both. Stage: "appended" (new rows in, old ones not yet
/// deleted).
CumulativeCounts mergeCumulatives(data::RecordWriter &writer, const StageHook &hook = {});

/// The employee's cumulatives, one per contract by ID, rowid first: the cumulatives
/// screen edits them.
data::BoundSql cumulativesOfEmployeeQuery(const QString &epnum);

}  // namespace lumbra::pay
