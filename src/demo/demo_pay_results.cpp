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
#include "accounting/pay_transfer.h"
#include "data/connection_options.h"
#include "data/data_module.h"
#include "data/record_writer.h"
#include "pay/measurement_report.h"
#include "pay/pay_context.h"
#include "pay/pay_settings.h"
#include "wiring/registration.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <algorithm>
#include <array>
#include <map>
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

/// What AVANTAGE's payroll entries of the period carry for one employee.
struct PayTotals {
    QString epnum;
    double hours = 0;  // SHRECHOM: the pay rows' insurable hours
    double wages = 0;  // STAUX: the activities' wages and the hourly advance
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
        db::applyConnectionOptions(db);
    }
    ~PayDatabase()
    {
        QSqlDatabase::database(name_, false).close();
        QSqlDatabase::removeDatabase(name_);
    }
    PayDatabase(const PayDatabase &) = delete;
    PayDatabase &operator=(const PayDatabase &) = delete;

    QSqlDatabase db() const { return QSqlDatabase::database(name_, false); }

private:
    QString name_;
};

void copyFile(const QString &from, const QString &to)
{
    if (!QFile::copy(from, to))
        throw UserError(u("Impossible de copier le fichier « %1 ».")
                            .arg(QDir::toNativeSeparators(from)));
}

/// The payroll entries of the period in avantageFolder (SAISIE with their SAIREV and
/// SAIDED lines), summed by employee, in number order.
std::vector<PayTotals> payrollEntries(const QString &avantageFolder, const QString &periodEnd)
{
    std::map<QString, PayTotals> byEmployee;
    std::map<QString, QString> employeeOfEntry;  // SADDID -> SEMP
    {
        auto saisie = AvaTable::open(avantageFolder, u("SAISIE"), true);
        for (bool more = saisie->first(); more; more = saisie->next()) {
            if (saisie->text(u("SFIN")) != periodEnd)
                continue;
            const QString epnum = saisie->text(u("SEMP"));
            PayTotals &t = byEmployee[epnum];
            t.epnum = epnum;
            t.wages += saisie->number(u("STAUX"));
            t.hours += saisie->number(u("SHRECHOM"));
            employeeOfEntry[saisie->text(u("SADDID"))] = epnum;
        }
    }
    // The entries' lines, by slot "01" to "20".
    const auto addLines = [&](const char *table, const char *slotField, const char *amount,
                              std::array<double, kSlots> PayTotals::*column) {
        auto lines = AvaTable::open(avantageFolder, u(table), true);
        for (bool more = lines->first(); more; more = lines->next()) {
            const auto entry = employeeOfEntry.find(lines->text(u("SADDID")));
            const int slot = lines->text(u(slotField)).toInt();
            if (entry == employeeOfEntry.end() || slot < 1 || slot > kSlots)
                continue;
            (byEmployee[entry->second].*column)[slot - 1] += lines->number(u(amount));
        }
    };
    addLines("SAIREV", "SCODREV", "SREV", &PayTotals::revenues);
    addLines("SAIDED", "SCODDED", "SDEDE", &PayTotals::deductions);
    std::vector<PayTotals> out;
    for (auto &[epnum, totals] : byEmployee)
        out.push_back(std::move(totals));
    return out;
}

/// The payroll entries the demo's week leads to. On a scratch copy of the company's pay
/// database and AVANTAGE folder, the sheets the demo leaves waiting are reported to the
/// pay and the pay is transferred, by the program's own operations, as a clerk's week
/// does before AVANTAGE runs its pay. The demo keeps its waiting sheets and its pay
/// untransferred.
std::vector<PayTotals> transferredPay(const QString &payFile, const QString &geoFile,
                                      const QString &avantageFolder, const QString &dataFolder,
                                      const QDate &chequeDate, const QString &periodEnd)
{
    QTemporaryDir scratch;
    const QString scratchAva = scratch.filePath(u("AVA"));
    if (!scratch.isValid() || !QDir().mkpath(scratchAva))
        throw UserError(u("Impossible de créer un dossier temporaire."));
    const QString scratchPay = scratch.filePath(u("pay.sqlite"));
    const QString scratchGeo = scratch.filePath(u("geo.sqlite"));
    copyFile(payFile, scratchPay);
    copyFile(geoFile, scratchGeo);
    for (const QFileInfo &f : QDir(avantageFolder).entryInfoList(QDir::Files))
        copyFile(f.filePath(), QDir(scratchAva).filePath(f.fileName()));
    {
        const PayDatabase pay(scratchPay);
        // The report reads owners and properties from the geomatics file, as the
        // program's connection does.
        QSqlQuery attach(pay.db());
        attach.prepare(u("ATTACH DATABASE ? AS %1").arg(QString::fromLatin1(data::kGeomaticsSchema)));
        attach.addBindValue(scratchGeo);
        if (!attach.exec())
            throw UserError(u("Impossible de joindre la base de données géomatique : %1")
                                .arg(attach.lastError().text()));
        data::SilentInteraction silent;
        data::RecordRules rules;
        wiring::registerAllRecordRulesInto(rules);
        data::RecordWriter writer(pay.db(), silent, rules);
        pay::setPayContext(writer, pay::readPayContext(pay.db(), scratchAva, dataFolder));
        pay::AvantageFilesEnrolment enrolment(scratchAva);
        for (pay::ReportSource source :
             {pay::ReportSource::Apparent, pay::ReportSource::Stems,
              pay::ReportSource::Skidding, pay::ReportSource::BoardFeet}) {
            const pay::ReportCheck check = pay::checkReport(pay.db(), source);
            if (check.passes() && check.unreported > 0)
                pay::reportMeasurements(writer, source, enrolment);
        }
        accounting::PayTransferInput input;
        input.chequeDate = chequeDate;
        input.avantageFolder = scratchAva;
        input.dataFolder = dataFolder;
        accounting::transferPay(writer, input);
    }
    return payrollEntries(scratchAva, periodEnd);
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

void addPayResults(const QString &lumbraRoot, const QString &geomaticsFile,
                   const QString &avantageRoot)
{
    const QString company = u("01");
    const QString avantageFolder = paths::avantageCompanyFolder(avantageRoot, company);
    const QString dataFolder = QDir(lumbraRoot).filePath(company);
    const QString payFile =
        QDir(dataFolder).filePath(u("MDB/") + QString::fromLatin1(kPayDatabaseName));
    pay::PaySettings constants;
    {
        const PayDatabase pay(payFile);
        constants = pay::readPaySettings(pay.db());
    }
    const QString periodEnd = constants.periodEnd;
    const QDate chequeDate = QDate::fromString(constants.chequeDate, u("yyyy/MM/dd"));
    if (constants.rowId == 0 || !chequeDate.isValid())
        return;
    {
        auto wage = AvaTable::open(avantageFolder, u("WAGE"), true);
        wage->setOrder(u("WFIN"));
        if (wage->findKey({periodEnd}))
            return;  // written by an earlier run
    }
    const std::vector<PayTotals> totals =
        transferredPay(payFile, geomaticsFile, avantageFolder, dataFolder, chequeDate, periodEnd);

    auto wage = AvaTable::open(avantageFolder, u("WAGE"));
    const avantage::TableDecl cumDecl = avantage::cumulativesTable(chequeDate.year() % 100);
    avantage::createStandInTable(avantageFolder, cumDecl);
    auto cum = AvaTable::open(avantageFolder, cumDecl);
    const std::array<bool, kSlots> taxable = taxableRevenues(avantageFolder);
    const int posVac = constants.posVac;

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
