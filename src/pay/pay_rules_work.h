#pragma once

// Record rules of the work lines (Tra_real), pay rows (SDERP) and cumulatives
// (CUMULE), and the two pay-row computations they and the pay operations run.
//
// Rules, by table and event:
//   Tra_real  NewRecord   new work line: ID (unique, next free), DATE_FIN of the period,
//                         RETARDE and PAYE false; EPNUM comes with the known values
//             BeforePost  ID kept unique; MONTANT := QUANTITE × TAUX, halves to the even cent;
//                         TYPE_ACT given when empty (defaultWorkLineType), refused unknown
//             AfterPost   the pay row of the line's contract: algorithm 1 then SderpMaj;
//                         the row of the contract (or employee) the line left, too
//             AfterDelete the pay row of the deleted line's contract: SderpMaj
//   SDERP     NewRecord   new pay row: EPNUM, CONTRAT from the known values (refused
//                         without them outside an import), DATE_FIN, amounts at 0
//             AfterInsert cumulatives as of the row's start, from CUMULE
//   CUMULE    NewRecord   EPNUM and NO_CONTRAT from the known values, amounts at 0
//
// Every rule works on the line's own EPNUM and CONTRAT, never on a screen's current row.

#include "data/record_rules.h"
#include "data/record_writer.h"

namespace lumbra::pay {

/// Registers the rules above (called by registerPayRules).
void registerPayComputationRules(data::RecordRules &rules);

/// Algorithm 1 then SderpMaj on the employee's pay row of the period for contract,
/// appending the row when there is none (not for an empty contract or employee
/// outside an import). Returns whether a row was written.
bool updatePayRowAfterLine(data::RecordWriter &writer, const QString &epnum,
                           const QString &contract);

/// SderpMaj (algorithm 2) on the pay row whose ID is sderpId; writes the row only
/// when a value changed. Returns whether it was written.
bool SderpMaj(data::RecordWriter &writer, qint64 sderpId);

/// The type of a work line saved without one: the type of the activity's rate equal
/// to taux (the rate picked or typed), else of its first rate, else "H" (the report
/// of sheets to pay does the same).
QString defaultWorkLineType(QSqlDatabase db, const QString &codeAct, double taux);
/// Whether type is a work-line type: "H", "M", "C", or "A" (an advance rate, at 0).
bool isWorkLineType(const QString &type);
QString unknownWorkLineTypeMessage(const QString &type);

/// The next free work-line ID.
qint64 nextWorkLineId(QSqlDatabase db);

/// A new pay row refused without contract or employee: silent, the line stays saved.
class PayRowRefused : public data::RuleRefusal {
public:
    PayRowRefused() : data::RuleRefusal(QString()) {}
};

}  // namespace lumbra::pay
