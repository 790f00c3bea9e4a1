#include "pay/pay_entry.h"

#include "app/errors.h"
#include "data/avantage/ava_table.h"
#include "data/transaction.h"
#include "pay/pay_context.h"
#include "pay/pay_rules_work.h"
#include "pay/pay_sql.h"
#include "pay/pay_store.h"

#include <QLoggingCategory>

namespace lumbra::pay {

using data::Record;
using data::RecordWriter;
using data::Transaction;

namespace {

Q_LOGGING_CATEGORY(payLog, "lumbra.pay")

QString s(const char *text)
{
    return QString::fromLatin1(text);
}

std::unique_ptr<avantage::AvaTable> openAvantage(const QString &folder, const char *table,
                                                 const char *order, bool readOnly = true)
{
    auto t = avantage::AvaTable::open(folder, s(table), readOnly);
    t->setOrder(s(order));
    return t;
}

/// The AVANTAGE employee epnum, current in t (ordered by EPNUM); false when none.
bool findEmployee(avantage::AvaTable &t, const QString &epnum)
{
    return !epnum.isEmpty() && t.findKey({epnum});
}

QString flagsWith(QString flags, int k)
{
    flags[k - 1] = QLatin1Char('O');
    return flags;
}

/// Slot number of an EMPDED/EMPREV code; 0 (with a note in the log) outside 1–20.
int slotOf(const QString &code, const char *file, const QString &epnum)
{
    bool ok = false;
    const int k = code.trimmed().toInt(&ok);
    if (ok && k >= 1 && k <= kSlots)
        return k;
    qCWarning(payLog, "%s: code %s of employee %s is outside 1 to 20, ignored", file,
              qUtf8Printable(code), qUtf8Printable(epnum));
    return 0;
}

/// Whether values type into the vacation slot, which is computed.
bool setsVacationSlot(const QVariantMap &values, int posVac)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (posVac >= 1 && it.key().compare(revenueColumn(posVac), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

Record loadPayRow(RecordWriter &writer, qint64 sderpId)
{
    Record row = writer.load(s("SDERP"), sderpId);
    writer.edit(row);
    return row;
}

}  // namespace

QString alreadyPaidQuestion()
{
    return QStringLiteral("Vous avez déjà saisie la paie de cet employé, voulez-vous la modifier ? ");
}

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

Enrolment enrolEmployee(RecordWriter &writer, const QString &avantageFolder, const QString &epnum)
{
    QSqlDatabase db = writer.database();
    if (firstValue(db, s("SELECT COUNT(*) FROM Emp_pay WHERE EPNUM = ?"), {epnum}).toInt() > 0)
        return Enrolment::AlreadyEnrolled;

    auto employ = openAvantage(avantageFolder, "EMPLOY", "EPNUM");
    if (!findEmployee(*employ, epnum))
        throw UserError(unknownEmployeeMessage());
    const auto text = [&](const char *field) { return employ->text(s(field)); };

    const QString periodEnd = currentPeriodEnd(db);
    if (firstValue(db, s("SELECT COUNT(*) FROM SDERP WHERE EPNUM = ? AND DATE_FIN = ?"),
                   {epnum, periodEnd})
                .toInt()
            > 0
        && !writer.interaction().ask(alreadyPaidQuestion()))
        return Enrolment::Declined;

    Transaction tx(db);
    Record row = writer.newRecord(s("Emp_pay"));
    row.setValue(s("EPNUM"), epnum);
    row.setValue(s("EPNOM"), text("EPNOM").trimmed() + s(", ") + text("EPNOM2"));
    row.setValue(s("EADR"), text("EADR"));
    row.setValue(s("EVIL"), text("EPVIL"));
    row.setValue(s("ECOD"), text("ECOD"));
    row.setValue(s("EPNAS"), text("ENAS"));
    row.setValue(s("EPOURVAC"), employ->number(s("EPOURVAC")));
    row.setValue(s("TAUX"), employ->number(s("ESAL")));
    row.setValue(s("NB_HRS_ASS"), employ->number(s("ENBRHRE")));
    row.setValue(s("NB_SEMAINE"), employ->number(s("EPERI")));
    row.setValue(s("VAC_ACC_PR"), employ->number(s("EVAD")));
    for (int k = 1; k <= kSlots; ++k) {
        row.setValue(QStringLiteral("EFIXREV%1").arg(k), 0.0);
        row.setValue(QStringLiteral("EFIXEMP%1").arg(k), 0.0);
        row.setValue(QStringLiteral("EPRCEMP%1").arg(k), 0.0);
    }

    QString flagsDed(kSlots, QLatin1Char('N'));
    QString flagsRev(kSlots, QLatin1Char('N'));
    {
        auto ded = openAvantage(avantageFolder, "EMPDED", "");
        for (bool ok = ded->first(); ok; ok = ded->next()) {
            if (ded->text(s("EPNUM")) != epnum)
                continue;
            const int k = slotOf(ded->text(s("ECODDED")), "EMPDED", epnum);
            if (k == 0)
                continue;
            row.setValue(QStringLiteral("EFIXEMP%1").arg(k), ded->number(s("EFIXEMP")));
            row.setValue(QStringLiteral("EPRCEMP%1").arg(k), ded->number(s("EPRCEMP")));
            flagsDed = flagsWith(flagsDed, k);
        }
    }
    {
        auto rev = openAvantage(avantageFolder, "EMPREV", "");
        for (bool ok = rev->first(); ok; ok = rev->next()) {
            if (rev->text(s("EPNUM")) != epnum)
                continue;
            const int k = slotOf(rev->text(s("ECODREV")), "EMPREV", epnum);
            if (k == 0)
                continue;
            row.setValue(QStringLiteral("EFIXREV%1").arg(k), rev->number(s("EFIXREV")));
            flagsRev = flagsWith(flagsRev, k);
        }
    }
    row.setValue(s("EFLAGREV"), flagsRev);
    row.setValue(s("EFLAGDED"), flagsDed);

    bool tps = false;
    bool tvq = false;
    {
        auto supplier = openAvantage(avantageFolder, "FOURNI", "FNUM");
        if (supplier->findKey({s("000000") + epnum})) {
            tps = !supplier->text(s("FNUMTPS")).trimmed().isEmpty();
            tvq = !supplier->text(s("FNUMTVQ")).trimmed().isEmpty();
        }
    }
    row.setValue(s("TPS"), tps);
    row.setValue(s("TVQ"), tvq);
    writer.post(row);

    if (firstValue(db, s("SELECT COUNT(*) FROM Employ WHERE EPNUM = ?"), {epnum}).toInt() == 0) {
        Record local = writer.newRecord(s("Employ"));
        local.setValue(s("EPNUM"), epnum);
        local.setValue(s("EPNOM"), text("EPNOM"));
        local.setValue(s("EPNOM2"), text("EPNOM2"));
        local.setValue(s("EADR"), text("EADR"));
        local.setValue(s("EVIL"), text("EPVIL"));
        local.setValue(s("ECOD"), text("ECOD"));
        local.setValue(s("EPOURVAC"), QString::number(employ->number(s("EPOURVAC"))));
        local.setValue(s("EVAD"), QString::number(employ->number(s("EVAD"))));
        writer.post(local);
    }
    tx.commit();
    return Enrolment::Enrolled;
}

double rateForEmployee(double listRate, const EmployeePay &employee)
{
    return listRate >= kOwnRateFrom ? employee.taux : listRate;
}

Record addWorkLine(RecordWriter &writer, const WorkLineInput &input)
{
    Record line = writer.newRecord(s("Tra_real"), {{s("EPNUM"), input.epnum}});
    line.setValue(s("CONTRAT"), input.contrat);
    line.setValue(s("CODE_ACT"), input.codeAct);
    line.setValue(s("PROJET"), input.projet);
    line.setValue(s("TYPE_ACT"), input.typeAct);
    line.setValue(s("CLASSE"), input.classe);
    line.setValue(s("QUANTITE"), input.quantite);
    line.setValue(s("TAUX"), input.taux);
    line.setValue(s("RETARDE"), input.retarde);
    line.setValue(s("PAYE"), input.paye);
    writer.post(line);
    return line;
}

Record loadWorkLine(RecordWriter &writer, qint64 id)
{
    const QVariant rowId =
        firstValue(writer.database(), s("SELECT rowid FROM Tra_real WHERE ID = ?"), {id});
    if (!rowId.isValid())
        throw UserError(QStringLiteral("La ligne de travail %1 n'existe pas.").arg(id));
    return writer.load(s("Tra_real"), rowId.toLongLong());
}

void deleteWorkLine(RecordWriter &writer, qint64 id)
{
    Record line = loadWorkLine(writer, id);
    writer.remove(line);
}

Record duplicateWorkLine(RecordWriter &writer, qint64 id)
{
    const Record from = loadWorkLine(writer, id);
    Record line = writer.newRecord(s("Tra_real"), {{s("EPNUM"), from.text(s("EPNUM"))}});
    for (const char *c : {"PROJET", "CODE_ACT", "CONTRAT"})
        line.setValue(s(c), from.value(s(c)));
    writer.post(line);
    return line;
}

bool pickRate(RecordWriter &writer, qint64 lineId, const QString &descrip, double tauxClas,
              const QString &typeAct)
{
    Record line = loadWorkLine(writer, lineId);
    if (!line.text(s("NO_FEUILLE")).trimmed().isEmpty())
        return false;
    const EmployeePay employee =
        loadEmployeePay(writer.database(), line.text(s("EPNUM"))).value_or(EmployeePay{});
    writer.edit(line);
    line.setValue(s("TAUX"), typeAct == QLatin1String("A") ? 0.0
                                                           : rateForEmployee(tauxClas, employee));
    line.setValue(s("CLASSE"), descrip);
    line.setValue(s("TYPE_ACT"), typeAct);
    writer.post(line);
    return true;
}

QList<qint64> payRowsOf(QSqlDatabase db, const QString &epnum)
{
    QList<qint64> ids;
    QSqlQuery q = runSql(db, s("SELECT ID FROM SDERP WHERE EPNUM = ? AND DATE_FIN = ? ORDER BY ID"),
                         {epnum, currentPeriodEnd(db)});
    while (q.next())
        ids << q.value(0).toLongLong();
    return ids;
}

qint64 payRowOf(QSqlDatabase db, const QString &epnum, const QString &contract)
{
    const qint64 id = findPayRow(db, epnum, currentPeriodEnd(db), contract);
    if (id == 0) {
        throw UserError(QStringLiteral("L'employé %1 n'a pas de paie pour le contrat %2.")
                            .arg(epnum, contract));
    }
    return id;
}

int recomputeEmployee(RecordWriter &writer, const QString &epnum)
{
    Transaction tx(writer.database());
    int written = 0;
    for (qint64 id : payRowsOf(writer.database(), epnum))
        written += SderpMaj(writer, id) ? 1 : 0;
    tx.commit();
    return written;
}

bool isEnteredPayColumn(const QString &column)
{
    const QString c = column.toUpper();
    static const QStringList plain = {s("AVANCE_H"), s("AVANCE_M"), s("AVANCE_C"), s("VACPAY"),
                                      s("VACPAY_P")};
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
        if (!isEnteredPayColumn(it.key()))
            throw UserError(QStringLiteral("La colonne %1 ne se saisit pas.").arg(it.key()));
    }
    QSqlDatabase db = writer.database();
    const PayContext context = payContext(writer);
    if (setsVacationSlot(values, context.posVac))
        throw UserError(QStringLiteral("La vacance (revenu %1) est calculée.").arg(context.posVac));

    Transaction tx(db);
    Record row = loadPayRow(writer, sderpId);
    const EmployeePay employee =
        loadEmployeePay(db, row.text(s("EPNUM"))).value_or(EmployeePay{});
    bool capped = false;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const QString c = it.key().toUpper();
        if (c == QLatin1String("VACPAY") || c == QLatin1String("VACPAY_P")) {
            PayRowValues v = payRowValues(row);
            capped = applyVacationPayout(v, employee, context,
                                         c == QLatin1String("VACPAY") ? Payout::CurrentYear
                                                                      : Payout::PreviousYear,
                                         it.value().toDouble())
                     || capped;
            setPayRowValues(row, v);
        } else {
            row.setValue(c, it.value().toDouble());
        }
    }
    writer.post(row);
    SderpMaj(writer, sderpId);
    tx.commit();
    if (capped)
        writer.interaction().inform(payoutTooHighMessage());
    return capped;
}

void applyDesired(RecordWriter &writer, qint64 sderpId, DesiredFor side, double desired)
{
    Transaction tx(writer.database());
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
    QSqlQuery q = runSql(db,
                         s("SELECT NO_CONTRAT, VAC_ACC_C FROM CUMULE WHERE EPNUM = ? "
                           "AND (AVANCE_H <> 0 OR AVANCE_M <> 0 OR AVANCE_C <> 0 OR VAC_ACC_C <> 0) "
                           "AND VAC_ACC_C > 0 ORDER BY ID"),
                         {epnum});
    while (q.next())
        accrued.append({q.value(0).toString(), q.value(1).toDouble()});
    for (const auto &[contract, amount] : accrued) {
        WorkLineInput line;
        line.epnum = epnum;
        line.contrat = contract;
        addWorkLine(writer, line);
        const qint64 id = findPayRow(db, epnum, context.periodEnd, contract);
        if (id == 0)
            continue;
        Record row = loadPayRow(writer, id);
        PayRowValues v = payRowValues(row);
        applyVacationPayout(v, employee, context, Payout::CurrentYear, amount);
        setPayRowValues(row, v);
        writer.post(row);
        SderpMaj(writer, id);
    }
    tx.commit();
    return static_cast<int>(accrued.size());
}

void setInsuredHours(RecordWriter &writer, const QString &epnum, double hours)
{
    QSqlDatabase db = writer.database();
    Transaction tx(db);
    const QVariant rowId =
        firstValue(db, s("SELECT rowid FROM Emp_pay WHERE EPNUM = ? ORDER BY rowid"), {epnum});
    if (!rowId.isValid())
        throw UserError(QStringLiteral("L'employé %1 n'est pas dans la paie.").arg(epnum));
    Record employee = writer.load(s("Emp_pay"), rowId.toLongLong());
    writer.edit(employee);
    employee.setValue(s("NB_HRS_ASS"), hours);
    writer.post(employee);
    if (!payContext(writer).hoursOption) {
        for (qint64 id : payRowsOf(db, epnum)) {
            Record row = loadPayRow(writer, id);
            row.setValue(s("NB_HRE_CHO"), hours);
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
    QSqlQuery q = runSql(db, s("SELECT rowid FROM Emp_pay WHERE EPNUM = ?"), {epnum});
    while (q.next())
        employees << q.value(0).toLongLong();
    if (employees.isEmpty())
        return false;
    // Pay rows first: the lines deleted after them find no row to recompute.
    for (qint64 id : payRowsOf(db, epnum)) {
        Record row = writer.load(s("SDERP"), id);
        writer.remove(row);
    }
    QList<qint64> lines;
    q = runSql(db, s("SELECT rowid FROM Tra_real WHERE EPNUM = ? AND DATE_FIN = ?"),
               {epnum, currentPeriodEnd(db)});
    while (q.next())
        lines << q.value(0).toLongLong();
    for (qint64 id : lines) {
        Record line = writer.load(s("Tra_real"), id);
        writer.remove(line);
    }
    for (qint64 id : employees) {
        Record row = writer.load(s("Emp_pay"), id);
        writer.remove(row);
    }
    tx.commit();
    return true;
}

int payCount(QSqlDatabase db)
{
    return firstValue(db, s("SELECT COUNT(*) FROM Emp_pay")).toInt();
}

PayFooter payFooter(QSqlDatabase db, const QString &epnum, const PayContext &context)
{
    QString sql = s("SELECT SUM(GBRUTHOM), SUM(GBRUTMAC), SUM(GBRUTCON), SUM(CUM_AV_H), "
                    "SUM(CUM_AV_M), SUM(CUM_AV_C), SUM(AVANCE_H), SUM(AVANCE_M), SUM(AVANCE_C)");
    for (int k = 1; k <= kSlots; ++k)
        sql += QStringLiteral(", SUM(AUTRD%1)").arg(k);
    sql += s(" FROM SDERP WHERE EPNUM = ?");
    QSqlQuery q = runSql(db, sql, {epnum});
    PayFooter f;
    if (!q.next())
        return f;
    double *const sums[] = {&f.gbrutHom, &f.gbrutMac, &f.gbrutCon, &f.cumAvH, &f.cumAvM,
                            &f.cumAvC,   &f.avanceH,  &f.avanceM,  &f.avanceC};
    for (int i = 0; i < 9; ++i)
        *sums[i] = q.value(i).toDouble();
    for (int k = 1; k <= kSlots; ++k)
        f.autrd[k - 1] = q.value(8 + k).toDouble();
    f.salaireHomme = f.gbrutHom + f.avanceH;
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
        Transaction tx(db);
        QSqlQuery q = runSql(db, s("SELECT rowid FROM Emp_pay WHERE EPNUM = ?"), {epnum});
        while (q.next()) {
            Record employee = writer.load(s("Emp_pay"), q.value(0).toLongLong());
            writer.edit(employee);
            employee.setValue(s("NB_SEMAINE"), weeks);
            writer.post(employee);
        }
        tx.commit();
    }
    // AVANTAGE after the pay database: a failure here leaves a value typed again.
    auto employ = openAvantage(avantageFolder, "EMPLOY", "EPNUM", false);
    if (!findEmployee(*employ, epnum))
        throw UserError(unknownEmployeeMessage());
    employ->edit();
    employ->setValue(s("EPERI"), weeks);
    employ->post();
}

void setLedgerAccount(const QString &avantageFolder, const QString &epnum, const QString &field,
                      const QString &account)
{
    static const QStringList fields = {s("EGLS"), s("EGLB"), s("EGLV")};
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
    if (findEmployee(*employ, epnum)) {
        for (const char *field : {"EGLS", "EGLB", "EGLV", "Eunion"})
            accounts.insert(s(field), employ->text(s(field)));
    }
    return accounts;
}

void setMachine(const QString &avantageFolder, const QString &epnum, const QString &machine)
{
    auto employ = openAvantage(avantageFolder, "EMPLOY", "EPNUM", false);
    if (!findEmployee(*employ, machine) || !findEmployee(*employ, epnum))
        throw UserError(unknownEmployeeMessage());
    employ->edit();
    employ->setValue(s("Eunion"), machine);
    employ->post();
}

}  // namespace lumbra::pay
