/*
 * Works out, before anything is written, every record the pay transfer will put into AVANTAGE,
 * then checks those records against the files. The SDERP rows are sorted by EPNUM and ID, and the
 * Planner splits them into one run of rows per employee. Each run gives one PayablePlan for the
 * machine and contract pay: a supplier payable born paid, with its payment, bank record and
 * distribution lines. Each row also gives a RowPlan of payroll entries (SAISIE) and deduction and
 * revenue lines (SAIDED, SAIREV). The Planner reads EMPLOY only when an employee is needed and
 * keeps what it read. checkPlan must run after planTransfer and before any write: it refuses bad
 * cheque numbers and a cheque date that differs from an earlier run, and fits the planned fields
 * in place.
 */
#include "accounting/pay_transfer_plan.h"
#include "app/text.h"

#include "accounting/pay_bank_records.h"
#include "app/errors.h"
#include "app/installation_switches.h"
#include "data/avantage/ava_table.h"
#include "data/avantage/avantage_schema.h"
#include "data/avantage/other_slots.h"
#include "pay/cumulatives.h"
#include "pay/pay_sql.h"

#include <QSqlQuery>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <vector>

namespace lumbra::accounting::transfer {

namespace {

using avantage::AvaTable;
using Settings = pay::PaySettings;

// Slot i, counting from 1, reads columns AUTDi and AUTRDi of a pay row and index i - 1 of the
// Company arrays.
constexpr int kSlots = avantage::kOtherCount;
/// DEDADD.REPDED: an "O" here means the deduction lowers the tax base of a payable.
constexpr int kTaxBaseFlagPosition = 5;

// Zero-padded code of a slot, e.g. 3 gives "03"; it is SCODDED or SCODREV and the ECODDED part of
// an employer-share key.
QString twoDigits(int i)
{
    return QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
}

/// An AVANTAGE employee, as the transfer copies him.
struct Employee {
    QString epnum, name, firstName, address, town, postalCode, phone, folio;
    QString sho, typetr, pro, gls, glb, glv, glc, flagRev;
    double peri = 0, vacationPercent = 0, csst = 0;
    // A filled folio sends the employee's payable to a deposit rather than a cheque, and the bank
    // record's type follows it.
    bool deposit() const { return !folio.isEmpty(); }
};

// Returns nullopt when EPNUM is not a key of EMPLOY; otherwise reads the fields of the record that
// findKey positioned on.
std::optional<Employee> findEmployee(AvaTable &employ, const QString &epnum)
{
    if (!employ.findKey({epnum}))
        return std::nullopt;
    const auto t = [&](const char *f) { return employ.text(u(f)); };
    Employee e;
    e.epnum = epnum;
    e.name = t("EPNOM");
    e.firstName = t("EPNOM2");
    e.address = t("EADR");
    e.town = t("EPVIL");
    e.postalCode = t("ECOD");
    e.phone = t("ETEL");
    e.folio = t("EFOLIO");
    e.sho = t("ESHO");
    e.typetr = t("Etypetr");
    e.pro = t("EPRO");
    e.gls = t("EGLS");
    e.glb = t("EGLB");
    e.glv = t("EGLV");
    e.glc = t("EGLC");
    e.flagRev = t("EFLAGREV");
    e.peri = employ.number(u("EPERI"));
    e.vacationPercent = employ.number(u("EPOURVAC"));
    e.csst = employ.number(u("Ecssttau"));
    return e;
}

/// What the company's files say about the twenty other deductions and revenues and
/// the employer's share of standing deductions.
struct Company {
    QString deductionAccount[kSlots];
    bool lowersTaxBase[kSlots] = {};
    QString revenueAccount[kSlots];
    struct EmployerShare {
        double fixed = 0, percent = 0, units = 0;
    };
    // try_emplace keeps the first EMPDED row read for a pair; later rows with the same EPNUM and
    // ECODDED are ignored.
    std::map<std::pair<QString, QString>, EmployerShare> employerShares;  // (EPNUM, ECODDED)
};

// The deduction and revenue slots are read index by index, so array position i - 1 always means
// slot i.
Company readCompany(const QString &folder)
{
    Company c;
    const avantage::OtherSlots deductions = avantage::readOtherDeductions(folder);
    const avantage::OtherSlots revenues = avantage::readOtherRevenues(folder);
    for (int i = 0; i < kSlots; ++i) {
        c.deductionAccount[i] = deductions[i].account;
        c.lowersTaxBase[i] = deductions[i].flagAt(kTaxBaseFlagPosition);
        c.revenueAccount[i] = revenues[i].account;
    }
    auto empded = AvaTable::open(folder, u("EMPDED"), true);
    empded->setOrder(QString());
    for (bool more = empded->first(); more; more = empded->next()) {
        // The first row of an employee and deduction, as the statement returns it.
        c.employerShares.try_emplace({empded->text(u("EPNUM")), empded->text(u("ECODDED"))},
                                     Company::EmployerShare{empded->number(u("EFIXEUR")),
                                                            empded->number(u("EPRCEUR")),
                                                            empded->number(u("EUNIEUR"))});
    }
    return c;
}

// A column missing from the row gives an invalid QVariant, which converts to 0.
double amount(const QVariantMap &row, const QString &column)
{
    return row.value(column).toDouble();
}
double amount(const QVariantMap &row, const char *column)
{
    return amount(row, u(column));
}
// No zero padding here, unlike twoDigits: slot 3 gives "AUTD3".
QString autd(int i)
{
    return u("AUTD%1").arg(i);
}
QString autrd(int i)
{
    return u("AUTRD%1").arg(i);
}

// Keeps references to the tables, documents, settings, company and switches, so these must outlive
// it; caches employees and activity CSST rates across all employees.
class Planner {
public:
    Planner(QSqlDatabase db, PayrollTables &tables, AvantageDocuments &docs,
            const Settings &settings, const Company &company, const Switches &switches,
            const QString &chequeDate)
        : db_(db), t_(tables), docs_(docs), settings_(settings), company_(company),
          switches_(switches), chequeDate_(chequeDate), taxes_(docs.taxes()),
          defaultPayable_(docs.defaultPayableAccount())
    {
        // ORDER BY rowid with try_emplace: a CODE_ACT listed twice keeps the rate of its first
        // row.
        QSqlQuery q = pay::runSql(db, u("SELECT CODE_ACT, NO_CSST FROM ACTIVITE ORDER BY rowid"));
        while (q.next())
            activityCsst_.try_emplace(q.value(0).toString(), q.value(1).toDouble());
    }

    // Needs rows grouped by EPNUM. With EPNUMs A, A, B the groups are [0, 2) and [2, 3); unsorted
    // rows would give one employee two payables. firstEntry starts over for each employee, so the
    // hours go on only one entry per employee.
    Plan plan(const std::vector<QVariantMap> &rows)
    {
        Plan plan;
        for (size_t from = 0; from < rows.size();) {
            size_t to = from;
            const QString epnum = rows[from].value(u("EPNUM")).toString();
            while (to < rows.size() && rows[to].value(u("EPNUM")).toString() == epnum)
                ++to;
            const std::vector<QVariantMap> own(rows.begin() + qsizetype(from),
                                               rows.begin() + qsizetype(to));
            plan.payables.push_back(payable(epnum, own));
            // Only needed payables paid by cheque count; chequesNeeded later sizes the
            // cheque-number check.
            if (plan.payables.back().needed && !plan.payables.back().deposit)
                ++plan.chequesNeeded;
            bool firstEntry = true;
            for (const QVariantMap &row : own)
                plan.rows.push_back(payroll(row, firstEntry));
            from = to;
        }
        return plan;
    }

private:
    // Loads the employee on first use and refuses a missing one. The reference stays valid because
    // std::map nodes do not move on insertion.
    const Employee &employee(const QString &epnum)
    {
        auto it = employees_.find(epnum);
        if (it == employees_.end()) {
            const auto found = findEmployee(*t_.employ, epnum);
            if (!found)
                throw UserError(u("L'employé %1 de la paie n'existe pas dans le fichier des "
                                  "employés d'AVANTAGE.")
                                    .arg(epnum));
            it = employees_.emplace(epnum, *found).first;
        }
        return it->second;
    }

    // Contracts are kept in order of first appearance. Rows on C1 (machine 100) and C2 (contract
    // 50) give contracts [C1, C2] and perContract [100, 50]. Wages count only to decide who takes
    // the deductions.
    PayablePlan payable(const QString &epnum, const std::vector<QVariantMap> &rows)
    {
        PayablePlan p;
        p.epnum = epnum;
        p.fnum = partyNumberOf(epnum);
        QStringList contracts;
        std::vector<double> perContract;
        std::vector<std::array<double, kSlots>> deductionPerContract;
        double machineTotal = 0, contractTotal = 0, wageTotal = 0;
        double deductionTotal[kSlots] = {};
        for (const QVariantMap &row : rows) {
            const QString contract = row.value(u("CONTRAT")).toString();
            qsizetype j = contracts.indexOf(contract);
            if (j < 0) {
                contracts << contract;
                perContract.push_back(0);
                deductionPerContract.push_back({});
                j = contracts.size() - 1;
            }
            machineTotal += amount(row, "GBRUTMAC") + amount(row, "AVANCE_M");
            contractTotal += amount(row, "GBRUTCON") + amount(row, "AVANCE_C");
            wageTotal += amount(row, "GBRUTHOM") + amount(row, "AVANCE_H") + amount(row, "VACPAY");
            perContract[size_t(j)] += amount(row, "GBRUTMAC") + amount(row, "AVANCE_M")
                                      + amount(row, "GBRUTCON") + amount(row, "AVANCE_C");
            for (int i = 1; i <= kSlots; ++i) {
                deductionTotal[i - 1] += amount(row, autd(i));
                deductionPerContract[size_t(j)][size_t(i - 1)] += amount(row, autd(i));
            }
        }
        // Contract work stays off the payable, but not off the distribution.
        if (switches_.contractsOffPayables)
            contractTotal = 0;
        // No machine or contract pay: p stays not needed, and the employee is not even looked up,
        // so a wage-only employee cannot be refused here.
        if (machineTotal == 0 && contractTotal == 0)
            return p;

        p.needed = true;
        const Employee &e = employee(epnum);
        // An employee with both machine and contract pay is treated as machine: account,
        // description and bank name follow machineTotal.
        const bool machine = machineTotal != 0;
        p.deposit = e.deposit();
        const QString supplierName = e.name.trimmed() + u(", ") + e.firstName;
        p.supplierAmount = machineTotal + contractTotal;
        p.supplier = {{u("FNOM"), supplierName}, {u("FADR"), e.address}, {u("FVIL"), e.town},
                      {u("FCOD"), e.postalCode},  {u("FTEL"), e.phone},  {u("FESCTAX"), false},
                      {u("FFRA"), true},          {u("FCONDJR"), false}};
        // Only a supplier already in FOURNI can bring tax lines; a new supplier gets none.
        std::optional<Party> supplier;
        if (t_.fourni->findKey({p.fnum}))
            supplier = Party::supplier(*t_.fourni);

        const QString &ownAccount = machine ? settings_.machineAccount : settings_.contractAccount;
        // An empty account in the settings falls back to the employee's GLS account.
        const QString account = ownAccount.isEmpty() ? e.gls : ownAccount;
        std::vector<AmountLine> lines = {{account, machineTotal + contractTotal}};
        double taxableDeductions = 0;
        // The deductions go on the payable, as negative lines, only for an employee with no wages.
        if (wageTotal == 0) {
            // An employee with wages has his deductions taken in the payroll entries.
            for (int i = 0; i < kSlots; ++i) {
                if (deductionTotal[i] != 0)
                    lines.push_back({company_.deductionAccount[i], -deductionTotal[i]});
                if (company_.lowersTaxBase[i])
                    taxableDeductions += deductionTotal[i];
            }
        }
        // Machine 1000 with a flagged deduction of 100 gives a tax base of 900 for both taxes.
        const double base = machineTotal + contractTotal - taxableDeductions;
        if (supplier && supplier->federalTax)
            lines.push_back({taxes_.federalPaid, taxes_.federal(base)});
        if (supplier && supplier->provincialTax)
            lines.push_back({taxes_.provincialPaid, taxes_.provincial(base)});
        // The gross line, the deduction lines and up to two tax lines must fit in the document's
        // kAmountLines slots; otherwise the employee is refused before any write.
        if (lines.size() > size_t(kAmountLines)) {
            throw UserError(u("La facture de l'employé %1 demande %2 lignes de montant (ses "
                              "retenues et les taxes) ; une facture d'AVANTAGE n'en a que %3.")
                                .arg(epnum)
                                .arg(lines.size())
                                .arg(kAmountLines));
        }
        AccountDocument &payable = p.payable;
        payable.kind = AccountDocument::Kind::Payable;
        payable.party = p.fnum;
        payable.partyName = supplierName;
        // The payable is dated at the end of the period, while its payment and bank record carry
        // the cheque date.
        payable.date = settings_.periodEnd;
        payable.account = defaultPayable_;
        payable.description = machine ? u("LOCATIOM MACH. EMPL.:") + epnum
                                      : u("TRAVAUX A CONTRAT EMPL.:") + epnum;
        payable.lines = std::move(lines);
        payable.bornPaid = true;
        // The payment and the bank record both use the total the documents writer computes, so all
        // three agree.
        p.total = docs_.total(payable);

        // The payment's empty fields are set per run: checkPlan tests sample numbers in them.
        p.payment = {QString(), chequeDate_, p.total, QString(), settings_.bankAccount, QString()};
        BankRecord &bank = p.bank;
        bank.flow = BankRecord::Flow::Out;
        bank.bankAccount = settings_.bankAccount;
        bank.date = chequeDate_;
        bank.name = (machine ? u(kMachinePaymentName) : u(kContractPaymentName)) + epnum;
        bank.type = p.deposit ? u(kDepositPayment) : u(kChequePayment);
        bank.supplier = p.fnum;
        bank.counterpart = defaultPayable_;
        bank.amount = p.total;
        // The first contractLines distribution lines are the contract lines, on the gross account.
        // The deduction lines follow, slot by slot and then by contract, with positive amounts.
        for (qsizetype j = 0; j < contracts.size(); ++j)
            p.distribution.push_back({contracts[j], account, perContract[size_t(j)]});
        p.contractLines = int(contracts.size());
        for (int i = 0; i < kSlots; ++i) {
            for (qsizetype j = 0; j < contracts.size(); ++j) {
                const double d = deductionPerContract[size_t(j)][size_t(i)];
                if (d != 0)
                    p.distribution.push_back({contracts[j], company_.deductionAccount[i], d});
            }
        }
        return p;
    }

    // Fields shared by every payroll entry of a row: SFIN and SDATE both take DATE_FIN, and STAUX
    // and SCOTVAC both take the amount.
    FieldValues entryBase(const QVariantMap &row, const Employee &e, double csst, double amountValue)
    {
        const QString dateFin = row.value(u("DATE_FIN")).toString();
        return {{u("SFIN"), dateFin},          {u("SDATE"), dateFin},
                {u("SCONT"), row.value(u("CONTRAT")).toString()},
                {u("SEMP"), e.epnum},          {u("SPERI"), e.peri},
                {u("SSHO"), e.sho},            {u("STYPETR"), e.typetr},
                {u("SPOURVAC"), e.vacationPercent}, {u("SPRO"), e.pro},
                {u("SGLS"), e.gls},            {u("SGLB"), e.glb},
                {u("SGLV"), e.glv},            {u("SGLC"), e.glc},
                {u("SCSST"), csst},            {u("STAUX"), amountValue},
                {u("SCOTVAC"), amountValue}};
    }

    /// Whether the employee's accrued vacation goes on his entry ("Lumbra_vac.ini" and
    /// the vacation revenue not flagged for him).
    bool accruedVacationOn(const Employee &e) const
    {
        // posVac counts from 1 into EFLAGREV, and the bounds test keeps at() in range. posVac 3
        // with "OON" reads 'N', so the entry takes the vacation accrual.
        return switches_.accruedVacation && settings_.posVac >= 1
               && settings_.posVac <= e.flagRev.size()
               && e.flagRev.at(settings_.posVac - 1) == QLatin1Char('N');
    }

    // firstEntry is shared by all rows of one employee, so only the employee's first carrying
    // entry takes the hours.
    RowPlan payroll(const QVariantMap &row, bool &firstEntry)
    {
        RowPlan r;
        r.rowId = row.value(u("ROW_ID")).toLongLong();
        r.epnum = row.value(u("EPNUM")).toString();
        r.marked = row.value(u("TRANS_PAIE")).toBool();
        r.booked = row;
        const QString contract = row.value(u("CONTRAT")).toString();
        // The key the entries are written with: a re-run finds them whatever the period.
        const QString dateFin = row.value(u("DATE_FIN")).toString();
        // Both dates are DATE_FIN, matching SFIN and SDATE in entryBase.
        r.entryKey = {r.epnum, dateFin, dateFin, contract};

        // The row's wages by activity code, in order of first appearance.
        QStringList codes;
        std::vector<double> sums;
        // The row's wage lines: same contract, RETARDE not set, and type neither M nor C. Codes A
        // 10, B 5, A 3 give codes [A, B] and sums [13, 5].
        QSqlQuery lines = pay::runSql(db_,
                                      u("SELECT CODE_ACT, MONTANT, CONTRAT, RETARDE, TYPE_ACT "
                                        "FROM Tra_real WHERE EPNUM = ? AND DATE_FIN = ? "
                                        "ORDER BY ID, rowid"),
                                      {r.epnum, row.value(u("DATE_FIN"))});
        while (lines.next()) {
            const QString type = lines.value(4).toString();
            if (lines.value(2).toString() != contract || lines.value(3).toBool()
                || type == u("M") || type == u("C"))
                continue;
            const QString code = lines.value(0).toString();
            qsizetype k = codes.indexOf(code);
            if (k < 0) {
                codes << code;
                sums.push_back(0);
                k = codes.size() - 1;
            }
            sums[size_t(k)] += lines.value(1).toDouble();
        }
        const double advance = amount(row, "AVANCE_H");
        // A marked or empty row gives a RowPlan with no entries or lines, and it still goes into
        // the plan.
        if (r.marked || (codes.isEmpty() && advance == 0)) {
            // Already carried, or nothing goes to the payroll; the first activity entry
            // of the employee still takes the hours as it did.
            if (!codes.isEmpty())
                firstEntry = false;
            return r;
        }

        // hours, vacacc and vacpay are row totals, so they go on one entry only, never on every
        // activity.
        const Employee &e = employee(r.epnum);
        const double hours = amount(row, "NB_HRE_CHO");
        const double vacacc = amount(row, "VACACC");
        const double vacpay = amount(row, "VACPAY");
        for (qsizetype k = 0; k < codes.size(); ++k) {
            const auto csst = activityCsst_.find(codes[k]);
            // An activity unknown to the pay takes the employee's rate.
            FieldValues entry = entryBase(row, e,
                                     csst != activityCsst_.end() && csst->second > 0 ? csst->second
                                                                                     : e.csst,
                                     sums[size_t(k)]);
            // Only the first activity's entry carries the vacation amounts, the hours and the
            // accrual.
            if (k == 0) {
                if (switches_.currentVacation) {
                    // With vacpay 50 and vacacc 20, "OUI" gives SCOURU 0 and SVACANP 70; otherwise
                    // SCOURU 20 and SVACANP 50.
                    if (row.value(u("REMARQUE2")).toString().trimmed() == u("OUI")) {
                        entry.push_back({u("SCOURU"), 0.0});
                        if (vacpay != 0) {
                            entry.push_back({u("SVACANP2"), vacpay + vacacc});
                            entry.push_back({u("SVACANP"), vacpay + vacacc});
                        }
                    } else {
                        entry.push_back({u("SCOURU"), vacacc});
                        if (vacpay != 0) {
                            entry.push_back({u("SVACANP2"), vacpay});
                            entry.push_back({u("SVACANP"), vacpay});
                        }
                    }
                }
                if (firstEntry) {
                    entry.push_back({u("SREG"), hours});
                    entry.push_back({u("SHRECHOM"), hours});
                    firstEntry = false;
                }
                if (accruedVacationOn(e))
                    entry.push_back({u("SVACAN"), vacacc});
            }
            r.entries.push_back(std::move(entry));
        }
        // The AVANCE_H advance gets its own entry at the employee's CSST rate, after the activity
        // entries.
        if (advance != 0) {
            FieldValues entry = entryBase(row, e, e.csst, advance);
            if (codes.isEmpty()) {
                // The advance carries the hours and the lines when no activity does.
                entry.push_back({u("SREG"), hours});
                entry.push_back({u("SHRECHOM"), hours});
                if (accruedVacationOn(e))
                    entry.push_back({u("SVACAN"), vacacc});
            }
            r.entries.push_back(std::move(entry));
        }
        // Tells carriedLines whether an activity entry exists, since only then is SCOURU written.
        carriedLines(row, e, !codes.isEmpty(), r);
        return r;
    }

    /// The deduction and revenue lines of the row's carrying entry.
    void carriedLines(const QVariantMap &row, const Employee &e, bool activityCarries, RowPlan &r)
    {
        // Every nonzero slot gives one line, coded by twoDigits(i), so SAIDED and SAIREV follow
        // slot order.
        for (int i = 1; i <= kSlots; ++i) {
            const QString code = twoDigits(i);
            const double deduction = amount(row, autd(i));
            if (deduction != 0) {
                FieldValues line = {{u("SCODDED"), code},
                               {u("SDPOST"), company_.deductionAccount[i - 1]},
                               {u("SDEDE"), deduction}};
                // The employer share is looked up by (EPNUM, two-digit code); without a matching
                // EMPDED row the line has only the employee's amount.
                const auto share = company_.employerShares.find({e.epnum, code});
                if (share != company_.employerShares.end()) {
                    line.push_back({u("SDEDR"), share->second.fixed});
                    line.push_back({u("SPRCR"), share->second.percent});
                    line.push_back({u("SHRER"), share->second.units});
                }
                r.deductions.push_back(std::move(line));
            }
            const double revenue = amount(row, autrd(i));
            if (revenue != 0) {
                const bool vacation = i == settings_.posVac;
                const QString account = company_.revenueAccount[i - 1];
                // The vacation slot, and any slot without a revenue account, posts to the
                // employee's GLS account.
                QString post = vacation ? e.gls : account;
                if (account.isEmpty())
                    post = e.gls;
                // Current vacation is paid through SCOURU on the activity's entry.
                const double value =
                    vacation && activityCarries && switches_.currentVacation ? 0.0 : revenue;
                // A zeroed vacation revenue is still written, with value 0.
                r.revenues.push_back({{u("SCODREV"), code}, {u("SREV"), value}, {u("SRPOST"), post}});
            }
        }
    }

    QSqlDatabase db_;
    PayrollTables &t_;
    AvantageDocuments &docs_;
    const Settings &settings_;
    const Company &company_;
    const Switches &switches_;
    QString chequeDate_;
    SalesTaxes taxes_;
    QString defaultPayable_;  // SDEFCAP
    // CODE_ACT to NO_CSST, read once from ACTIVITE.
    std::map<QString, double> activityCsst_;
    // The employees already read from EMPLOY, shared by the payables and the payroll entries.
    std::map<QString, Employee> employees_;
};

}  // namespace

// In order, the three results fill contractsOffPayables, accruedVacation and currentVacation.
Switches readSwitches(const QString &dataFolder)
{
    const InstallationSwitches switches(dataFolder);
    return {switches.inDataPath(SwitchFile::LumbraIni), switches.inDataPath(SwitchFile::LumbraVac),
            switches.inDataPath(SwitchFile::LumbraVacCour)};
}

// A rowId of 0 means no settings row was read, and the transfer refuses to run.
pay::PaySettings readSettings(QSqlDatabase db)
{
    Settings s = pay::readPaySettings(db);
    if (s.rowId == 0)
        throw UserError(u("Les paramètres de la paie sont introuvables."));
    return s;
}

// " 0042 " gives 42 and a blank gives 0. "-1" and "+5" are refused; toLongLong would accept the
// "+".
qint64 chequeNumberOf(const QString &typed)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    if (!ok || n < 0 || text.startsWith(u("+"))) {
        throw UserError(u("Le numéro de chèque de départ « %1 » n'est pas un nombre entier.")
                            .arg(typed));
    }
    return n;
}

// EMPLOY is ordered by EPNUM for the employee lookups, and FOURNI by FNUM for the supplier test.
// SAISIE, SAIDED and SAIREV take their own key orders.
PayrollTables::PayrollTables(const QString &folder)
{
    const auto open = [&](const char *name, const char *order) {
        auto t = AvaTable::open(folder, u(name));
        t->setOrder(u(order));
        return t;
    };
    employ = AvaTable::open(folder, u("EMPLOY"), true);
    employ->setOrder(u("EPNUM"));
    fourni = open("FOURNI", "FNUM");
    saisie = open("SAISIE", "SFIN");
    saided = open("SAIDED", "SAIDED");
    sairev = open("SAIREV", "SAIREV");
}

PayrollTables::~PayrollTables() = default;

void PayrollTables::sync()
{
    // EMPLOY is not synced; only the four other tables are.
    for (auto *t : {&fourni, &saisie, &saided, &sairev})
        (*t)->sync();
}

// ORDER BY EPNUM is what plan() needs to group rows, and rowid becomes each RowPlan's rowId. Rows
// already marked are read too.
Plan planTransfer(QSqlDatabase db, PayrollTables &tables, AvantageDocuments &docs,
                  const Settings &settings, const Switches &switches,
                  const QString &avantageFolder, const QString &chequeDate)
{
    const Company company = readCompany(avantageFolder);
    const std::vector<QVariantMap> rows =
        pay::selectRows(db, u("SELECT rowid AS ROW_ID, * FROM SDERP ORDER BY EPNUM, ID"));
    Planner planner(db, tables, docs, settings, company, switches, chequeDate);
    return planner.plan(rows);
}

// Takes the plan by reference because fitRecord may cut the supplier, entry and line fields to fit
// their files, and those fitted values are what get written.
int checkPlan(Plan &plan, PayrollTables &t, AvantageDocuments &docs, const Settings &settings,
              qint64 firstCheque, const QString &chequeDate)
{
    int chequesToGive = 0;
    qint64 lastChequeGiven = -1;
    // A number at least as large as any cheque this run gives, so the width check covers every
    // one.
    const qint64 lastCheque = firstCheque + plan.chequesNeeded;
    // Numbers taken from SOLDE always have six digits: the checks use one of that shape.
    const QString number = documentNumber(0);
    for (PayablePlan &p : plan.payables) {
        if (!p.needed)
            continue;
        const QString who = u("employé %1").arg(p.epnum);
        FieldValues key = {{u("FNUM"), p.fnum}};
        // The key is fitted first, then the supplier's identity fields.
        fitRecord(*t.fourni, key, who);
        fitRecord(*t.fourni, p.supplier, who);
        docs.check(p.payable, who);
        // Copies with the sample numbers are checked; the plan's own payment and bank record stay
        // without numbers.
        PayablePayment payment = p.payment;
        payment.payment = number + u("-01");
        payment.sequence = number;
        payment.cheque = p.deposit ? u("0") : QString::number(lastCheque);
        docs.check(payment, who);
        BankRecord bank = p.bank;
        bank.sequence = number;
        bank.cheque = p.deposit ? QString() : QString::number(lastCheque);
        docs.check(bank, who);
        docs.check(p.distribution, settings.periodEnd, who);
        // A period already paid with other cheques: its bank records keep their date.
        const std::optional<PayableOnFile> onFile = docs.findPayable(p.fnum, settings.periodEnd);
        const std::optional<PayablePayment> paid =
            onFile ? docs.findPayablePayment(onFile->number + u("-01")) : std::nullopt;
        // A payable already paid keeps its cheque and does not count toward chequesToGive;
        // lastChequeGiven tracks the highest such cheque.
        if (paid) {
            if (paid->date != chequeDate) {
                throw UserError(u("La paie de cette période a déjà été transférée avec des chèques "
                                  "datés du %1 ; entrez cette date d'émission des chèques.")
                                    .arg(paid->date));
            }
            lastChequeGiven = std::max(lastChequeGiven, paid->cheque.toLongLong());
        } else if (!p.deposit) {
            ++chequesToGive;
        }
    }
    // A run that stopped gave some cheques already: they cannot be given again.
    if (chequesToGive > 0 && lastChequeGiven > 0 && firstCheque <= lastChequeGiven) {
        throw UserError(u("Le chèque %1 a déjà été donné à la paie de cette période : le numéro "
                          "de chèque de départ doit être plus grand.")
                            .arg(lastChequeGiven));
    }
    // A number given in an earlier period (or by another operation) would be a second
    // cheque under the same number in the bank records.
    if (chequesToGive > 0) {
        // A start of 500 with 3 cheques to give needs 500 to 502 to be free on file.
        const qint64 last = firstCheque + chequesToGive - 1;
        if (const std::optional<qint64> used = docs.firstChequeOnFile(firstCheque, last)) {
            throw UserError(u("Le chèque %1 a déjà été émis (registres de banque d'AVANTAGE) : "
                              "les %2 chèques à donner, du %3 au %4, doivent être libres ; "
                              "entrez un autre numéro de chèque de départ.")
                                .arg(*used)
                                .arg(chequesToGive)
                                .arg(firstCheque)
                                .arg(last));
        }
    }
    // The payroll entries and their deduction and revenue lines are fitted to SAISIE, SAIDED and
    // SAIREV.
    for (RowPlan &r : plan.rows) {
        const QString who = u("employé %1").arg(r.epnum);
        for (FieldValues &entry : r.entries)
            fitRecord(*t.saisie, entry, who);
        for (FieldValues &line : r.deductions)
            fitRecord(*t.saided, line, who);
        for (FieldValues &line : r.revenues)
            fitRecord(*t.sairev, line, who);
    }
    // Only cheques for payables not yet paid count, so a rerun that resumes a stopped transfer
    // asks for fewer numbers.
    return chequesToGive;
}

}  // namespace lumbra::accounting::transfer
