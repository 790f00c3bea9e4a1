/*
 * Fills the TEMP_DEP work table with either a list of deposits or cheques or one pay statement row
 * per employee, then builds the reports and per-employee PDFs that read it back. The employees
 * come from Emp_pay, filtered by an EmployeeSelection. A list draws on AVANTAGE's EMPLOY, WAGE and
 * BANQUE tables. A statement combines the SDERP and CUMULE sums, the period's WAGE record, the
 * year's CUMyy rows and FOURNI's tax numbers in statementRow. replaceTempDep rewrites the whole
 * table in one transaction, so a fill must run before payListReport, statementReport or
 * writeStatementPdfs, which only read TEMP_DEP.
 */
#include "pay/statements/pay_statements.h"
#include "app/text.h"

#include "accounting/pay_bank_records.h"
#include "app/errors.h"
#include "app/installation_switches.h"
#include "data/avantage/ava_table.h"
#include "data/avantage/avantage_schema.h"
#include "data/avantage/other_slots.h"
#include "data/dbf/field_format.h"
#include "data/data_module.h"
#include "data/database_error.h"
#include "data/transaction.h"
#include "pay/pay_settings.h"
#include "pay/pay_sql.h"
#include "reports/sql_pipeline.h"
#include "reports/template_store.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>

#include <array>
#include <optional>

// Resources of a static library are registered by hand, outside any namespace.
static void initPayStatementResources()
{
    Q_INIT_RESOURCE(pay_statements);
}

namespace lumbra::pay {

using namespace lumbra::reports;

namespace {

using avantage::AvaTable;
// Other revenue and deduction columns are numbered 1 to kSlots, while arrays indexed by slot use 0
// to kSlots − 1.
constexpr int kSlots = avantage::kOtherCount;

void registerTemplates()
{
    // A function-local static is initialised only on the first call, so the resources and both
    // templates are registered once however many reports are built.
    static const bool done = [] {
        initPayStatementResources();
        registerBuiltInTemplate(u("rap_depot"), u(":/pay_statements/rap_depot.rtm"));
        registerBuiltInTemplate(u("releve_p"), u(":/pay_statements/releve_p.rtm"));
        return true;
    }();
    (void)done;
}

// --- Reading -----------------------------------------------------------------------

/// Sums or values by column name, case ignored; an absent name reads 0.
class Amounts {
public:
    // Keys are upper-cased, so "Tps" and "TPS" reach the same entry, and add accumulates, so
    // several rows of one employee sum into one value.
    void add(const QString &name, double value) { values_[name.toUpper()] += value; }
    // A name never added reads 0, so a missing column, or an employee with no rows, counts as zero
    // in every formula.
    double operator()(const QString &name) const { return values_.value(name.toUpper(), 0.0); }
    double operator()(const char *name) const { return (*this)(u(name)); }

private:
    QHash<QString, double> values_;
};

/// An amount as AVANTAGE's two-decimal entry lines keep it: the statement shows what
/// was booked, so its net is the net paid, to the cent.
double asBooked(double value)
{
    std::string text;
    // Writes the value as text 20 wide with 2 decimals and parses it back, so a value with more
    // decimals comes back with two; if either step fails, the raw value is kept.
    if (!dbf::formatNumericText(value, 20, 2, text))
        return value;
    return dbf::parseFoxProNumber(text, 2).value_or(value);
}

/// Sums of the columns over the rows of `table` whose EPNUM is the employee's. The
/// columns `bookedPrefixes` start are added as each row was booked (one entry line
/// per pay row, in cents), so that the statement adds up as AVANTAGE does.
Amounts sumsOf(QSqlDatabase db, const QString &table, const QStringList &columns,
               const QString &epnum, const QStringList &bookedPrefixes = {})
{
    // Runs parallel to columns: entry i holds the column's name when it is booked and is empty
    // otherwise, so the row loop tests by index.
    QStringList booked;
    QString sql = u("SELECT ");
    for (int i = 0; i < columns.size(); ++i) {
        sql += (i ? u(", ") : QString()) + columns[i];
        // Matching is by prefix, so "AUTRD" selects AUTRD1, AUTRD2 and so on; "AUTD" does not
        // select AUTRD columns because the fourth letters differ.
        const bool isBooked = std::any_of(bookedPrefixes.begin(), bookedPrefixes.end(),
                                          [&](const QString &p) { return columns[i].startsWith(p); });
        booked << (isBooked ? columns[i] : QString());
    }
    // The table name is pasted into the text, while the employee number is bound as a parameter.
    sql += u(" FROM %1 WHERE EPNUM = ?").arg(table);
    QSqlQuery q = pay::runSql(db, sql, {epnum});
    Amounts out;
    while (q.next()) {
        for (int i = 0; i < columns.size(); ++i) {
            // Each row's value is rounded before it is added, so a booked column sums rounded
            // values rather than rounding the sum.
            const double v = q.value(i).toDouble();
            out.add(columns[i], booked[i].isEmpty() ? v : asBooked(v));
        }
    }
    return out;
}

// slotColumns("AUTRD") gives AUTRD1 up to AUTRD followed by kSlots.
QStringList slotColumns(const char *prefix)
{
    QStringList out;
    for (int i = 1; i <= kSlots; ++i)
        out << u(prefix) + QString::number(i);
    return out;
}

/// The columns of SDERP a statement adds up.
QStringList payRowColumns()
{
    return slotColumns("AUTRD") + slotColumns("AUTD")
           + QStringList{u("VACACC"), u("VACPAY"), u("GBRUTHOM"), u("GBRUTMAC"), u("GBRUTCON"),
                         u("AVANCE_H"), u("AVANCE_M"), u("AVANCE_C"), u("TPS"), u("TVQ"),
                         u("VACPAY_P")};
}

QStringList cumulativeColumns()
{
    return {u("REV_BRUT_H"), u("REV_BRUT_M"), u("REV_BRUT_C"), u("AVANCE_H"), u("AVANCE_M"),
            u("AVANCE_C"), u("AV_PREC_M"), u("AV_PREC_C"), u("VAC_ACC_C"), u("VAC_PAYE_C"),
            u("TPS"), u("TVQ")};
}

/// The settings row of the period.
struct Period {
    QString start, end, chequeDate;
    int posVac = 0;  ///< 1 to 20; 0 when CONSTANT names no valid slot
};

Period readPeriod(QSqlDatabase db)
{
    const pay::PaySettings settings = pay::readPaySettings(db);
    return {settings.periodStart, settings.periodEnd, settings.chequeDate, settings.posVac};
}

/// The employees of the pay (Emp_pay), in number order, that the selection takes.
QList<QSqlRecord> payEmployees(QSqlDatabase db, const EmployeeSelection &selection)
{
    // Every Emp_pay row is read and filtered in memory; rowid breaks ties, so rows sharing an
    // EPNUM keep their stored order.
    QSqlQuery q = pay::runSql(db, u("SELECT * FROM Emp_pay ORDER BY EPNUM, rowid"));
    QList<QSqlRecord> out;
    while (q.next()) {
        if (selection.contains(q.value(u("EPNUM")).toString()))
            out << q.record();
    }
    return out;
}

/// How the twenty other revenues count on a statement (REVADD records 331 to 350).
struct RevenueFlags {
    std::array<bool, kSlots> counted{};  ///< SAVIMPOS false, and not the vacation revenue
    std::array<bool, kSlots> taxable{};  ///< 9th character of REPREV "O"
};

// The 9th character of REPREV marks a revenue taxable on statements.
constexpr int kTaxableFlagPosition = 8;

RevenueFlags readRevenueFlags(const QString &avantageFolder, int posVac)
{
    // Slot i of the arrays describes revenue i + 1.
    RevenueFlags f;
    const avantage::OtherSlots revenues = avantage::readOtherRevenues(avantageFolder);
    for (int i = 0; i < kSlots; ++i) {
        // A record the file lacks defines nothing: counted, not taxable.
        f.counted[i] = !revenues[i].notSubject;
        f.taxable[i] = revenues[i].flagAt(kTaxableFlagPosition);
        // The vacation revenue is left out of the counted revenues because statements show it on
        // its own line; when posVac is 0, no slot matches.
        if (i + 1 == posVac)
            f.counted[i] = false;
    }
    return f;
}

/// Sum of revenue i over the counted revenues that are (or are not) taxable.
double revenueTotal(const RevenueFlags &flags, bool taxable,
                    const std::function<double(int)> &revenue)
{
    // The callback takes the 1-based slot number while the flags are 0-based. For example, with
    // taxable true, only slots that are both counted and flagged taxable add their revenue.
    double total = 0;
    for (int i = 1; i <= kSlots; ++i) {
        if (flags.counted[i - 1] && flags.taxable[i - 1] == taxable)
            total += revenue(i);
    }
    return total;
}

// --- Writing -----------------------------------------------------------------------

/// One TEMP_DEP row, by column; an absent column stays empty.
using Row = QVariantMap;

/// Empties TEMP_DEP and writes the rows, every value bound, in one batch per set of
/// columns, inside the caller's transaction.
void replaceTempDep(QSqlDatabase db, const QList<Row> &rows)
{
    // The delete runs even when there are no rows, so an empty selection leaves TEMP_DEP empty.
    pay::runSql(db, u("DELETE FROM TEMP_DEP"));
    // The column list is the union of every row's keys, deduplicated without regard to case; the
    // first spelling met is the one used.
    QStringList columns;
    for (const Row &r : rows) {
        for (auto it = r.cbegin(); it != r.cend(); ++it) {
            if (!columns.contains(it.key(), Qt::CaseInsensitive))
                columns << it.key();
        }
    }
    // With no rows, nothing is inserted, and no INSERT with an empty column list is prepared.
    if (rows.isEmpty())
        return;
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks << u("?");
    QSqlQuery q(db);
    if (!q.prepare(u("INSERT INTO TEMP_DEP (%1) VALUES (%2)")
                       .arg(columns.join(u(", ")), marks.join(u(", ")))))
        data::throwDatabaseError(q.lastError());
    // One list of values per column, in the same order as the placeholders; a row lacking the
    // column contributes an empty QVariant.
    for (const QString &c : columns) {
        QVariantList values;
        for (const Row &r : rows)
            values << r.value(c);
        q.addBindValue(values);
    }
    // execBatch inserts one row per entry of the lists; a failure throws a database error.
    if (!q.execBatch())
        data::throwDatabaseError(q.lastError());
}

QString avantageName(const AvaTable &employ)
{
    // The family name is trimmed and the second name is kept as stored.
    return employ.text(u("EPNOM")).trimmed() + u(", ") + employ.text(u("EPNOM2"));
}

// --- Statements --------------------------------------------------------------------

/// W: the employee's WAGE record of the period, when there is one.
std::optional<Amounts> wageOf(AvaTable &wage, const QString &epnum, const QString &periodEnd)
{
    // The WAGE key is the employee and the period end. With no record, the statement's AVANTAGE
    // columns for the period stay empty.
    if (!wage.findKey({epnum, periodEnd}))
        return std::nullopt;
    Amounts w;
    for (const char *f : {"WMNTREG", "WIFED", "WIPRO", "WCHOM", "WRQAP", "WRRQ", "WFSTQ",
                          "WASSCOLE", "WFPENSE", "WFPENSR"})
        w.add(u(f), wage.number(u(f)));
    for (int i = 1; i <= kSlots; ++i)
        w.add(u("WREV%1").arg(i), wage.number(u("WREV%1").arg(i)));
    return w;
}

/// T: the sums of the employee's CUMyy rows, found from (TNOEMP, "1") by nearest
/// search and read forward while TNOEMP is his number.
Amounts yearOf(AvaTable &cum, const QString &epnum)
{
    // Built once. Fields the year's file lacks are skipped by hasField below and so read 0.
    static const QStringList fields = slotColumns("TREV") + slotColumns("TDEDE")
        + QStringList{u("TMNTREG"), u("TVACANP"), u("TIFED"), u("TIPRO"), u("TCHOM"),
                      u("TRQAP"), u("TRPDB"), u("TASSCOLE"), u("TRRQ"), u("TFSTQ"),
                      u("TFPENSE"), u("THRECHOM")};
    Amounts t;
    // Nearest search lands on the first record at or after the key. The loop adds every following
    // row until eof or a row of another employee.
    cum.findNearest({epnum, u("1")});
    for (; !cum.eof() && cum.text(u("TNOEMP")) == epnum; cum.next()) {
        for (const QString &f : fields) {
            if (cum.hasField(f))
                t.add(f, cum.number(f));
        }
    }
    return t;
}

/// Sets the advance column when paid exceeds earned, else the earned-not-paid one.
void advanceOrOwed(Row &r, const char *advance, const char *owed, double earned, double paid)
{
    // Example: earned 100 and paid 120 gives advance 20; paid 80 gives owed 20; paid exactly 100
    // gives owed 0.
    if (paid > earned)
        r[u(advance)] = paid - earned;
    else
        r[u(owed)] = earned - paid;
}

// Settings shared by every row of one fillStatements run.
struct StatementRun {
    QSqlDatabase db;
    Period period;
    RevenueFlags flags;
    bool currentVacation = false;  ///< "Lumbra_vac_cour.ini"
    bool contractsApart = false;   ///< "Lumbra.ini": contract work is not owed here
    bool hasRpdb = false;          ///< TEMP_DEP has the column
    bool hasTrqap = false, hasTrpdb = false;  ///< CUMyy has the field
    QString remark;
};

// s holds the period's SDERP sums, k the CUMULE cumulatives, w the period's WAGE record (if any)
// and t the year's CUMyy sums. The result is one TEMP_DEP row.
Row statementRow(const StatementRun &run, const QSqlRecord &e, const Amounts &s,
                 const Amounts &k, const std::optional<Amounts> &w, const Amounts &t)
{
    // pv is 0 when no vacation slot is set, and each use tests it, so no slot-0 column is ever
    // read.
    const int pv = run.period.posVac;
    const auto S = [&](const QString &c) { return s(c); };
    // Without a WAGE record every W field reads 0, so the totals below still compute.
    const auto W = [&](const auto &f) { return w ? (*w)(f) : 0.0; };
    Row r;
    r[u("EPNUM")] = e.value(u("EPNUM"));
    r[u("EPNOM")] = e.value(u("EPNOM"));
    r[u("ENAS")] = e.value(u("EPNAS"));
    for (const char *c : {"EADR", "EVIL", "ECOD", "NB_HRS_ASS"})
        r[u(c)] = e.value(u(c));
    r[u("REMARQUE")] = e.value(u("MEMO_PAIE"));
    r[u("REM_GEN")] = run.remark;
    r[u("DATE_FIN")] = run.period.end;
    r[u("DATE_DEBUT")] = run.period.start;
    // NB_SEMAINE is a text column of TEMP_DEP.
    r[u("NB_SEMAINE")] = QString::number(e.value(u("NB_SEMAINE")).toDouble());

    // The period, from the pay rows.
    for (int i = 1; i <= kSlots; ++i) {
        r[u("REV_SUP%1").arg(i)] = S(u("AUTRD%1").arg(i));
        r[u("DED_SUP%1").arg(i)] = S(u("AUTD%1").arg(i));
    }
    // Machine pay of the period is gross machine pay plus machine advances; contract pay is built
    // the same way.
    const double machine = s("GBRUTMAC") + s("AVANCE_M");
    const double contract = s("GBRUTCON") + s("AVANCE_C");
    r[u("Machine")] = machine;
    r[u("Contrat")] = contract;
    r[u("Tps")] = s("TPS");
    r[u("Tvq")] = s("TVQ");
    r[u("VAC_ACC")] = s("VACACC");
    r[u("VAC_PAYE")] = s("VACPAY");
    const double vacationRevenue = pv ? S(u("AUTRD%1").arg(pv)) : 0.0;
    // Example: VACPAY_P 50 + VACACC 30 − vacation revenue 20 + VAC_ACC_C 100 − VAC_PAYE_C 40 gives
    // 120.
    r[u("Cvac_acc_c")] = s("VACPAY_P") + s("VACACC") - vacationRevenue + k("VAC_ACC_C")
                         - k("VAC_PAYE_C");
    r[u("Cvac_an_pr")] = e.value(u("VAC_ACC_PR")).toDouble() - s("VACPAY_P");

    // The contracts' cumulatives added to the period.
    const double cTps = s("TPS") + k("TPS"), cTvq = s("TVQ") + k("TVQ");
    r[u("C_tps")] = cTps;
    r[u("C_tvq")] = cTvq;
    // Example: REV_BRUT_M 500 + AVANCE_M 200 − AV_PREC_M 150 gives 550 kept for machine.
    const double keptM = k("REV_BRUT_M") + k("AVANCE_M") - k("AV_PREC_M");
    const double keptC = k("REV_BRUT_C") + k("AVANCE_C") - k("AV_PREC_C");
    const double cMachine = s("AVANCE_M") + s("GBRUTMAC") + keptM;
    const double cContract = s("AVANCE_C") + s("GBRUTCON") + keptC;
    r[u("C_machine")] = cMachine;
    r[u("C_contrat")] = cContract;
    const double brutHom = s("GBRUTHOM") + k("REV_BRUT_H");
    r[u("Cbrut_hom")] = brutHom;
    r[u("Cbrut_mac")] = s("GBRUTMAC") + keptM;
    r[u("Cbrut_con")] = s("GBRUTCON") + keptC;
    const double advanceH = s("AVANCE_H") + k("AVANCE_H");
    r[u("Cavance_h")] = advanceH;
    r[u("Cavance_m")] = s("AVANCE_M") + k("AVANCE_M");
    r[u("Cavance_c")] = s("AVANCE_C") + k("AVANCE_C");
    r[u("Cav_prec_m")] = k("AV_PREC_M");
    r[u("Cav_prec_c")] = k("AV_PREC_C");
    const double earnedM = s("GBRUTMAC") + k("REV_BRUT_M");
    const double earnedC = s("GBRUTCON") + k("REV_BRUT_C");
    // The chained assignment gives C_brut_t_m and C_gagne_m the same value.
    r[u("C_brut_t_m")] = r[u("C_gagne_m")] = earnedM;
    r[u("C_brut_t_c")] = r[u("C_gagne_c")] = earnedC;
    const double paidM = s("AVANCE_M") + s("GBRUTMAC") + k("REV_BRUT_M") + k("AVANCE_M");
    const double paidC = s("AVANCE_C") + s("GBRUTCON") + k("REV_BRUT_C") + k("AVANCE_C");
    r[u("C_paye_m")] = paidM;
    r[u("C_paye_c")] = paidC;
    // The difference is negative when more was paid than earned.
    r[u("Diff_p_m")] = earnedM - paidM;
    r[u("Diff_p_c")] = earnedC - paidC;

    // AVANTAGE's pay of the period: without a WAGE record its columns stay empty.
    const double taxableRevenues =
        revenueTotal(run.flags, true, [&](int i) { return S(u("AUTRD%1").arg(i)); });
    const double otherRevenues =
        revenueTotal(run.flags, false, [&](int i) { return S(u("AUTRD%1").arg(i)); });
    // Vacation in AVANTAGE is the WAGE revenue at the vacation slot.
    const double vacation = pv ? W(u("WREV%1").arg(pv)) : 0.0;
    double deductions = 0;
    for (int i = 1; i <= kSlots; ++i)
        deductions += S(u("AUTD%1").arg(i));
    const double withheld = W("WIFED") + W("WIPRO") + W("WCHOM") + W("WRQAP") + W("WRRQ")
                            + W("WFSTQ") + W("WFPENSE");
    // These columns are written only with a WAGE record. Rpdb is also gated on TEMP_DEP having the
    // column, because the insert names every key present.
    if (w) {
        r[u("Salaire")] = W("WMNTREG");
        r[u("Vacance")] = vacation;
        const std::pair<const char *, const char *> taxes[] = {
            {"Impot_fed", "WIFED"}, {"Impot_prov", "WIPRO"}, {"Ass_empl", "WCHOM"},
            {"Rqap", "WRQAP"},      {"Rrq", "WRRQ"},         {"Fstq", "WFSTQ"},
            {"Ass_groupe", "WASSCOLE"}, {"Rpaq", "WFPENSE"}};
        for (const auto &[column, field] : taxes)
            r[u(column)] = W(field);
        if (run.hasRpdb)
            r[u("Rpdb")] = W("WFPENSR");
        r[u("TOT_RETENU")] = withheld;
    }
    r[u("Rev_sup_im")] = taxableRevenues;
    // The current-vacation switch takes SDERP's VACPAY instead of WAGE's vacation. Example:
    // WMNTREG 800 + taxable 50 + vacation 32 gives 882.
    const double totalTaxable =
        W("WMNTREG") + taxableRevenues + (run.currentVacation ? s("VACPAY") : vacation);
    r[u("Tot_rev_im")] = totalTaxable;
    // Withheld leaves out WASSCOLE, which is counted among the other deductions below instead.
    const double net = totalTaxable - withheld;
    r[u("Sal_net")] = net;
    r[u("AUT_REV_NI")] = otherRevenues;
    const double otherDeductions = deductions + W("WASSCOLE");
    r[u("AUT_DEDUCT")] = otherDeductions;

    // The year in AVANTAGE.
    for (int i = 1; i <= kSlots; ++i) {
        r[u("C_REV%1").arg(i)] = t(u("TREV%1").arg(i));
        r[u("C_DED%1").arg(i)] = t(u("TDEDE%1").arg(i));
    }
    r[u("C_salaire")] = t("TMNTREG");
    const double yearTaxable =
        revenueTotal(run.flags, true, [&](int i) { return t(u("TREV%1").arg(i)); });
    const double yearOther =
        revenueTotal(run.flags, false, [&](int i) { return t(u("TREV%1").arg(i)); });
    r[u("C_Rev_s_im")] = yearTaxable;
    // With the switch set, the year's vacation is TVACANP; otherwise it is the TREV slot at
    // posVac, or 0 when there is none.
    const double yearVacation =
        run.currentVacation ? t("TVACANP") : (pv ? t(u("TREV%1").arg(pv)) : 0.0);
    r[u("C_Vacance")] = yearVacation;
    const double yearTotal = t("TMNTREG") + yearTaxable + yearVacation;
    r[u("C_Tot_rev")] = yearTotal;
    const std::pair<const char *, const char *> yearTaxes[] = {
        {"C_Imp_fed", "TIFED"}, {"C_Imp_pro", "TIPRO"}, {"C_ass_empl", "TCHOM"},
        {"C_ass_cole", "TASSCOLE"}, {"C_RRQ", "TRRQ"}, {"C_FSTQ", "TFSTQ"},
        {"C_RPAQ", "TFPENSE"}, {"C_NB_HRS_A", "THRECHOM"}};
    for (const auto &[column, field] : yearTaxes)
        r[u(column)] = t(field);
    if (run.hasTrqap)
        r[u("C_Rqap")] = t("TRQAP");
    if (run.hasTrpdb)
        r[u("C_Rpdb")] = t("TRPDB");
    // TRQAP is added only when the year's file has the field; TRPDB is not part of the year's
    // withholdings.
    const double yearWithheld = t("TIFED") + t("TIPRO") + t("TCHOM")
                                + (run.hasTrqap ? t("TRQAP") : 0.0) + t("TRRQ") + t("TFSTQ")
                                + t("TFPENSE");
    r[u("C_RETENU_T")] = yearWithheld;
    const double yearNet = yearTotal - yearWithheld;
    r[u("C_sal_net")] = yearNet;
    r[u("C_AUT_R_NI")] = yearOther;
    double yearDeductions = t("TASSCOLE");
    for (int i = 1; i <= kSlots; ++i)
        yearDeductions += t(u("TDEDE%1").arg(i));
    r[u("C_AUT_DEDU")] = yearDeductions;

    // Earned and paid, man, machine and contract.
    const double paidH = brutHom + advanceH;
    r[u("C_gagne_h")] = brutHom;
    r[u("C_paye_h")] = paidH;
    r[u("Diff_p_h")] = paidH - brutHom;
    advanceOrOwed(r, "C_av_h", "C_prov_h", brutHom, paidH);
    advanceOrOwed(r, "C_av_m", "C_prov_m", earnedM, paidM);
    advanceOrOwed(r, "C_av_c", "C_prov_c", earnedC, paidC);

    // Example: net 700 + other revenues 20 − other deductions 30 + machine 200 + TPS 10 + TVQ 20 +
    // contract 100 gives 1020, or 920 when contracts are paid apart.
    r[u("Montant_du")] = net + otherRevenues - otherDeductions + machine + s("TPS") + s("TVQ")
                         + (run.contractsApart ? 0.0 : contract);
    r[u("C_mont_du")] = yearNet + yearOther - yearDeductions + cMachine + cTps + cTvq
                        + (run.contractsApart ? 0.0 : cContract);
    return r;
}

QString orderBy(PresentationOrder order)
{
    // Number, and any value not named, sorts by EPNUM; rowid breaks ties in every order.
    switch (order) {
    case PresentationOrder::Name:
        return u("EPNOM, rowid");
    case PresentationOrder::TransitFolio:
        return u("TRANSIT, FOLIO, rowid");
    case PresentationOrder::Number:
        break;
    }
    return u("EPNUM, rowid");
}

PipelinePtr tempDepPipeline(const QString &name, QSqlDatabase db, PresentationOrder order,
                            const QString &epnum)
{
    // An empty epnum selects every TEMP_DEP row; otherwise only that employee's rows are selected.
    QString sql = u("SELECT * FROM TEMP_DEP");
    QVariantList values;
    if (!epnum.isEmpty()) {
        sql += u(" WHERE EPNUM = ?");
        values << epnum;
    }
    return std::make_shared<SqlPipeline>(name, db, sql + u(" ORDER BY ") + orderBy(order),
                                         values);
}

/// Characters a file name keeps; any other becomes "_".
QString safeFilePart(const QString &text)
{
    QString out;
    // Trims, then keeps ASCII letters and digits, "-" and "_". For example, "1/3 " becomes "1_3"
    // and "é" becomes "_".
    for (const QChar c : text.trimmed())
        out += (c.isLetterOrNumber() && c.unicode() < 128) || c == u'-' || c == u'_' ? c : u'_';
    return out;
}

}  // namespace

// --- Selection ---------------------------------------------------------------------

EmployeeSelection EmployeeSelection::everyone()
{
    // contains relies on the default state, in which everyone is taken; only() turns that off.
    return {};
}

EmployeeSelection EmployeeSelection::only(const QStringList &numbers)
{
    EmployeeSelection s;
    s.everyone_ = false;
    // Numbers are trimmed here and in contains, so padded and unpadded numbers match.
    for (const QString &n : numbers)
        s.numbers_.insert(n.trimmed());
    return s;
}

bool EmployeeSelection::contains(const QString &epnum) const
{
    return everyone_ || numbers_.contains(epnum.trimmed());
}

StatementSources StatementSources::of(const data::TDataModule1 &company)
{
    return {company.pay(), company.avantageFolder(), company.dataFolder()};
}

// --- Lists -------------------------------------------------------------------------

int fillPayList(const StatementSources &src, PayList list, const EmployeeSelection &selection)
{
    // Returns the number of rows written, which can be several per employee: a WAGE net row and
    // one row per bank payment.
    const Period period = readPeriod(src.db);
    const QList<QSqlRecord> employees = payEmployees(src.db, selection);
    auto wage = AvaTable::open(src.avantageFolder, u("WAGE"), true);
    wage->setOrder(u("WEMP"));
    auto employ = AvaTable::open(src.avantageFolder, u("EMPLOY"), true);
    employ->setOrder(u("EPNUM"));
    auto banque = AvaTable::open(src.avantageFolder, u("BANQUE"), true);
    const bool deposits = list == PayList::Deposits;
    const QString type =
        u(deposits ? accounting::kDepositPayment : accounting::kChequePayment);

    QList<Row> rows;
    for (const QSqlRecord &e : employees) {
        const QString epnum = e.value(u("EPNUM")).toString();
        // An employee without an EMPLOY record is skipped entirely, including his machine and
        // contract payments.
        if (!employ->findKey({epnum}))
            continue;
        Row who;
        who[u("EPNUM")] = epnum;
        who[u("EPNOM")] = avantageName(*employ);
        who[u("ENAS")] = employ->text(u("ENAS"));
        const QString institution = employ->text(u("EINSTITUT"));
        who[u("INST_BANQ")] = institution;
        // The bank column keeps the first 10 characters of the institution.
        who[u("BANQ_CAIS")] = institution.left(10);
        who[u("TRANSIT")] = employ->text(u("ETRANSIT"));
        who[u("FOLIO")] = employ->text(u("EFOLIO"));
        who[u("DATE_FIN")] = period.end;
        who[u("TYPE_PAIE")] = u("H");
        const bool hasAccount = !employ->text(u("EFOLIO")).trimmed().isEmpty();
        // The deposit list takes employees with a folio and the cheque list those without; a WAGE
        // net row is added only on the matching list.
        if (hasAccount == deposits && wage->findKey({epnum, period.end})) {
            Row r = who;
            r[u("MONTANT")] = wage->number(u("WNET"));
            rows << r;
        }
        // Machine and contract payments are listed even without wages: an employee
        // paid only for his machine has no WAGE record but is paid all the same.
        for (const accounting::PayBankRecord &p :
             accounting::payTransferPayments(*banque, period.chequeDate, type, epnum)) {
            Row r = who;
            r[u("MONTANT")] = p.amount;
            rows << r;
        }
    }
    // The delete and all inserts are committed together, only after every row has been written.
    data::Transaction tx(src.db);
    replaceTempDep(src.db, rows);
    tx.commit();
    return static_cast<int>(rows.size());
}

// --- Statements --------------------------------------------------------------------

int fillStatements(const StatementSources &src, const EmployeeSelection &selection,
                   const QString &generalRemark)
{
    // Returns one row per selected employee of Emp_pay.
    StatementRun run;
    run.db = src.db;
    run.period = readPeriod(src.db);
    const InstallationSwitches switches(src.dataFolder);
    run.currentVacation = switches.inDataPath(SwitchFile::LumbraVacCour);
    run.contractsApart = switches.inDataPath(SwitchFile::LumbraIni);
    run.remark = generalRemark;
    run.flags = readRevenueFlags(src.avantageFolder, run.period.posVac);
    run.hasRpdb = src.db.record(u("TEMP_DEP")).contains(u("RPDB"));
    const QString &cheque = run.period.chequeDate;
    // The cheque date must start with four characters that read as a non-zero number; characters 3
    // and 4 then choose the CUMyy table.
    if (cheque.size() < 4 || !cheque.left(4).toInt())
        throw UserError(u("La date d'émission des chèques est vide : les cumulatifs annuels "
                          "d'AVANTAGE ne peuvent pas être choisis. Faites d'abord le "
                          "transfert de la paie."));
    const QList<QSqlRecord> employees = payEmployees(src.db, selection);

    auto wage = AvaTable::open(src.avantageFolder, u("WAGE"), true);
    wage->setOrder(u("WEMP"));
    auto cum = AvaTable::open(src.avantageFolder, avantage::cumulativesTable(cheque.mid(2, 2).toInt()),
                              true);
    // Both switches are read once, from the year's table, and gate columns and the year's
    // withholdings in statementRow.
    run.hasTrqap = cum->hasField(u("TRQAP"));
    run.hasTrpdb = cum->hasField(u("TRPDB"));
    auto fourni = AvaTable::open(src.avantageFolder, u("FOURNI"), true);
    fourni->setOrder(u("FNUM"));

    const QStringList payColumns = payRowColumns();
    const QStringList cumColumns = cumulativeColumns();
    QList<Row> rows;
    for (const QSqlRecord &e : employees) {
        const QString epnum = e.value(u("EPNUM")).toString();
        // Only SDERP's other revenues and deductions are summed as booked; CUMULE sums keep every
        // decimal.
        Row r = statementRow(run, e, sumsOf(src.db, u("SDERP"), payColumns, epnum, {u("AUTRD"), u("AUTD")}),
                             sumsOf(src.db, u("CUMULE"), cumColumns, epnum),
                             wageOf(*wage, epnum, run.period.end), yearOf(*cum, epnum));
        // Without a FOURNI record, No_tps and No_tvq stay empty.
        if (fourni->findKey({accounting::partyNumberOf(epnum)})) {
            r[u("No_tps")] = fourni->text(u("FNUMTPS"));
            r[u("No_tvq")] = fourni->text(u("FNUMTVQ"));
        }
        rows << r;
    }
    data::Transaction tx(src.db);
    replaceTempDep(src.db, rows);
    tx.commit();
    return static_cast<int>(rows.size());
}

// --- Reports -----------------------------------------------------------------------

std::unique_ptr<Report> payListReport(QSqlDatabase db, PayList list, PresentationOrder order)
{
    registerTemplates();
    auto report = std::make_unique<Report>(u("rap_depot"));
    report->setDatabase(db);
    report->addPipeline(tempDepPipeline(u("depots"), db, order, {}));
    report->setParameter(u("title"), list == PayList::Deposits ? u("Liste des dépôts")
                                                               : u("Liste des chèques"));
    // The period end is read when the report is built, not when it prints.
    report->setParameter(u("periode"), readPeriod(db).end);
    return report;
}

std::unique_ptr<Report> statementReport(QSqlDatabase db, PresentationOrder order,
                                        const QString &epnum)
{
    registerTemplates();
    auto report = std::make_unique<Report>(u("releve_p"));
    report->setDatabase(db);
    report->addPipeline(tempDepPipeline(u("releve"), db, order, epnum));
    // Linked to the statement on EPNUM: each runs again for every employee.
    report->addPipeline(std::make_shared<SqlPipeline>(
        u("travaux"), db,
        u("SELECT T.*, P.NOMPROJ, A.NOM_ACT FROM Tra_real T "
          "JOIN PROJET P ON T.PROJET = P.PROJET JOIN ACTIVITE A ON T.CODE_ACT = A.CODE_ACT "
          "WHERE coalesce(T.RETARDE, 0) = 0 AND T.EPNUM = :EPNUM "
          "ORDER BY T.EPNUM, T.CODE_ACT, T.CODEARB")));
    // The left join keeps pay rows whose contract is missing from CONTRA, with CONOM empty.
    report->addPipeline(std::make_shared<SqlPipeline>(
        u("paies"), db,
        u("SELECT T.*, C.CONOM FROM SDERP T LEFT JOIN CONTRA C ON C.CONUM = T.CONTRAT "
          "WHERE T.EPNUM = :EPNUM ORDER BY T.EPNUM, T.CONTRAT")));
    return report;
}

QString statementPdfPath(const QString &dataFolder, const QString &epnum,
                         const QString &dateFin)
{
    // Builds the path as dataFolder/PDF/<number>_<period end>.pdf, each part made file-safe.
    return QDir(QDir(dataFolder).filePath(u("PDF")))
        .filePath(safeFilePart(epnum) + u("_") + safeFilePart(dateFin) + u(".pdf"));
}

QList<QPair<QString, QString>> statementFiles(const QString &dataFolder,
                                              const QList<QPair<QString, QString>> &employees)
{
    // Two numbers can make one name ("1/3" and "1_3"), and a shared folder may ignore
    // case: a later employee whose name is taken gets "-2", "-3"… rather than replacing
    // another's statement.
    QSet<QString> taken;
    // Every employee's plain name is reserved first, so a numbered name never takes a name that
    // belongs to a later employee.
    for (const auto &[epnum, dateFin] : employees)
        taken.insert(statementPdfPath(dataFolder, epnum, dateFin).toCaseFolded());
    QSet<QString> used;
    QList<QPair<QString, QString>> files;
    for (const auto &[epnum, dateFin] : employees) {
        const QString plain = statementPdfPath(dataFolder, epnum, dateFin);
        QString file = plain;
        // Example: "1/3" and "1_3" both give "1_3_….pdf". The first keeps it and the second tries
        // "-2"; if "-2" is someone's plain name, the loop falls back to the used plain name and
        // goes on with "-3".
        for (int n = 2; used.contains(file.toCaseFolded()); ++n) {
            file = plain.chopped(4) + u("-") + QString::number(n) + u(".pdf");
            if (taken.contains(file.toCaseFolded()))
                file = plain;  // another employee's own name: try the next number
        }
        used.insert(file.toCaseFolded());
        files.append({epnum, file});
    }
    return files;
}

QStringList writeStatementPdfs(const StatementSources &src, PresentationOrder order,
                               const PdfWriter &write)
{
    // mkpath also succeeds when the folder already exists; if it cannot be created, the user gets
    // an error.
    const QString folder = QDir(src.dataFolder).filePath(u("PDF"));
    if (!QDir().mkpath(folder))
        throw UserError(u("Impossible de créer le dossier « %1 ».")
                            .arg(QDir::toNativeSeparators(folder)));
    // Reads TEMP_DEP, so a statement fill must come first; the order is the same one the report
    // uses.
    QSqlQuery q = pay::runSql(src.db, u("SELECT EPNUM, DATE_FIN FROM TEMP_DEP ORDER BY ")
                                          + orderBy(order));
    QList<QPair<QString, QString>> employees;
    while (q.next())
        employees.append({q.value(0).toString(), q.value(1).toString()});
    QStringList files;
    for (const auto &[epnum, file] : statementFiles(src.dataFolder, employees)) {
        auto report = statementReport(src.db, order, epnum);
        // A statement the writer reports as not written is left out of the returned list.
        if (write(*report, file))
            files << file;
    }
    return files;
}

}  // namespace lumbra::pay
