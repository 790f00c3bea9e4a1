#pragma once

// The operations of pay entry, headless: what the pay screen, the command line and
// the batches (report of sheets to pay, imports) call. Each multi-row change is one
// transaction (joining the caller's when there is one); all writes go through the
// record writer, so the rules of the work lines and pay rows fire.

#include "data/record.h"
#include "data/record_writer.h"
#include "pay/enrolment.h"
#include "pay/pay_computation.h"
#include "data/bound_sql.h"

#include <QSqlDatabase>
#include <QString>
#include <QMap>
#include <QVariantMap>

#include <optional>

namespace lumbra::pay {

/// What a new work line holds.
struct WorkLineInput {
    QString epnum;
    QString contrat;
    QString codeAct;
    QString projet;
    QString typeAct;  ///< empty: the type the line's rate implies (defaultWorkLineType)
    QString classe;
    double quantite = 0;
    double taux = 0;
    bool retarde = false;
    bool paye = false;
};

/// A rate as the rate list gives it: at 9999 or more, the employee's own wage rate.
double rateForEmployee(double listRate, const EmployeePay &employee);
inline constexpr double kOwnRateFrom = 9999.0;

/// Adds a work line of an employee of the period (its pay row follows through the
/// rules); input.taux is read as the rate list gives it (rateForEmployee). Throws
/// UserError when the employee is not in the period, the contract is not one of the
/// installation's or the type is unknown. Returns the saved line.
data::Record addWorkLine(data::RecordWriter &writer, const WorkLineInput &input);
/// The stored line whose ID is id; throws UserError when none.
data::Record loadWorkLine(data::RecordWriter &writer, qint64 id);
/// Deletes the work line whose ID is id (its pay row follows).
void deleteWorkLine(data::RecordWriter &writer, qint64 id);
/// "Duplicata": a new line with the PROJET, CODE_ACT and CONTRAT of line id.
data::Record duplicateWorkLine(data::RecordWriter &writer, qint64 id);
/// A click in the rate list on line id: TAUX (own rate at 9999 or more, 0 for type
/// "A"), CLASSE, TYPE_ACT, then saved. Lines from a sheet are left alone: returns false.
bool pickRate(data::RecordWriter &writer, qint64 lineId, const QString &descrip,
              double tauxClas, const QString &typeAct);

/// The employee's pay rows of the period, by ID (rowid = ID).
QList<qint64> payRowsOf(QSqlDatabase db, const QString &epnum);
/// The employee's pay row of the period for contract; throws UserError when none.
qint64 payRowOf(QSqlDatabase db, const QString &epnum, const QString &contract);

/// SderpMaj on every pay row of the employee. Returns the number of rows written.
/// Throws UserError when the employee is not in the period.
int recomputeEmployee(data::RecordWriter &writer, const QString &epnum);

/// Whether contract is one of the installation's contracts (their copy in the pay
/// database, refreshed when the installation opens).
bool contractExists(QSqlDatabase db, const QString &contract);
QString unknownContractMessage(const QString &contract);
/// The contracts as the work-line picker lists them: CONUM, CONOM.
data::BoundSql contractsQuery();

/// The columns a clerk types on a pay row (NB_HRE_CHO only under the hours option).
bool isEnteredPayColumn(const QString &column);
/// The revenue and deduction columns of pay row sderpId that its recomputation sets
/// itself (a typed value would not stay), each with why, in French.
QMap<QString, QString> ownedPayColumns(data::RecordWriter &writer, qint64 sderpId);
/// The hint of a box the recomputation fills, and the refusal of a typed value.
QString ownedColumnHint(const QString &why);
QString ownedColumnMessage(const QString &column, const QString &why);
/// Sets typed columns of the pay row (advances, VACPAY, VACPAY_P, AUTRDk, AUTDk and,
/// under the hours option, NB_HRE_CHO) with the screen's follow-up: the vacation
/// payout rules for VACPAY and VACPAY_P (capped, with "Montant de vacance désiré trop
/// élevé" told after saving), then SderpMaj. Returns true when a payout was capped.
/// Throws UserError (nothing written) for another column or one the recomputation
/// owns (ownedPayColumns).
bool setPayRowEntries(data::RecordWriter &writer, qint64 sderpId, const QVariantMap &values);
QString payoutTooHighMessage();

/// "Dernière": REMARQUE2 of the pay row, "OUI" when ticked (the transfer reads it
/// as the last vacation pay of the year), "NON" otherwise.
void setLastVacationPay(data::RecordWriter &writer, qint64 sderpId, bool last);
bool isLastVacationPay(const QVariant &remarque2);

/// Whether the AVANTAGE employees are picked by number (CONSTANT.GET_NO_EMP "O")
/// rather than by name.
bool employeesByNumber(QSqlDatabase db);

/// "Montant désiré": the side's advance that pays the desired amount, then SderpMaj.
void applyDesired(data::RecordWriter &writer, qint64 sderpId, DesiredFor side, double desired);

/// "Vider vacance": for each cumulative of the employee with vacation accrued, a line
/// at 0 on its contract and the accrued vacation paid on that contract's row.
/// Returns the number of contracts paid.
int emptyVacation(data::RecordWriter &writer, const QString &epnum);

/// "Nb. hre ass.": stores the hours on the employee and, unless the hours option is
/// set, in NB_HRE_CHO of each of his pay rows.
void setInsuredHours(data::RecordWriter &writer, const QString &epnum, double hours);

/// The question of the employee deletion.
QString deleteEmployeeQuestion();
/// Deletes the employee from the period: his pay rows, work lines and Emp_pay row,
/// together. Returns false (nothing done) when he is not in the period.
bool deleteEmployee(data::RecordWriter &writer, const QString &epnum);

/// Number of employees in the period ("Nb.paie: ").
int payCount(QSqlDatabase db);

/// The pay rows' sums of an employee, as the footers show them.
struct PayFooter {
    double gbrutHom = 0, gbrutMac = 0, gbrutCon = 0;
    double cumAvH = 0, cumAvM = 0, cumAvC = 0;
    double avanceH = 0, avanceM = 0, avanceC = 0;
    std::array<double, kSlots> autrd{};
    double salaireHomme = 0;  ///< "Salaire homme:"
    double machine = 0;       ///< "machine :"
};
PayFooter payFooter(QSqlDatabase db, const QString &epnum, const PayContext &context);

/// "Nb de semaine": Emp_pay.NB_SEMAINE and EPERI of the AVANTAGE employee.
void setWeeks(data::RecordWriter &writer, const QString &avantageFolder, const QString &epnum,
              int weeks);
/// "Salaire", "B.M", "Vacances" of "Compte de G.L": EGLS, EGLB or EGLV of the
/// AVANTAGE employee found by number.
void setLedgerAccount(const QString &avantageFolder, const QString &epnum, const QString &field,
                      const QString &account);
/// "Machine": Eunion of the employee found by epnum := machine, which must be an
/// AVANTAGE employee, else UserError "No.employé inexistant !!!!" and nothing written.
void setMachine(const QString &avantageFolder, const QString &epnum, const QString &machine);
QString unknownEmployeeMessage();
/// The ledger accounts of the AVANTAGE employee: EGLS, EGLB, EGLV and Eunion, by name;
/// empty when he is not there.
QVariantMap employeeAccounts(const QString &avantageFolder, const QString &epnum);

/// The contract of activity codeAct (`ACTIVITE.CONTRAT`); nullopt when there is no
/// such activity.
std::optional<QString> activityContract(QSqlDatabase db, const QString &codeAct);
/// Choosing an activity on a work line: a line without contract takes the activity's.
/// The contract to set; empty when the line keeps its own.
QString contractForChosenActivity(QSqlDatabase db, const QString &lineContract,
                                  const QString &codeAct);

/// "Mémo personnalisé": Emp_pay.MEMO_PAIE of the employee.
void setPayMemo(data::RecordWriter &writer, const QString &epnum, const QString &memo);

/// What the receivables window recorded for a repayment of invoices.
struct Repayment {
    double amount = 0;
    QString text;
};
/// A repayment recorded against deduction k of pay row sderpId (double-click on its
/// box, where typed was shown): AUTDk := typed + amount, then SderpMaj; unless a file
/// "vk.ini" is in dataFolder, the repayment's text is added to the employee's
/// MEMO_PAIE after a blank. One transaction.
void applyRepayment(data::RecordWriter &writer, qint64 sderpId, int k, double typed,
                    const Repayment &repaid, const QString &dataFolder);

/// What the pay screen shows, values bound: the employee's work lines of the period
/// (rowid first: the grid edits them), his pay rows of the period, and the
/// cumulatives of "Avance" (those with an advance or vacation accrued).
data::BoundSql workLinesQuery(const QString &epnum, const QString &periodEnd);
data::BoundSql payRowsQuery(const QString &epnum, const QString &periodEnd);
data::BoundSql advanceCumulativesQuery(const QString &epnum);

}  // namespace lumbra::pay
