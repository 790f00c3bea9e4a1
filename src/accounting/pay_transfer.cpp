#include "accounting/pay_transfer.h"

#include "accounting/pay_bank_records.h"
#include "accounting/supplier_totals_journal.h"
#include "app/errors.h"
#include "data/avantage/ava_table.h"
#include "data/dbf/dbf_table.h"
#include "data/dbf/field_format.h"
#include "data/record_writer.h"
#include "pay/pay_settings.h"
#include "pay/pay_sql.h"

#include <QDateTime>
#include <QLocale>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <tuple>
#include <vector>

namespace lumbra::accounting {

namespace {

using avantage::AvaTable;

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

constexpr int kSlots = avantage::kOtherCount;
constexpr int kPayableLines = 10;
/// DEDADD.REPDED: an "O" here means the deduction lowers the tax base of a payable.
constexpr int kTaxBaseFlagPosition = 5;
/// The provincial tax on a payable: on the amount plus the federal tax, at 9.5 %.
constexpr double kProvincialTaxRate = 0.095;

/// Field values of one record to write, in the order they are set.
using Fields = std::vector<std::pair<QString, QVariant>>;

void put(AvaTable &t, const Fields &fields)
{
    for (const auto &[field, value] : fields)
        t.setValue(field, value);
}

/// An amount as an AVANTAGE amount field keeps it: two decimals, rounded as the file
/// stores it, so that a payable's total is the sum of the lines it shows.
double centsAsStored(double value)
{
    std::string text;
    if (!dbf::formatNumericText(value, 20, 2, text))
        return value;
    return dbf::parseNumericText(text).value_or(value);
}

QString sixDigits(qint64 number)
{
    return (u("000000") + QString::number(number)).right(6);
}

QString twoDigits(int i)
{
    return QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
}

/// The one settings row of the pay database; the transfer cannot run without it.
using Settings = pay::PaySettings;

Settings readSettings(QSqlDatabase db)
{
    Settings s = pay::readPaySettings(db);
    if (s.rowId == 0)
        throw UserError(u("Les paramètres de la paie sont introuvables."));
    return s;
}

/// The installation's switch files, tested for presence in the Lumbra data path.
struct Switches {
    bool contractsOffPayables = false;  // "Lumbra.ini"
    bool accruedVacation = false;       // "Lumbra_vac.ini"
    bool currentVacation = false;       // "Lumbra_vac_cour.ini"
};

Switches readSwitches(const QString &dataFolder)
{
    const auto present = [&](const char *name) {
        return !dataFolder.isEmpty() && !avantage::findFileNoCase(dataFolder, u(name)).isEmpty();
    };
    return {present("Lumbra.ini"), present("Lumbra_vac.ini"), present("Lumbra_vac_cour.ini")};
}

/// An AVANTAGE employee, as the transfer copies him.
struct Employee {
    QString epnum, name, firstName, address, town, postalCode, phone, folio;
    QString sho, typetr, pro, gls, glb, glv, glc, flagRev;
    double peri = 0, vacationPercent = 0, csst = 0;
    bool deposit() const { return !folio.isEmpty(); }
};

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

/// What the company's files say about the twenty other deductions and revenues,
/// the taxes and the employer's share of standing deductions.
struct Company {
    QString defaultPayable;  // SDEFCAP
    QString federalTaxAccount, provincialTaxAccount;
    double federalRate = 0;
    QString deductionAccount[kSlots];
    bool lowersTaxBase[kSlots] = {};
    QString revenueAccount[kSlots];
    struct EmployerShare {
        double fixed = 0, percent = 0, units = 0;
    };
    std::map<std::pair<QString, QString>, EmployerShare> employerShares;  // (EPNUM, ECODDED)
};

Company readCompany(AvaTable &solde, const QString &folder)
{
    Company c;
    if (!solde.first())
        throw UserError(u("Le fichier SOLDE d'AVANTAGE n'a aucun enregistrement."));
    c.defaultPayable = solde.text(u("SDEFCAP"));
    c.federalTaxAccount = solde.text(u("STPSP"));
    c.provincialTaxAccount = solde.text(u("STVQP1"));
    c.federalRate = solde.number(u("SPTXF1"));
    {
        // Positions as they stand: a shorter file gives no definitions.
        auto ded = AvaTable::open(folder, u("DEDADD"), true);
        ded->setOrder(QString());
        for (int i = 0; i < kSlots; ++i) {
            const quint32 recno = quint32(avantage::kFirstOtherDeductionRecord + i);
            if (recno > ded->recordCount())
                break;
            ded->goTo(recno);
            c.deductionAccount[i] = ded->text(u("DPOST"));
            const QString flags = ded->text(u("REPDED"));
            c.lowersTaxBase[i] = flags.size() > kTaxBaseFlagPosition
                                 && flags.at(kTaxBaseFlagPosition) == QLatin1Char('O');
        }
        auto rev = AvaTable::open(folder, u("REVADD"), true);
        rev->setOrder(QString());
        for (int i = 0; i < kSlots; ++i) {
            const quint32 recno = quint32(avantage::kFirstOtherRevenueRecord + i);
            if (recno > rev->recordCount())
                break;
            rev->goTo(recno);
            c.revenueAccount[i] = rev->text(u("RPOST"));
        }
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

/// The AVANTAGE tables of the transfer, open for the whole run.
struct Tables {
    std::unique_ptr<AvaTable> employ, solde, fourni, pybbil, pybacm, banque, trans, saisie,
        saided, sairev;

    explicit Tables(const QString &folder)
    {
        const auto open = [&](const char *name) { return AvaTable::open(folder, u(name)); };
        employ = AvaTable::open(folder, u("EMPLOY"), true);
        employ->setOrder(u("EPNUM"));
        solde = open("SOLDE");
        solde->setOrder(QString());
        fourni = open("FOURNI");
        fourni->setOrder(u("FNUM"));
        pybbil = open("PYBBIL");
        pybbil->setOrder(u("PFOUR"));
        pybacm = open("PYBACM");
        pybacm->setOrder(u("PANOPA"));
        banque = open("BANQUE");
        banque->setOrder(u("BNUM"));
        trans = open("TRANS");
        trans->setOrder(u("TRANS"));
        saisie = open("SAISIE");
        saisie->setOrder(u("SFIN"));
        saided = open("SAIDED");
        saided->setOrder(u("SAIDED"));
        sairev = open("SAIREV");
        sairev->setOrder(u("SAIREV"));
    }
    /// Forces every written table to disk.
    void sync()
    {
        for (auto *t : {&solde, &fourni, &pybbil, &pybacm, &banque, &trans, &saisie, &saided,
                        &sairev})
            (*t)->sync();
    }
};

// ---------------------------------------------------------------------------------
// The plan: every record the transfer would write, computed and checked before the
// first write. Execution then writes what the files do not hold yet.

struct DistributionLine {
    QString contract, account;
    double amount = 0;
};

struct PayablePlan {
    QString epnum, fnum;
    bool needed = false;    // machine or contract pay to put on a payable
    bool machine = false;   // the machine total is not zero
    bool deposit = false;   // paid by deposit (EFOLIO filled)
    Fields supplier;        // identity of the supplier
    double supplierAmount = 0;  // added to FACM, FACA and FACD
    Fields payable;         // all but PCOMPTE
    double total = 0;
    QString account;        // PGL1
    Fields payment;         // all but PANOPAI, PACHEQ, PASEQ
    Fields bank;            // all but BNUM, BCHQ
    std::vector<DistributionLine> distribution;  // TNOGL of the contract lines: PGL1
    int contractLines = 0;  // the first lines of distribution, on PGL1
};

struct RowPlan {
    qint64 rowId = 0;
    QString epnum;
    bool marked = false;
    QVariantList entryKey;         // SEMP, SFIN, SDATE, SCONT
    std::vector<Fields> entries;   // in writing order; the first carries the lines
    std::vector<Fields> deductions;  // SAIDED, all but SADDID
    std::vector<Fields> revenues;    // SAIREV, all but SADDID
};

struct Plan {
    std::vector<PayablePlan> payables;  // one per employee, in EPNUM order
    std::vector<RowPlan> rows;
    int chequesNeeded = 0;
};

double amount(const QVariantMap &row, const QString &column)
{
    return row.value(column).toDouble();
}
double amount(const QVariantMap &row, const char *column)
{
    return amount(row, u(column));
}
QString autd(int i)
{
    return u("AUTD%1").arg(i);
}
QString autrd(int i)
{
    return u("AUTRD%1").arg(i);
}

class Planner {
public:
    Planner(QSqlDatabase db, Tables &tables, const Settings &settings, const Company &company,
            const Switches &switches, const QString &chequeDate)
        : db_(db), t_(tables), settings_(settings), company_(company), switches_(switches),
          chequeDate_(chequeDate)
    {
        QSqlQuery q = pay::runSql(db, u("SELECT CODE_ACT, NO_CSST FROM ACTIVITE ORDER BY rowid"));
        while (q.next())
            activityCsst_.try_emplace(q.value(0).toString(), q.value(1).toDouble());
    }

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
        if (machineTotal == 0 && contractTotal == 0)
            return p;

        p.needed = true;
        const Employee &e = employee(epnum);
        p.machine = machineTotal != 0;
        p.deposit = e.deposit();
        const QString supplierName = e.name.trimmed() + u(", ") + e.firstName;
        p.supplierAmount = machineTotal + contractTotal;
        p.supplier = {{u("FNOM"), supplierName}, {u("FADR"), e.address}, {u("FVIL"), e.town},
                      {u("FCOD"), e.postalCode},  {u("FTEL"), e.phone},  {u("FESCTAX"), false},
                      {u("FFRA"), true},          {u("FCONDJR"), false}};
        bool federalTax = false, provincialTax = false;
        if (t_.fourni->findKey({p.fnum})) {
            federalTax = !t_.fourni->text(u("FNUMTPS")).isEmpty();
            provincialTax = !t_.fourni->text(u("FNUMTVQ")).isEmpty();
        }

        if (p.machine) {
            p.account = settings_.machineAccount.isEmpty() ? e.gls : settings_.machineAccount;
        } else {
            p.account = settings_.contractAccount.isEmpty() ? e.gls : settings_.contractAccount;
        }
        // Amount lines as the file keeps them (cents), the total their sum.
        std::vector<std::pair<QString, double>> lines = {
            {p.account, centsAsStored(machineTotal + contractTotal)}};
        double taxableDeductions = 0;
        if (wageTotal == 0) {
            // An employee with wages has his deductions taken in the payroll entries.
            for (int i = 0; i < kSlots; ++i) {
                if (deductionTotal[i] != 0)
                    lines.push_back({company_.deductionAccount[i], centsAsStored(-deductionTotal[i])});
                if (company_.lowersTaxBase[i])
                    taxableDeductions += deductionTotal[i];
            }
        }
        const double base = machineTotal + contractTotal - taxableDeductions;
        if (federalTax)
            lines.push_back({company_.federalTaxAccount, centsAsStored(company_.federalRate * base)});
        if (provincialTax) {
            lines.push_back({company_.provincialTaxAccount,
                             centsAsStored((company_.federalRate + 1) * base * kProvincialTaxRate)});
        }
        if (lines.size() > size_t(kPayableLines)) {
            throw UserError(u("La facture de l'employé %1 demande %2 lignes de montant (ses "
                              "retenues et les taxes) ; une facture d'AVANTAGE n'en a que %3.")
                                .arg(epnum)
                                .arg(lines.size())
                                .arg(kPayableLines));
        }
        const QString description = p.machine ? u("LOCATIOM MACH. EMPL.:") + epnum
                                              : u("TRAVAUX A CONTRAT EMPL.:") + epnum;
        p.payable = {{u("PDATE"), settings_.periodEnd},   {u("PFOUR"), p.fnum},
                     {u("PFNOM"), supplierName},        {u("PNOGL"), company_.defaultPayable},
                     {u("PCALCF"), false},              {u("PCALCP"), false},
                     {u("PFCTFOUR"), QString()},        {u("PDESC"), description}};
        for (size_t n = 0; n < lines.size(); ++n) {
            p.payable.push_back({u("PGL%1").arg(n + 1), lines[n].first});
            p.payable.push_back({u("PMONT%1").arg(n + 1), lines[n].second});
            p.total += lines[n].second;
        }
        p.total = centsAsStored(p.total);
        p.payable.push_back({u("PTOTAL"), p.total});
        p.payable.push_back({u("PSOLDE"), 0.0});  // born paid

        p.payment = {{u("PADATE"), chequeDate_}, {u("PAMONT"), p.total},
                     {u("PABNQ"), settings_.bankAccount}};
        p.bank = {{u("BGLB"), settings_.bankAccount},
                  {u("BDAT"), chequeDate_},
                  {u("BNOM"), (p.machine ? u(kMachinePaymentName) : u(kContractPaymentName)) + epnum},
                  {u("BTYP"), p.deposit ? u(kDepositPayment) : u(kChequePayment)},
                  {u("BFRN"), p.fnum},
                  {u("BCLI"), QString()},
                  {u("BCBA"), false},
                  {u("BCDAT"), QString()},
                  {u("BGL1"), company_.defaultPayable},
                  {u("BMONT1"), p.total},
                  {u("BMNT"), p.total},
                  {u("BPROV"), QString()}};
        for (qsizetype j = 0; j < contracts.size(); ++j)
            p.distribution.push_back({contracts[j], p.account, perContract[size_t(j)]});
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

    Fields entryBase(const QVariantMap &row, const Employee &e, double csst, double amountValue)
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
        return switches_.accruedVacation && settings_.posVac >= 1
               && settings_.posVac <= e.flagRev.size()
               && e.flagRev.at(settings_.posVac - 1) == QLatin1Char('N');
    }

    RowPlan payroll(const QVariantMap &row, bool &firstEntry)
    {
        RowPlan r;
        r.rowId = row.value(u("ROW_ID")).toLongLong();
        r.epnum = row.value(u("EPNUM")).toString();
        r.marked = row.value(u("TRANS_PAIE")).toBool();
        const QString contract = row.value(u("CONTRAT")).toString();
        // The key the entries are written with: a re-run finds them whatever the period.
        const QString dateFin = row.value(u("DATE_FIN")).toString();
        r.entryKey = {r.epnum, dateFin, dateFin, contract};

        // The row's wages by activity code, in order of first appearance.
        QStringList codes;
        std::vector<double> sums;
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
        if (r.marked || (codes.isEmpty() && advance == 0)) {
            // Already carried, or nothing goes to the payroll; the first activity entry
            // of the employee still takes the hours as it did.
            if (!codes.isEmpty())
                firstEntry = false;
            return r;
        }

        const Employee &e = employee(r.epnum);
        const double hours = amount(row, "NB_HRE_CHO");
        const double vacacc = amount(row, "VACACC");
        const double vacpay = amount(row, "VACPAY");
        for (qsizetype k = 0; k < codes.size(); ++k) {
            const auto csst = activityCsst_.find(codes[k]);
            // An activity unknown to the pay takes the employee's rate.
            Fields entry = entryBase(row, e,
                                     csst != activityCsst_.end() && csst->second > 0 ? csst->second
                                                                                     : e.csst,
                                     sums[size_t(k)]);
            if (k == 0) {
                if (switches_.currentVacation) {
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
        if (advance != 0) {
            Fields entry = entryBase(row, e, e.csst, advance);
            if (codes.isEmpty()) {
                // The advance carries the hours and the lines when no activity does.
                entry.push_back({u("SREG"), hours});
                entry.push_back({u("SHRECHOM"), hours});
                if (accruedVacationOn(e))
                    entry.push_back({u("SVACAN"), vacacc});
            }
            r.entries.push_back(std::move(entry));
        }
        carriedLines(row, e, !codes.isEmpty(), r);
        return r;
    }

    /// The deduction and revenue lines of the row's carrying entry.
    void carriedLines(const QVariantMap &row, const Employee &e, bool activityCarries, RowPlan &r)
    {
        for (int i = 1; i <= kSlots; ++i) {
            const QString code = twoDigits(i);
            const double deduction = amount(row, autd(i));
            if (deduction != 0) {
                Fields line = {{u("SCODDED"), code},
                               {u("SDPOST"), company_.deductionAccount[i - 1]},
                               {u("SDEDE"), deduction}};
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
                QString post = vacation ? e.gls : account;
                if (account.isEmpty())
                    post = e.gls;
                // Current vacation is paid through SCOURU on the activity's entry.
                const double value =
                    vacation && activityCarries && switches_.currentVacation ? 0.0 : revenue;
                r.revenues.push_back({{u("SCODREV"), code}, {u("SREV"), value}, {u("SRPOST"), post}});
            }
        }
    }

    QSqlDatabase db_;
    Tables &t_;
    const Settings &settings_;
    const Company &company_;
    const Switches &switches_;
    QString chequeDate_;
    std::map<QString, double> activityCsst_;
    std::map<QString, Employee> employees_;
};

// ---------------------------------------------------------------------------------
// Checks of the plan against the files' own fields.

/// Names and descriptions are cut to their field; any other text (keys, accounts,
/// codes) that does not fit refuses the transfer.
bool cutToField(const QString &field)
{
    static const QSet<QString> cut = {u("FNOM"), u("FADR"), u("FVIL"), u("FCOD"), u("FTEL"),
                                      u("PFNOM"), u("PDESC"), u("BNOM")};
    return cut.contains(field.toUpper());
}

const dbf::FieldInfo &fieldOf(AvaTable &t, const QString &field)
{
    const int index = t.dbf().fieldIndex(field.toStdString());
    if (index < 0) {
        throw UserError(u("Le champ %1 manque dans « %2 ».").arg(field, t.fileName()));
    }
    return t.dbf().layout().fields[size_t(index)];
}

void checkFields(AvaTable &t, Fields &fields, const QString &epnum)
{
    for (auto &[field, value] : fields) {
        const dbf::FieldInfo &f = fieldOf(t, field);
        if (value.typeId() == QMetaType::QString && f.type == 'C') {
            const QString text = value.toString();
            if (text.size() <= f.length)
                continue;
            if (cutToField(field)) {
                value = text.left(f.length);
                continue;
            }
            throw UserError(u("La valeur « %1 » (employé %2) est trop longue pour le champ %3 "
                              "de « %4 », qui a %5 caractères.")
                                .arg(text, epnum, field, t.fileName())
                                .arg(f.length));
        }
        if (value.typeId() == QMetaType::Double && (f.type == 'N' || f.type == 'F')) {
            std::string out;
            if (!dbf::formatNumericText(value.toDouble(), f.length, f.decimals, out)) {
                throw UserError(u("Le montant %1 (employé %2) ne tient pas dans le champ %3 "
                                  "de « %4 ».")
                                    .arg(QString::number(value.toDouble(), 'f', 2), epnum, field,
                                         t.fileName()));
            }
        }
    }
}

void checkText(AvaTable &t, const QString &field, const QString &value, const QString &epnum)
{
    Fields one = {{field, value}};
    checkFields(t, one, epnum);
}

/// Checks every record of the plan (cutting names), the numbers it will take, and
/// that an earlier run of the period paid with the same cheque date.
int checkPlan(Plan &plan, Tables &t, const Settings &settings, qint64 firstCheque,
              const QString &chequeDate)
{
    int chequesToGive = 0;
    qint64 lastChequeGiven = -1;
    const qint64 lastCheque = firstCheque + plan.chequesNeeded;
    for (PayablePlan &p : plan.payables) {
        if (!p.needed)
            continue;
        checkText(*t.fourni, u("FNUM"), p.fnum, p.epnum);
        checkFields(*t.fourni, p.supplier, p.epnum);
        checkFields(*t.pybbil, p.payable, p.epnum);
        checkFields(*t.pybacm, p.payment, p.epnum);
        checkFields(*t.banque, p.bank, p.epnum);
        if (!p.deposit) {
            checkText(*t.pybacm, u("PACHEQ"), QString::number(lastCheque), p.epnum);
            checkText(*t.banque, u("BCHQ"), QString::number(lastCheque), p.epnum);
        }
        for (const DistributionLine &l : p.distribution) {
            Fields line = {{u("TCONUM"), l.contract}, {u("TNOGL"), l.account},
                           {u("TDATE"), settings.periodEnd}, {u("TMNT"), l.amount}};
            checkFields(*t.trans, line, p.epnum);
        }
        // A period already paid with other cheques: its bank records keep their date.
        if (t.pybbil->findKey({p.fnum, settings.periodEnd})
            && t.pybacm->findKey({t.pybbil->text(u("PCOMPTE")) + u("-01")})) {
            const QString paid = t.pybacm->text(u("PADATE"));
            if (paid != chequeDate) {
                throw UserError(u("La paie de cette période a déjà été transférée avec des chèques "
                                  "datés du %1 ; entrez cette date d'émission des chèques.")
                                    .arg(paid));
            }
            lastChequeGiven = std::max(lastChequeGiven, t.pybacm->text(u("PACHEQ")).toLongLong());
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
    for (RowPlan &r : plan.rows) {
        for (Fields &entry : r.entries)
            checkFields(*t.saisie, entry, r.epnum);
        for (Fields &line : r.deductions)
            checkFields(*t.saided, line, r.epnum);
        for (Fields &line : r.revenues)
            checkFields(*t.sairev, line, r.epnum);
    }
    return chequesToGive;
}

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

// ---------------------------------------------------------------------------------
// Execution.

/// Numbers taken from SOLDE for one employee.
struct Reserved {
    QString payable;   // PCOMPTE
    QString bank;      // BNUM, PASEQ
    qint64 cheque = -1;
};

class Executor {
public:
    Executor(Tables &tables, data::RecordWriter &writer, const PayTransferHooks &hooks,
             PayTransferCounts &counts)
        : t_(tables), writer_(writer), hooks_(hooks), counts_(counts)
    {
        std::mt19937_64::result_type seed = hooks.seed
            ? *hooks.seed
            : std::mt19937_64::result_type(QDateTime::currentMSecsSinceEpoch())
                  ^ std::random_device{}();
        random_.seed(seed);
    }

    void stage(std::string_view name)
    {
        if (hooks_.stage)
            hooks_.stage(name);
    }

    /// The cheque counter starts at the number typed (when cheques are to be given).
    void startCheques(qint64 first)
    {
        AvaTable &s = *t_.solde;
        s.first();
        s.edit();
        if (s.integer(u("SNOCHQB1")) == first) {
            s.cancel();
            return;
        }
        s.setValue(u("SNOCHQB1"), first);
        s.post();
    }

    void payables(const Plan &plan, const Settings &settings)
    {
        const int total = int(plan.payables.size());
        int done = 0;
        for (const PayablePlan &p : plan.payables) {
            if (p.needed)
                payable(p, settings);
            if (hooks_.progress)
                hooks_.progress(++done, total);
        }
    }

    void payroll(const Plan &plan)
    {
        for (const RowPlan &r : plan.rows) {
            if (r.marked)
                continue;
            entries(r);
            data::Record row = writer_.load(u("SDERP"), r.rowId);
            writer_.edit(row);
            row.setValue(u("TRANS_PAIE"), true);
            writer_.post(row);
            ++counts_.rowsTransferred;
            stage("row-marked");
        }
    }

private:
    /// Re-reads the counters, takes the numbers asked and posts the counters advanced,
    /// before any record uses them.
    Reserved reserve(bool payable, bool cheque)
    {
        AvaTable &s = *t_.solde;
        s.first();
        s.edit();
        Reserved r;
        if (payable) {
            const qint64 n = s.integer(u("SNEXTP"));
            r.payable = sixDigits(n);
            s.setValue(u("SNEXTP"), n + 1);
        }
        const qint64 b = s.integer(u("SNEXTB"));
        r.bank = sixDigits(b);
        s.setValue(u("SNEXTB"), b + 1);
        if (cheque) {
            r.cheque = s.integer(u("SNOCHQB1"));
            s.setValue(u("SNOCHQB1"), r.cheque + 1);
        }
        s.post();
        stage("reserved");
        return r;
    }

    void payable(const PayablePlan &p, const Settings &settings)
    {
        std::optional<Reserved> reserved;
        QString number;
        double total = 0;
        QString account;
        if (t_.pybbil->findKey({p.fnum, settings.periodEnd})) {
            number = t_.pybbil->text(u("PCOMPTE"));
            total = t_.pybbil->number(u("PTOTAL"));
            account = t_.pybbil->text(u("PGL1"));
        } else {
            reserved = reserve(true, !p.deposit);
            AvaTable &f = *t_.fourni;
            if (f.findKey({p.fnum})) {
                f.edit();
            } else {
                f.append();
                f.setValue(u("FNUM"), p.fnum);
            }
            put(f, p.supplier);
            f.post();
            stage("supplier");
            const qint64 note = SupplierTotalsJournal::note(writer_.database(), f, p.fnum,
                                                            reserved->payable, p.supplierAmount);
            stage("totals-noted");

            AvaTable &b = *t_.pybbil;
            b.append();
            b.setValue(u("PCOMPTE"), reserved->payable);
            put(b, p.payable);
            b.post();
            ++counts_.payables;
            stage("payable");

            if (!f.findKey({p.fnum}))
                throw UserError(u("Le fournisseur %1 a disparu de « %2 ».").arg(p.fnum, f.fileName()));
            if (!SupplierTotalsJournal::apply(writer_.database(), f, note)) {
                counts_.warnings << u("Les totaux du fournisseur %1 (FACM, FACA, FACD) ont été "
                                      "modifiés par un autre programme pendant le transfert : "
                                      "la facture %2 de %3 $ n'y a pas été ajoutée.")
                                        .arg(p.fnum, reserved->payable,
                                             QString::number(p.supplierAmount, 'f', 2));
            }
            stage("supplier-totals");
            number = reserved->payable;
            total = p.total;
            account = p.account;
        }

        QString sequence, cheque;
        AvaTable &pay = *t_.pybacm;
        if (pay.findKey({number + u("-01")})) {
            sequence = pay.text(u("PASEQ"));
            cheque = pay.text(u("PACHEQ"));
        } else {
            if (!reserved)
                reserved = reserve(false, !p.deposit);
            sequence = reserved->bank;
            cheque = p.deposit ? u("0") : QString::number(reserved->cheque);
            pay.append();
            pay.setValue(u("PANOPAI"), number + u("-01"));
            put(pay, p.payment);
            pay.setValue(u("PAMONT"), total);
            pay.setValue(u("PACHEQ"), cheque);
            pay.setValue(u("PASEQ"), sequence);
            pay.post();
            ++counts_.payments;
            stage("payment");
        }

        AvaTable &bank = *t_.banque;
        if (!bank.findKey({sequence})) {
            bank.append();
            bank.setValue(u("BNUM"), sequence);
            put(bank, p.bank);
            bank.setValue(u("BCHQ"), p.deposit ? QString() : cheque);
            bank.setValue(u("BMONT1"), total);
            bank.setValue(u("BMNT"), total);
            bank.post();
            ++counts_.bankRecords;
            stage("bank-record");
        }

        distribution(p, u("P") + number, account, settings.periodEnd);
    }

    /// Writes the distribution lines the file does not hold yet under seq.
    void distribution(const PayablePlan &p, const QString &seq, const QString &account,
                      const QString &dateFin)
    {
        AvaTable &t = *t_.trans;
        // What is there, as (contract, account, cents).
        std::multiset<std::tuple<QString, QString, qint64>> present;
        const auto cents = [](double v) { return qint64(std::llround(centsAsStored(v) * 100)); };
        if (t.findKey({seq})) {
            for (; !t.eof() && t.text(u("TNOSEQ")) == seq; t.next())
                present.insert({t.text(u("TCONUM")), t.text(u("TNOGL")), cents(t.number(u("TMNT")))});
        }
        for (size_t n = 0; n < p.distribution.size(); ++n) {
            const DistributionLine &l = p.distribution[n];
            const QString lineAccount = int(n) < p.contractLines ? account : l.account;
            const auto it = present.find({l.contract, lineAccount, cents(l.amount)});
            if (it != present.end()) {
                present.erase(it);
                continue;
            }
            t.append();
            t.setValue(u("TCONUM"), l.contract);
            t.setValue(u("TNOGL"), lineAccount);
            t.setValue(u("TDATE"), dateFin);
            t.setValue(u("TNOSEQ"), seq);
            t.setValue(u("TMNT"), l.amount);
            t.post();
            ++counts_.distributionLines;
            stage("distribution-line");
        }
    }

    QString entryCode()
    {
        static const QString alphabet = u("0ABCDEFGHIJKLMNOPQRSTUVWXYZ123456789");
        std::uniform_int_distribution<int> pick(0, int(alphabet.size()) - 1);
        QString code;
        for (int i = 0; i < 10; ++i)
            code += alphabet[pick(random_)];
        return code;
    }

    /// The row's entries not yet in SAISIE, in their order (a run that stopped wrote a
    /// first part of them), and the lines of the first one that are missing.
    void entries(const RowPlan &r)
    {
        if (r.entries.empty())
            return;
        AvaTable &s = *t_.saisie;
        std::vector<std::pair<quint32, QString>> existing;  // (record, SADDID)
        if (s.findKey(r.entryKey)) {
            const QString semp = s.text(u("SEMP")), sfin = s.text(u("SFIN")),
                          sdate = s.text(u("SDATE")), scont = s.text(u("SCONT"));
            for (; !s.eof() && s.text(u("SEMP")) == semp && s.text(u("SFIN")) == sfin
                   && s.text(u("SDATE")) == sdate && s.text(u("SCONT")) == scont;
                 s.next())
                existing.push_back({s.recno(), s.text(u("SADDID"))});
        }
        std::sort(existing.begin(), existing.end());
        for (size_t k = 0; k < r.entries.size(); ++k) {
            QString code;
            if (k < existing.size()) {
                code = existing[k].second;
            } else {
                code = entryCode();
                s.append();
                s.setValue(u("SADDID"), code);
                put(s, r.entries[k]);
                s.post();
                ++counts_.payrollEntries;
                stage("entry");
            }
            if (k == 0)
                lines(code, r);
        }
    }

    void lines(const QString &code, const RowPlan &r)
    {
        const auto write = [&](AvaTable &t, const Fields &line, const QString &codeField,
                               int &count, std::string_view name) {
            const QString slot = line.front().second.toString();
            Q_ASSERT(line.front().first == codeField);
            if (t.findKey({code, slot}))
                return;
            t.append();
            t.setValue(u("SADDID"), code);
            put(t, line);
            t.post();
            ++count;
            stage(name);
        };
        for (const Fields &line : r.deductions)
            write(*t_.saided, line, u("SCODDED"), counts_.deductionLines, "deduction-line");
        for (const Fields &line : r.revenues)
            write(*t_.sairev, line, u("SCODREV"), counts_.revenueLines, "revenue-line");
    }

    Tables &t_;
    data::RecordWriter &writer_;
    const PayTransferHooks &hooks_;
    PayTransferCounts &counts_;
    std::mt19937_64 random_;
};

}  // namespace

QString emptyChequeDateMessage()
{
    return u("Vous devez entrer une date d'émission des chèques");
}

PayTransferCounts transferPay(data::RecordWriter &writer, const PayTransferInput &input,
                              const PayTransferHooks &hooks)
{
    if (input.chequeDate.isNull() || !input.chequeDate.isValid())
        throw UserError(emptyChequeDateMessage());
    const QString chequeDate = QLocale::c().toString(input.chequeDate, u("yyyy/MM/dd"));
    const qint64 firstCheque = chequeNumberOf(input.firstCheque);
    QSqlDatabase db = writer.database();
    const Settings settings = readSettings(db);
    const Switches switches = readSwitches(input.dataFolder);

    Tables tables(input.avantageFolder);
    // A stopped transfer's supplier totals first, so that the re-run's payables find
    // them whole.
    const QStringList unfinished = SupplierTotalsJournal::replay(db, *tables.fourni, *tables.pybbil);
    const Company company = readCompany(*tables.solde, input.avantageFolder);
    const std::vector<QVariantMap> rows =
        pay::selectRows(db, u("SELECT rowid AS ROW_ID, * FROM SDERP ORDER BY EPNUM, ID"));
    Planner planner(db, tables, settings, company, switches, chequeDate);
    Plan plan = planner.plan(rows);
    const int chequesToGive = checkPlan(plan, tables, settings, firstCheque, chequeDate);

    PayTransferCounts counts;
    counts.warnings = unfinished;
    Executor run(tables, writer, hooks, counts);
    run.stage("checked");
    if (chequesToGive > 0)
        run.startCheques(firstCheque);
    run.payables(plan, settings);
    tables.sync();
    run.payroll(plan);
    tables.sync();

    if (settings.chequeDate != chequeDate) {
        data::Record constant = writer.load(u("CONSTANT"), settings.rowId);
        writer.edit(constant);
        constant.setValue(u("Date_e_chq"), chequeDate);
        writer.post(constant);
        run.stage("cheque-date");
    }

    tables.solde->first();
    counts.nextPayable = tables.solde->integer(u("SNEXTP"));
    counts.nextBankRecord = tables.solde->integer(u("SNEXTB"));
    counts.nextCheque = tables.solde->integer(u("SNOCHQB1"));
    return counts;
}

}  // namespace lumbra::accounting
