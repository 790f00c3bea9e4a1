#include "demo/demo_pay_results.h"
#include "app/text.h"

#include "app/errors.h"
#include "app/money.h"
#include "app/paths.h"
#include "app/settings.h"
#include "data/avantage/ava_table.h"
#include "data/avantage/avantage_schema.h"
#include "data/avantage/other_slots.h"
#include "data/avantage/stand_in.h"
#include "data/text_collation.h"
#include "pay/pay_settings.h"

#include <QDate>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <algorithm>
#include <array>
#include <vector>

namespace lumbra::demo::detail {

namespace {

using avantage::AvaTable;
constexpr int kSlots = avantage::kOtherCount;

// Weekly figures of a Québec pay: rates and yearly exemptions of the contributions
// and of both income taxes, near enough to read like a real pay stub.
constexpr double kWeeks = 52;
constexpr double kRrqRate = 0.064, kRrqExemption = 3500;
constexpr double kRqapRate = 0.00494;
constexpr double kEiRate = 0.0131;
constexpr double kFederalRate = 0.15, kFederalExemption = 16129, kQuebecAbatement = 0.165;
constexpr double kProvincialRate = 0.14, kProvincialExemption = 18056;
constexpr double kGroupInsurance = 9.40;
constexpr double kPensionRate = 0.02;  // the one employee in the group's pension plan
const char *const kPensionMember = "1003";

/// AVANTAGE keeps cents.
double cents(double value)
{
    return money::twoDecimalRoundTrip(value);
}

double above(double gross, double yearlyExemption)
{
    return std::max(0.0, gross - yearlyExemption / kWeeks);
}

/// What one employee's pay rows of the period add up to.
struct PayTotals {
    QString epnum;
    double hours = 0;  // Emp_pay.NB_HRS_ASS
    double wages = 0;  // GBRUTHOM + AVANCE_H: what the payroll entries carry
    std::array<double, kSlots> revenues{};
    std::array<double, kSlots> deductions{};
};

/// The fields of one WAGE record (also one period's share of CUMyy).
struct WageFigures {
    double net = 0, regular = 0;
    std::array<double, kSlots> revenues{};
    std::array<double, kSlots> deductions{};
    double ifed = 0, ipro = 0, chom = 0, rqap = 0, rrq = 0, fstq = 0, asscole = 0,
           fpense = 0, fpensr = 0, hours = 0;
};

class PayDatabase {
public:
    explicit PayDatabase(const QString &file)
        : name_(u("lumbra-demo-results-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u("QSQLITE"), name_);
        db.setDatabaseName(file);
        if (!db.open())
            throw UserError(u("Impossible d'ouvrir la base de données « %1 » : %2")
                                .arg(QDir::toNativeSeparators(file), db.lastError().text()));
        db::installTextCollation(db);
    }
    ~PayDatabase()
    {
        QSqlDatabase::database(name_, false).close();
        QSqlDatabase::removeDatabase(name_);
    }
    PayDatabase(const PayDatabase &) = delete;
    PayDatabase &operator=(const PayDatabase &) = delete;

    QSqlDatabase db() const { return QSqlDatabase::database(name_, false); }

    QSqlQuery run(const QString &sql, const QVariantList &values = {}) const
    {
        QSqlQuery q(QSqlDatabase::database(name_, false));
        q.prepare(sql);
        for (const QVariant &v : values)
            q.addBindValue(v);
        if (!q.exec())
            throw UserError(u("Erreur de la base de données de paie : %1").arg(q.lastError().text()));
        return q;
    }

private:
    QString name_;
};

std::vector<PayTotals> payTotals(const PayDatabase &pay)
{
    QString sums = u("SUM(S.GBRUTHOM) + SUM(S.AVANCE_H)");
    for (int i = 1; i <= kSlots; ++i)
        sums += u(", SUM(S.AUTRD%1)").arg(i);
    for (int i = 1; i <= kSlots; ++i)
        sums += u(", SUM(S.AUTD%1)").arg(i);
    QSqlQuery q = pay.run(u("SELECT E.EPNUM, E.NB_HRS_ASS, ") + sums
                          + u(" FROM Emp_pay E JOIN SDERP S ON S.EPNUM = E.EPNUM "
                              "GROUP BY E.EPNUM, E.NB_HRS_ASS ORDER BY E.EPNUM"));
    std::vector<PayTotals> out;
    while (q.next()) {
        PayTotals t;
        t.epnum = q.value(0).toString();
        t.hours = q.value(1).toDouble();
        t.wages = q.value(2).toDouble();
        for (int i = 0; i < kSlots; ++i) {
            t.revenues[i] = q.value(3 + i).toDouble();
            t.deductions[i] = q.value(3 + kSlots + i).toDouble();
        }
        out.push_back(t);
    }
    return out;
}

/// Which revenues the package taxes: the 9th character "O" of REPREV (records 331–350).
std::array<bool, kSlots> taxableRevenues(const QString &avantageFolder)
{
    std::array<bool, kSlots> taxable{};
    const avantage::OtherSlots revenues = avantage::readOtherRevenues(avantageFolder);
    for (int i = 0; i < kSlots; ++i)
        taxable[i] = revenues[i].flagAt(8);
    return taxable;
}

WageFigures wageOf(const PayTotals &p, const std::array<bool, kSlots> &taxable, int posVac)
{
    WageFigures w;
    w.regular = cents(p.wages);
    double taxableGross = w.regular, otherRevenues = 0, deductions = 0;
    for (int i = 0; i < kSlots; ++i) {
        w.revenues[i] = cents(p.revenues[i]);
        w.deductions[i] = cents(p.deductions[i]);
        (taxable[i] || i + 1 == posVac ? taxableGross : otherRevenues) += w.revenues[i];
        deductions += w.deductions[i];
    }
    w.rrq = cents(above(taxableGross, kRrqExemption) * kRrqRate);
    w.rqap = cents(taxableGross * kRqapRate);
    w.chom = cents(taxableGross * kEiRate);
    w.ifed = cents(above(taxableGross, kFederalExemption) * kFederalRate * (1 - kQuebecAbatement));
    w.ipro = cents(above(taxableGross, kProvincialExemption) * kProvincialRate);
    w.asscole = w.regular > 0 ? kGroupInsurance : 0.0;
    if (p.epnum == u(kPensionMember))
        w.fpense = w.fpensr = cents(taxableGross * kPensionRate);
    w.hours = p.hours;
    const double withheld = w.ifed + w.ipro + w.chom + w.rqap + w.rrq + w.fstq + w.fpense;
    w.net = cents(taxableGross - withheld + otherRevenues - deductions - w.asscole);
    return w;
}

void writeWage(AvaTable &wage, const QString &epnum, const QString &periodEnd,
               const WageFigures &w)
{
    wage.append();
    wage.setValue(u("WEMP"), epnum);
    wage.setValue(u("WFIN"), periodEnd);
    wage.setValue(u("WNET"), w.net);
    wage.setValue(u("WMNTREG"), w.regular);
    for (int i = 0; i < kSlots; ++i)
        wage.setValue(u("WREV%1").arg(i + 1), w.revenues[i]);
    const std::pair<const char *, double> taxes[] = {
        {"WIFED", w.ifed},   {"WIPRO", w.ipro},       {"WCHOM", w.chom},
        {"WRQAP", w.rqap},   {"WRRQ", w.rrq},         {"WFSTQ", w.fstq},
        {"WASSCOLE", w.asscole}, {"WFPENSE", w.fpense}, {"WFPENSR", w.fpensr}};
    for (const auto &[field, value] : taxes)
        wage.setValue(u(field), value);
    wage.post();
}

/// One CUMyy row: `weeks` periods like this one (the year so far, this one included).
void writeCumulative(AvaTable &cum, const QString &epnum, const QString &code,
                     const WageFigures &w, double weeks, int posVac)
{
    const auto times = [weeks](double v) { return cents(v * weeks); };
    cum.append();
    cum.setValue(u("TNOEMP"), epnum);
    cum.setValue(u("TEMPCODE"), code);
    for (int i = 0; i < kSlots; ++i) {
        cum.setValue(u("TREV%1").arg(i + 1), times(w.revenues[i]));
        cum.setValue(u("TDEDE%1").arg(i + 1), times(w.deductions[i]));
    }
    const double vacation = posVac >= 1 && posVac <= kSlots ? w.revenues[posVac - 1] : 0.0;
    const std::pair<const char *, double> fields[] = {
        {"TMNTREG", w.regular}, {"TVACANP", vacation}, {"TIFED", w.ifed},
        {"TIPRO", w.ipro},      {"TCHOM", w.chom},     {"TRQAP", w.rqap},
        {"TRPDB", w.fpensr},    {"TASSCOLE", w.asscole}, {"TRRQ", w.rrq},
        {"TFSTQ", w.fstq},      {"TFPENSE", w.fpense}, {"THRECHOM", w.hours}};
    for (const auto &[field, value] : fields)
        cum.setValue(u(field), times(value));
    cum.post();
}

}  // namespace

void addPayResults(const QString &lumbraRoot, const QString &avantageRoot)
{
    const QString company = u("01");
    const QString avantageFolder = paths::avantageCompanyFolder(avantageRoot, company);
    const PayDatabase pay(QDir(lumbraRoot).filePath(company + u("/MDB/")
                                                    + QString::fromLatin1(kPayDatabaseName)));
    const pay::PaySettings constants = pay::readPaySettings(pay.db());
    if (constants.rowId == 0)
        return;
    const QString periodEnd = constants.periodEnd;
    // Before the transfer the cheque date may still be empty: the year of the
    // period end then names the cumulatives.
    const QString chequeDate = constants.chequeDate;
    const QString yearDate = chequeDate.size() >= 4 ? chequeDate : periodEnd;
    const int posVac = constants.posVac;
    const std::vector<PayTotals> totals = payTotals(pay);
    if (totals.empty() || yearDate.size() < 4)
        return;

    auto wage = AvaTable::open(avantageFolder, u("WAGE"));
    wage->setOrder(u("WEMP"));
    if (wage->findKey({totals.front().epnum, periodEnd}))
        return;  // written by an earlier run

    const avantage::TableDecl cumDecl = avantage::cumulativesTable(yearDate.mid(2, 2).toInt());
    avantage::createStandInTable(avantageFolder, cumDecl);
    auto cum = AvaTable::open(avantageFolder, cumDecl);
    const std::array<bool, kSlots> taxable = taxableRevenues(avantageFolder);

    // The weeks of the year before this period, of which the crews worked about
    // four in five.
    const QDate end = QDate::fromString(periodEnd, u("yyyy/MM/dd"));
    const double earlierWeeks = end.isValid() ? ((end.dayOfYear() - 1) / 7) * 0.8 : 0.0;
    bool first = true;
    for (const PayTotals &p : totals) {
        const WageFigures w = wageOf(p, taxable, posVac);
        writeWage(*wage, p.epnum, periodEnd, w);
        if (cum->findKey({p.epnum, u("1")}))
            continue;
        writeCumulative(*cum, p.epnum, u("1"), w, 1 + earlierWeeks, posVac);
        // The first employee also worked a few weeks under a second payroll code:
        // his year is the sum of two rows.
        if (first)
            writeCumulative(*cum, p.epnum, u("2"), w, 3, posVac);
        first = false;
    }
}

}  // namespace lumbra::demo::detail
