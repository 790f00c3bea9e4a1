/*
 * Implements the pay entry operations that screens and the command line run through a
 * RecordWriter: adding, copying, rating and deleting work lines, typing pay-row values, vacation
 * payouts and desired amounts, insured hours, weeks and memos, and the employee's fields in
 * AVANTAGE's EMPLOY. Pay-database writes load a record, put it in edit, set values and post them
 * through the writer. Operations touching several rows run inside a Transaction and call SderpMaj
 * on each pay row they change, so the computed columns follow the typed ones. Columns the
 * recomputation writes are refused before anything is written, using ownedPayColumns, which reads
 * revenueOwner and deductionOwner. Refusals are French UserError messages.
 */
#include "pay/pay_entry.h"
#include "app/text.h"

#include "app/config_file.h"
#include "app/errors.h"
#include "app/installation_switches.h"
#include "data/avantage/ava_table.h"
#include "data/sql_dialect.h"
#include "data/transaction.h"
#include "pay/pay_context.h"
#include "pay/pay_rules_work.h"
#include "pay/pay_sql.h"
#include "pay/pay_store.h"

#include <QDir>
#include <QFileInfo>

namespace lumbra::pay {

using data::Record;
using data::RecordWriter;
using data::Transaction;

namespace {

// Tables open read-only unless the caller asks otherwise. The order set here is the key that
// findKey searches on.
std::unique_ptr<avantage::AvaTable> openAvantage(const QString &folder, const char *table,
                                                 const char *order, bool readOnly = true)
{
    auto t = avantage::AvaTable::open(folder, u(table), readOnly);
    t->setOrder(u(order));
    return t;
}

/// The AVANTAGE employee epnum, current in t (ordered by EPNUM); false when none.
bool findEmployee(avantage::AvaTable &t, const QString &epnum)
{
    // An empty number is never searched for. A match leaves that record current in t for edit and
    // setValue.
    return !epnum.isEmpty() && t.findKey({epnum});
}

Record loadPayRow(RecordWriter &writer, qint64 sderpId)
{
    // The row is returned already in edit, ready for setValue and post.
    Record row = writer.load(u("SDERP"), sderpId);
    writer.edit(row);
    return row;
}

QString notInPayMessage(const QString &epnum)
{
    return QStringLiteral("L'employé %1 n'est pas dans la paie.").arg(epnum);
}

/// The employee's pay figures; refused when he is not in the period.
EmployeePay enrolledEmployee(QSqlDatabase db, const QString &epnum)
{
    std::optional<EmployeePay> employee = loadEmployeePay(db, epnum);
    // An empty result means the number has no Emp_pay row in the period.
    if (!employee)
        throw UserError(notInPayMessage(epnum));
    return *employee;
}

/// The employee's Emp_pay row, in edit; refused when he is not in the period.
Record editEnrolled(RecordWriter &writer, const QString &epnum)
{
    // When the number has several Emp_pay rows, the one with the lowest rowid is taken.
    const QVariant rowId = firstValue(writer.database(),
                                      u("SELECT rowid FROM Emp_pay WHERE EPNUM = ? ORDER BY rowid"),
                                      {epnum});
    if (!rowId.isValid())
        throw UserError(notInPayMessage(epnum));
    Record employee = writer.load(u("Emp_pay"), rowId.toLongLong());
    writer.edit(employee);
    return employee;
}

}  // namespace

QString payoutTooHighMessage()
{
    return QStringLiteral("Montant de vacance désiré trop élevé");
}

QString deleteEmployeeQuestion()
{
    return QStringLiteral("Désirez-vous réellement effacer toutes la paie de cet employé ? ");
}

QString unknownEmployeeMessage()
{
    return QStringLiteral("No.employé inexistant !!!!");
}

double rateForEmployee(double listRate, const EmployeePay &employee)
{
    // A list rate of kOwnRateFrom or higher stands for the employee's own rate TAUX; any lower
    // rate is used as given.
    return listRate >= kOwnRateFrom ? employee.taux : listRate;
}

Record addWorkLine(RecordWriter &writer, const WorkLineInput &input)
{
    // An employee not in the pay is refused before anything is written.
    const EmployeePay employee = enrolledEmployee(writer.database(), input.epnum);
    // An empty contract is a line without pay row, as the rules allow; a mistyped
    // one would make a pay row for a contract AVANTAGE does not know.
    if (!input.contrat.trimmed().isEmpty() && !contractExists(writer.database(), input.contrat))
        throw UserError(unknownContractMessage(input.contrat));
    Record line = writer.newRecord(u("Tra_real"), {{u("EPNUM"), input.epnum}});
    line.setValue(u("CONTRAT"), input.contrat);
    line.setValue(u("CODE_ACT"), input.codeAct);
    line.setValue(u("PROJET"), input.projet);
    line.setValue(u("TYPE_ACT"), input.typeAct);
    line.setValue(u("CLASSE"), input.classe);
    line.setValue(u("QUANTITE"), input.quantite);
    // The rate is stored already resolved, so the line keeps the employee's rate from the moment
    // it is entered.
    line.setValue(u("TAUX"), rateForEmployee(input.taux, employee));
    line.setValue(u("RETARDE"), input.retarde);
    line.setValue(u("PAYE"), input.paye);
    writer.post(line);
    return line;
}

Record loadWorkLine(RecordWriter &writer, qint64 id)
{
    // Lines are named by their ID column, while the writer loads by rowid, hence the lookup.
    const QVariant rowId =
        firstValue(writer.database(), u("SELECT rowid FROM Tra_real WHERE ID = ?"), {id});
    if (!rowId.isValid())
        throw UserError(QStringLiteral("La ligne de travail %1 n'existe pas.").arg(id));
    return writer.load(u("Tra_real"), rowId.toLongLong());
}

void deleteWorkLine(RecordWriter &writer, qint64 id)
{
    Record line = loadWorkLine(writer, id);
    writer.remove(line);
}

Record duplicateWorkLine(RecordWriter &writer, qint64 id)
{
    const Record from = loadWorkLine(writer, id);
    // The copy carries only the employee, project, activity and contract; quantity, rate, type and
    // class start empty.
    Record line = writer.newRecord(u("Tra_real"), {{u("EPNUM"), from.text(u("EPNUM"))}});
    for (const char *c : {"PROJET", "CODE_ACT", "CONTRAT"})
        line.setValue(u(c), from.value(u(c)));
    writer.post(line);
    return line;
}

bool pickRate(RecordWriter &writer, qint64 lineId, const QString &descrip, double tauxClas,
              const QString &typeAct)
{
    Record line = loadWorkLine(writer, lineId);
    // A line that came from a measurement sheet (NO_FEUILLE set) is left unchanged and false is
    // returned.
    if (!line.text(u("NO_FEUILLE")).trimmed().isEmpty())
        return false;
    const EmployeePay employee =
        loadEmployeePay(writer.database(), line.text(u("EPNUM"))).value_or(EmployeePay{});
    writer.edit(line);
    // Type "A" always gets a rate of 0.
    line.setValue(u("TAUX"), typeAct == QLatin1String("A") ? 0.0
                                                           : rateForEmployee(tauxClas, employee));
    line.setValue(u("CLASSE"), descrip);
    line.setValue(u("TYPE_ACT"), typeAct);
    writer.post(line);
    return true;
}

QList<qint64> payRowsOf(QSqlDatabase db, const QString &epnum)
{
    QList<qint64> ids;
    // Only rows of the current period end from CONSTANT, read again at each call, in ID order.
    QSqlQuery q = runSql(db, u("SELECT ID FROM SDERP WHERE EPNUM = ? AND DATE_FIN = ? ORDER BY ID"),
                         {epnum, currentPeriodEnd(db)});
    while (q.next())
        ids << q.value(0).toLongLong();
    return ids;
}

qint64 payRowOf(QSqlDatabase db, const QString &epnum, const QString &contract)
{
    const qint64 id = findPayRow(db, epnum, currentPeriodEnd(db), contract);
    // findPayRow gives 0 when the employee has no row for that contract in the period.
    if (id == 0) {
        throw UserError(QStringLiteral("L'employé %1 n'a pas de paie pour le contrat %2.")
                            .arg(epnum, contract));
    }
    return id;
}

int recomputeEmployee(RecordWriter &writer, const QString &epnum)
{
    // Called only to refuse an employee who is not in the pay; its value is not needed.
    enrolledEmployee(writer.database(), epnum);
    Transaction tx(writer.database());
    int written = 0;
    for (qint64 id : payRowsOf(writer.database(), epnum))
        written += SderpMaj(writer, id) ? 1 : 0;
    tx.commit();
    return written;
}

bool contractExists(QSqlDatabase db, const QString &contract)
{
    // Without regard to case, as the pay rows match their contract.
    return firstValue(db,
                      u("SELECT 1 FROM CONTRA WHERE %1 = ? LIMIT 1")
                          .arg(db::caseBlind(u("TRIM(CONUM)"), db::engineOf(db))),
                      {contract.trimmed()})
        .isValid();
}

QString unknownContractMessage(const QString &contract)
{
    return QStringLiteral("Le contrat « %1 » n'existe pas.").arg(contract);
}

data::BoundSql contractsQuery()
{
    return {u("SELECT CONUM, CONOM FROM CONTRA ORDER BY CONUM"), {}};
}

// Works out ownership with the same context, contract gross and first-row status the recomputation
// would use on this row, and maps each owned column to a French reason.
QMap<QString, QString> ownedPayColumns(RecordWriter &writer, qint64 sderpId)
{
    QSqlDatabase db = writer.database();
    const Record row = writer.load(u("SDERP"), sderpId);
    const QString epnum = row.text(u("EPNUM"));
    const PayContext context = payContext(writer);
    const EmployeePay employee = loadEmployeePay(db, epnum).value_or(EmployeePay{});
    const Gross gross = grossOfContract(db, epnum, context.periodEnd, row.text(u("CONTRAT")));
    // The fixed amounts belong only to the employee's first pay row of the period.
    const bool firstRow = firstPayRow(db, epnum, context.periodEnd) == row.rowId();
    const auto why = [](Owner owner, bool revenue) -> QString {
        switch (owner) {
        case Owner::Vacation:
            return u("vacances de la période");
        case Owner::Fixed:
            return u("montant fixe de la fiche de l'employé");
        case Owner::Percentage:
            return revenue ? u("pourcentage des constantes")
                           : u("pourcentage de la fiche de l'employé");
        case Owner::ContractHours:
            return u("montant du contrat, option des heures");
        case Owner::None:
            break;
        }
        return {};
    };
    QMap<QString, QString> owned;
    for (int k = 1; k <= kSlots; ++k) {
        if (const Owner o = revenueOwner(k, employee, context, firstRow, gross); o != Owner::None)
            owned.insert(revenueColumn(k), why(o, true));
        if (const Owner o = deductionOwner(k, employee, firstRow); o != Owner::None)
            owned.insert(deductionColumn(k), why(o, false));
    }
    return owned;
}

QString ownedColumnHint(const QString &why)
{
    return QStringLiteral("Calculé par la paie (%1) : ne se saisit pas").arg(why);
}

QString ownedColumnMessage(const QString &column, const QString &why)
{
    return QStringLiteral("La colonne %1 est calculée par la paie (%2) : elle ne se saisit pas.")
        .arg(column, why);
}

bool isEnteredPayColumn(const QString &column)
{
    // Names are upper-cased, so any case is accepted. Only the advances, payouts, hours and the
    // revenue and deduction columns can be typed.
    const QString c = column.toUpper();
    static const QStringList plain = {u("AVANCE_H"), u("AVANCE_M"), u("AVANCE_C"), u("VACPAY"),
                                      u("VACPAY_P"), u("NB_HRE_CHO")};
    if (plain.contains(c))
        return true;
    for (int k = 1; k <= kSlots; ++k) {
        if (c == revenueColumn(k) || c == deductionColumn(k))
            return true;
    }
    return false;
}

bool setPayRowEntries(RecordWriter &writer, qint64 sderpId, const QVariantMap &values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        // Every name is checked before any value is looked at, so one bad column refuses the whole
        // set.
        if (!isEnteredPayColumn(it.key()))
            throw UserError(QStringLiteral("La colonne %1 ne se saisit pas.").arg(it.key()));
    }
    QSqlDatabase db = writer.database();
    const PayContext context = payContext(writer);
    // What the recomputation sets would silently go back: refused, naming why.
    const QMap<QString, QString> owned = ownedPayColumns(writer, sderpId);
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const QString c = it.key().toUpper();
        if (owned.contains(c))
            throw UserError(ownedColumnMessage(c, owned.value(c)));
        // Without the hours option the recomputation copies NB_HRE_CHO from the employee, so it is
        // typed on the employee instead.
        if (c == QLatin1String("NB_HRE_CHO") && !context.hoursOption)
            throw UserError(u("Les heures assurables d'une paie se saisissent avec l'option des "
                              "heures (Lumbra.ini) ; sinon, dans « Nb. hre ass. »."));
    }

    Transaction tx(db);
    Record row = loadPayRow(writer, sderpId);
    const EmployeePay employee =
        loadEmployeePay(db, row.text(u("EPNUM"))).value_or(EmployeePay{});
    bool capped = false;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const QString c = it.key().toUpper();
        if (c == QLatin1String("VACPAY") || c == QLatin1String("VACPAY_P")) {
            // The values are read back from row for each payout, so a current-year and a
            // previous-year payout typed together both reach the vacation slot.
            PayRowValues v = payRowValues(row);
            capped = applyVacationPayout(v, employee, context,
                                         c == QLatin1String("VACPAY") ? Payout::CurrentYear
                                                                      : Payout::PreviousYear,
                                         it.value().toDouble())
                     || capped;
            // capped stays true once any payout was capped.
            setPayRowValues(row, v);
        } else {
            row.setValue(c, it.value().toDouble());
        }
    }
    writer.post(row);
    // The recomputation runs after the typed values are posted, so that the advances and payouts
    // feed the computed columns.
    SderpMaj(writer, sderpId);
    tx.commit();
    // The capped-amount message is shown only after the change is committed.
    if (capped)
        writer.interaction().inform(payoutTooHighMessage());
    return capped;
}

void setLastVacationPay(RecordWriter &writer, qint64 sderpId, bool last)
{
    Record row = loadPayRow(writer, sderpId);
    // isLastVacationPay reads the value back trimmed and without regard to case.
    row.setValue(u("REMARQUE2"), last ? u("OUI") : u("NON"));
    writer.post(row);
}

bool isLastVacationPay(const QVariant &remarque2)
{
    return remarque2.toString().trimmed().compare(u("OUI"), Qt::CaseInsensitive) == 0;
}

bool employeesByNumber(QSqlDatabase db)
{
    // Only an "O" in the first CONSTANT row turns numbering on; any other value, or no row, turns
    // it off.
    return firstValue(db, u("SELECT GET_NO_EMP FROM CONSTANT LIMIT 1")).toString().trimmed()
           == QLatin1String("O");
}

void applyDesired(RecordWriter &writer, qint64 sderpId, DesiredFor side, double desired)
{
    Transaction tx(writer.database());
    // The advance is set against the gross currently stored on the row, then the recomputation
    // brings the rest in line.
    Record row = loadPayRow(writer, sderpId);
    PayRowValues v = payRowValues(row);
    applyDesiredAmount(v, side, desired);
    setPayRowValues(row, v);
    writer.post(row);
    SderpMaj(writer, sderpId);
    tx.commit();
}

int emptyVacation(RecordWriter &writer, const QString &epnum)
{
    QSqlDatabase db = writer.database();
    Transaction tx(db);
    const PayContext context = payContext(writer);
    const EmployeePay employee = loadEmployeePay(db, epnum).value_or(EmployeePay{});
    QList<QPair<QString, double>> accrued;
    // Selects the CUMULE contracts of the employee with accrued vacation above 0. The rows are
    // collected first, and then the writes are made.
    QSqlQuery q = runSql(db,
                         u("SELECT NO_CONTRAT, VAC_ACC_C FROM CUMULE WHERE EPNUM = ? "
                           "AND (AVANCE_H <> 0 OR AVANCE_M <> 0 OR AVANCE_C <> 0 OR VAC_ACC_C <> 0) "
                           "AND VAC_ACC_C > 0 ORDER BY ID"),
                         {epnum});
    while (q.next())
        accrued.append({q.value(0).toString(), q.value(1).toDouble()});
    for (const auto &[contract, amount] : accrued) {
        WorkLineInput line;
        line.epnum = epnum;
        line.contrat = contract;
        line.typeAct = u("H");
        // An empty "H" line is added so that the contract has a pay row in this period;
        // addWorkLine refuses an employee not in the pay.
        addWorkLine(writer, line);
        const qint64 id = findPayRow(db, epnum, context.periodEnd, contract);
        // A contract that still has no pay row is skipped without a payout.
        if (id == 0)
            continue;
        Record row = loadPayRow(writer, id);
        PayRowValues v = payRowValues(row);
        // The payout is for the current year and is capped at the row's CUM_VAC_AC.
        applyVacationPayout(v, employee, context, Payout::CurrentYear, amount);
        setPayRowValues(row, v);
        writer.post(row);
        SderpMaj(writer, id);
    }
    tx.commit();
    // The count is of CUMULE rows found, including contracts skipped for lack of a pay row.
    return static_cast<int>(accrued.size());
}

void setInsuredHours(RecordWriter &writer, const QString &epnum, double hours)
{
    QSqlDatabase db = writer.database();
    Transaction tx(db);
    Record employee = editEnrolled(writer, epnum);
    employee.setValue(u("NB_HRS_ASS"), hours);
    writer.post(employee);
    // Without the hours option, the same hours are copied to each current pay row, as the
    // recomputation would set them from NB_HRS_ASS.
    if (!payContext(writer).hoursOption) {
        for (qint64 id : payRowsOf(db, epnum)) {
            Record row = loadPayRow(writer, id);
            row.setValue(u("NB_HRE_CHO"), hours);
            writer.post(row);
        }
    }
    tx.commit();
}

bool deleteEmployee(RecordWriter &writer, const QString &epnum)
{
    QSqlDatabase db = writer.database();
    Transaction tx(db);
    QList<qint64> employees;
    QSqlQuery q = runSql(db, u("SELECT rowid FROM Emp_pay WHERE EPNUM = ?"), {epnum});
    while (q.next())
        employees << q.value(0).toLongLong();
    // When the number has no Emp_pay row, nothing is removed and false is returned.
    if (employees.isEmpty())
        return false;
    // Pay rows first: the lines deleted after them find no row to recompute.
    for (qint64 id : payRowsOf(db, epnum)) {
        Record row = writer.load(u("SDERP"), id);
        writer.remove(row);
    }
    QList<qint64> lines;
    // Only the work lines of the current period are removed, while every Emp_pay row of the number
    // goes.
    q = runSql(db, u("SELECT rowid FROM Tra_real WHERE EPNUM = ? AND DATE_FIN = ?"),
               {epnum, currentPeriodEnd(db)});
    while (q.next())
        lines << q.value(0).toLongLong();
    for (qint64 id : lines) {
        Record line = writer.load(u("Tra_real"), id);
        writer.remove(line);
    }
    for (qint64 id : employees) {
        Record row = writer.load(u("Emp_pay"), id);
        writer.remove(row);
    }
    tx.commit();
    return true;
}

int payCount(QSqlDatabase db)
{
    return firstValue(db, u("SELECT COUNT(*) FROM Emp_pay")).toInt();
}

PayFooter payFooter(QSqlDatabase db, const QString &epnum, const PayContext &context)
{
    // The sums cover every SDERP row of the employee, without a period filter.
    QString sql = u("SELECT SUM(GBRUTHOM), SUM(GBRUTMAC), SUM(GBRUTCON), SUM(CUM_AV_H), "
                    "SUM(CUM_AV_M), SUM(CUM_AV_C), SUM(AVANCE_H), SUM(AVANCE_M), SUM(AVANCE_C)");
    for (int k = 1; k <= kSlots; ++k)
        sql += QStringLiteral(", SUM(AUTRD%1)").arg(k);
    sql += u(" FROM SDERP WHERE EPNUM = ?");
    QSqlQuery q = runSql(db, sql, {epnum});
    PayFooter f;
    if (!q.next())
        return f;
    double *const sums[] = {&f.gbrutHom, &f.gbrutMac, &f.gbrutCon, &f.cumAvH, &f.cumAvM,
                            &f.cumAvC,   &f.avanceH,  &f.avanceM,  &f.avanceC};
    // The nine sums take result columns 0 to 8, so slot k is read from column 8 + k.
    for (int i = 0; i < 9; ++i)
        *sums[i] = q.value(i).toDouble();
    for (int k = 1; k <= kSlots; ++k)
        f.autrd[k - 1] = q.value(8 + k).toDouble();
    f.salaireHomme = f.gbrutHom + f.avanceH;
    // Example: worker gross 1000, advance 100 and 44 in the vacation slot give a salaireHomme of
    // 1144, plus any slot that is subject and counts for vacation.
    for (int k = 1; k <= kSlots; ++k) {
        if (context.vacationSubject(k) || k == context.posVac)
            f.salaireHomme += f.autrd[k - 1];
    }
    f.machine = f.gbrutMac + f.avanceM;
    return f;
}

void setWeeks(RecordWriter &writer, const QString &avantageFolder, const QString &epnum, int weeks)
{
    QSqlDatabase db = writer.database();
    {
        // The pay database is committed in its own scope before EMPLOY is opened.
        Transaction tx(db);
        QSqlQuery q = runSql(db, u("SELECT rowid FROM Emp_pay WHERE EPNUM = ?"), {epnum});
        while (q.next()) {
            Record employee = writer.load(u("Emp_pay"), q.value(0).toLongLong());
            writer.edit(employee);
            employee.setValue(u("NB_SEMAINE"), weeks);
            writer.post(employee);
        }
        tx.commit();
    }
    // AVANTAGE after the pay database: a failure here leaves a value typed again.
    auto employ = openAvantage(avantageFolder, "EMPLOY", "EPNUM", false);
    if (!findEmployee(*employ, epnum))
        throw UserError(unknownEmployeeMessage());
    employ->edit();
    employ->setValue(u("EPERI"), weeks);
    employ->post();
}

void setLedgerAccount(const QString &avantageFolder, const QString &epnum, const QString &field,
                      const QString &account)
{
    static const QStringList fields = {u("EGLS"), u("EGLB"), u("EGLV")};
    // Only EGLS, EGLB and EGLV are accepted, in any case, and are stored under the upper-cased
    // name.
    if (!fields.contains(field.toUpper()))
        throw UserError(QStringLiteral("Le champ %1 n'est pas un compte de l'employé.").arg(field));
    auto employ = openAvantage(avantageFolder, "EMPLOY", "EPNUM", false);
    if (!findEmployee(*employ, epnum))
        throw UserError(unknownEmployeeMessage());
    employ->edit();
    employ->setValue(field.toUpper(), account);
    employ->post();
}

QVariantMap employeeAccounts(const QString &avantageFolder, const QString &epnum)
{
    QVariantMap accounts;
    auto employ = openAvantage(avantageFolder, "EMPLOY", "EPNUM");
    // An unknown employee gives an empty map; a found one also reports Eunion.
    if (findEmployee(*employ, epnum)) {
        for (const char *field : {"EGLS", "EGLB", "EGLV", "Eunion"})
            accounts.insert(u(field), employ->text(u(field)));
    }
    return accounts;
}

void setMachine(const QString &avantageFolder, const QString &epnum, const QString &machine)
{
    auto employ = openAvantage(avantageFolder, "EMPLOY", "EPNUM", false);
    // The machine is searched for before the employee, so the employee's record is the one current
    // when edit runs.
    if (!findEmployee(*employ, machine) || !findEmployee(*employ, epnum))
        throw UserError(unknownEmployeeMessage());
    employ->edit();
    employ->setValue(u("Eunion"), machine);
    employ->post();
}

std::optional<QString> activityContract(QSqlDatabase db, const QString &codeAct)
{
    // The first ACTIVITE row by rowid wins. An unknown code gives nullopt, while an activity
    // without a contract gives an empty text.
    QSqlQuery q = runSql(db, u("SELECT CONTRAT FROM ACTIVITE WHERE CODE_ACT = ? "
                               "ORDER BY rowid LIMIT 1"),
                         {codeAct});
    if (!q.next())
        return std::nullopt;
    return q.value(0).toString().trimmed();
}

QString contractForChosenActivity(QSqlDatabase db, const QString &lineContract,
                                  const QString &codeAct)
{
    // A contract is proposed only for a line that has none, and only once an activity is chosen.
    if (!lineContract.trimmed().isEmpty() || codeAct.isEmpty())
        return {};
    return activityContract(db, codeAct).value_or(QString());
}

void setPayMemo(RecordWriter &writer, const QString &epnum, const QString &memo)
{
    Record employee = editEnrolled(writer, epnum);
    employee.setValue(u("MEMO_PAIE"), memo);
    writer.post(employee);
}

void applyRepayment(RecordWriter &writer, qint64 sderpId, int k, double typed,
                    const Repayment &repaid, const QString &dataFolder)
{
    Transaction tx(writer.database());
    // Deduction k is set to the typed amount plus the repayment, through setPayRowEntries, which
    // refuses a column the recomputation owns and recomputes the row.
    setPayRowEntries(writer, sderpId, {{deductionColumn(k), typed + repaid.amount}});
    // An installation with "vk.ini" keeps the employee's memo as the clerk typed it.
    if (!InstallationSwitches(dataFolder).inDataPath(SwitchFile::VkIni)) {
        const QString epnum = writer.load(u("SDERP"), sderpId).text(u("EPNUM"));
        Record employee = editEnrolled(writer, epnum);
        // The repayment text is appended after a space to the existing memo.
        employee.setValue(u("MEMO_PAIE"), employee.text(u("MEMO_PAIE")) + u(" ") + repaid.text);
        writer.post(employee);
    }
    tx.commit();
}

data::BoundSql workLinesQuery(const QString &epnum, const QString &periodEnd)
{
    // rowid comes first in the result, ahead of every column, in ID order.
    return {u("SELECT rowid, * FROM Tra_real WHERE EPNUM = ? AND DATE_FIN = ? ORDER BY ID"),
            {epnum, periodEnd}};
}

data::BoundSql payRowsQuery(const QString &epnum, const QString &periodEnd)
{
    return {u("SELECT * FROM SDERP WHERE EPNUM = ? AND DATE_FIN = ? ORDER BY ID"),
            {epnum, periodEnd}};
}

data::BoundSql advanceCumulativesQuery(const QString &epnum)
{
    // Same filter as emptyVacation but without requiring VAC_ACC_C above 0, so rows with only
    // advances are listed too.
    return {u("SELECT * FROM CUMULE WHERE EPNUM = ? AND (AVANCE_H <> 0 OR AVANCE_M <> 0 "
              "OR AVANCE_C <> 0 OR VAC_ACC_C <> 0) ORDER BY ID"),
            {epnum}};
}

}  // namespace lumbra::pay
