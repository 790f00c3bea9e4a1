#include "pay/enrolment.h"

#include "app/errors.h"
#include "data/avantage/ava_table.h"
#include "data/schema.h"
#include "data/transaction.h"
#include "pay/pay_computation.h"
#include "pay/pay_context.h"
#include "pay/pay_entry.h"
#include "pay/pay_sql.h"

#include <QLoggingCategory>

namespace lumbra::pay {

namespace {

Q_LOGGING_CATEGORY(lcEnrolment, "lumbra.pay.enrolment")

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

/// A code of a standing revenue or deduction: 1 to 20, the pay's slots. Others
/// are left out with a note in the log, never a failing column name.
std::optional<int> slot(const QString &code, const QString &epnum, const char *what)
{
    bool ok = false;
    const int k = code.trimmed().toInt(&ok);
    if (ok && k >= 1 && k <= kSlots)
        return k;
    qCWarning(lcEnrolment) << "code de" << what << code << "de l'employé" << epnum
                           << "hors 1 à 20 : ignoré";
    return std::nullopt;
}

bool isEnrolled(QSqlDatabase db, const QString &epnum)
{
    return firstValue(db, s("SELECT COUNT(*) FROM Emp_pay WHERE EPNUM = ?"), {epnum}).toInt() > 0;
}

bool hasPayRows(QSqlDatabase db, const QString &epnum)
{
    return firstValue(db, s("SELECT COUNT(*) FROM SDERP WHERE EPNUM = ? AND DATE_FIN = ?"),
                      {epnum, currentPeriodEnd(db)})
               .toInt()
           > 0;
}

/// "O" at each slot the standing rows name, "N" elsewhere.
template <class Map>
QString flagsOf(const Map &standing)
{
    QString flags(kSlots, QLatin1Char('N'));
    for (const auto &entry : standing)
        flags[entry.first - 1] = QLatin1Char('O');
    return flags;
}

/// The local list of employees keeps its own copy, added once.
void addLocalCopy(data::RecordWriter &writer, const QString &epnum, const AvantageEnrolment &a)
{
    if (firstValue(writer.database(), s("SELECT COUNT(*) FROM Employ WHERE EPNUM = ?"), {epnum})
            .toInt()
        > 0)
        return;
    data::Record local = writer.newRecord(s("Employ"));
    local.setValue(s("EPNUM"), epnum);
    local.setValue(s("EPNOM"), a.epnom);
    local.setValue(s("EPNOM2"), a.epnom2);
    local.setValue(s("EADR"), a.eadr);
    local.setValue(s("EVIL"), a.epvil);
    local.setValue(s("ECOD"), a.ecod);
    local.setValue(s("EPOURVAC"), QString::number(a.epourvac));
    local.setValue(s("EVAD"), QString::number(a.evad));
    writer.post(local);
}

}  // namespace

QString alreadyPaidQuestion()
{
    return QStringLiteral("Vous avez déjà saisie la paie de cet employé, voulez-vous la modifier ? ");
}

QString enrolledName(const QString &epnom, const QString &epnom2)
{
    const db::TableDef *table = db::paySchema().table(s("Emp_pay"));
    const db::ColumnDef *column = table ? table->column(s("EPNOM")) : nullptr;
    const QString name = epnom.trimmed() + s(", ") + epnom2;
    return column && column->width > 0 ? name.left(column->width) : name;
}

Enrolment enrolEmployee(data::RecordWriter &writer, EnrolmentSource &avantage,
                        const QString &epnum, EnrolmentForm form)
{
    QSqlDatabase db = writer.database();
    if (isEnrolled(db, epnum))
        return Enrolment::AlreadyEnrolled;
    const AvantageEnrolment a = avantage.read(epnum);
    const bool payEntry = form == EnrolmentForm::PayEntry;
    if (payEntry) {
        if (!a.found || epnum.isEmpty())
            throw UserError(unknownEmployeeMessage());
        if (hasPayRows(db, epnum) && !writer.interaction().ask(alreadyPaidQuestion()))
            return Enrolment::Declined;
    }

    data::Transaction tx(db);
    data::Record row = writer.newRecord(s("Emp_pay"), {{s("EPNUM"), epnum}});
    row.setValue(s("EPNUM"), epnum);
    if (a.found) {
        row.setValue(s("EPNOM"), enrolledName(a.epnom, a.epnom2));
        row.setValue(s("EADR"), a.eadr);
        row.setValue(s("EVIL"), a.epvil);
        if (form != EnrolmentForm::Skidding) {
            row.setValue(s("ECOD"), a.ecod);
            row.setValue(s("VAC_ACC_PR"), a.evad);
        }
        row.setValue(s("EPNAS"), a.enas);
        row.setValue(s("EPOURVAC"), a.epourvac);
        row.setValue(s("TAUX"), a.esal);
        row.setValue(s("NB_HRS_ASS"), a.enbrhre);
        row.setValue(s("NB_SEMAINE"), a.eperi);
        // The pay screen rebuilds the flags from the standing rows; the report keeps
        // AVANTAGE's own.
        row.setValue(s("EFLAGREV"), payEntry ? flagsOf(a.revenues) : a.eflagrev);
        row.setValue(s("EFLAGDED"), payEntry ? flagsOf(a.deductions) : a.eflagded);
        if (payEntry) {
            for (int k = 1; k <= kSlots; ++k) {
                row.setValue(QStringLiteral("EFIXREV%1").arg(k), 0.0);
                row.setValue(QStringLiteral("EFIXEMP%1").arg(k), 0.0);
                row.setValue(QStringLiteral("EPRCEMP%1").arg(k), 0.0);
            }
        }
        for (const auto &[k, amounts] : a.deductions) {
            row.setValue(QStringLiteral("EFIXEMP%1").arg(k), amounts.first);
            row.setValue(QStringLiteral("EPRCEMP%1").arg(k), amounts.second);
        }
        for (const auto &[k, amount] : a.revenues)
            row.setValue(QStringLiteral("EFIXREV%1").arg(k), amount);
        row.setValue(s("TPS"), a.tps);
        row.setValue(s("TVQ"), a.tvq);
    }
    writer.post(row);
    if (payEntry)
        addLocalCopy(writer, epnum, a);
    tx.commit();
    return Enrolment::Enrolled;
}

Enrolment enrolEmployee(data::RecordWriter &writer, const QString &avantageFolder,
                        const QString &epnum)
{
    AvantageFilesEnrolment files(avantageFolder);
    return enrolEmployee(writer, files, epnum, EnrolmentForm::PayEntry);
}

// --- AVANTAGE files -------------------------------------------------------------

struct AvantageFilesEnrolment::Files {
    std::unique_ptr<avantage::AvaTable> employees;
    std::unique_ptr<avantage::AvaTable> suppliers;
    std::map<QString, std::map<int, std::pair<double, double>>> deductions;
    std::map<QString, std::map<int, double>> revenues;
};

AvantageFilesEnrolment::AvantageFilesEnrolment(QString folder) : folder_(std::move(folder)) {}

AvantageFilesEnrolment::~AvantageFilesEnrolment() = default;

AvantageEnrolment AvantageFilesEnrolment::read(const QString &epnum)
{
    using avantage::AvaTable;
    if (!files_) {
        auto f = std::make_unique<Files>();
        f->employees = AvaTable::open(folder_, s("EMPLOY"), true);
        f->employees->setOrder(s("EPNUM"));
        f->suppliers = AvaTable::open(folder_, s("FOURNI"), true);
        f->suppliers->setOrder(s("FNUM"));
        auto deductions = AvaTable::open(folder_, s("EMPDED"), true);
        for (bool more = deductions->first(); more; more = deductions->next()) {
            const QString who = deductions->text(s("EPNUM"));
            if (const auto k = slot(deductions->text(s("ECODDED")), who, "déduction"))
                f->deductions[who][*k] = {deductions->number(s("EFIXEMP")),
                                          deductions->number(s("EPRCEMP"))};
        }
        auto revenues = AvaTable::open(folder_, s("EMPREV"), true);
        for (bool more = revenues->first(); more; more = revenues->next()) {
            const QString who = revenues->text(s("EPNUM"));
            if (const auto k = slot(revenues->text(s("ECODREV")), who, "revenu"))
                f->revenues[who][*k] = revenues->number(s("EFIXREV"));
        }
        files_ = std::move(f);
    }
    AvantageEnrolment a;
    AvaTable &e = *files_->employees;
    if (e.findKey({epnum})) {
        a.found = true;
        a.epnom = e.text(s("EPNOM"));
        a.epnom2 = e.text(s("EPNOM2"));
        a.eadr = e.text(s("EADR"));
        a.epvil = e.text(s("EPVIL"));
        a.ecod = e.text(s("ECOD"));
        a.enas = e.text(s("ENAS"));
        a.eflagrev = e.text(s("EFLAGREV"));
        a.eflagded = e.text(s("EFLAGDED"));
        a.esal = e.number(s("ESAL"));
        a.enbrhre = e.number(s("ENBRHRE"));
        a.epourvac = e.number(s("EPOURVAC"));
        a.evad = e.number(s("EVAD"));
        a.eperi = e.number(s("EPERI"));
    }
    a.deductions = files_->deductions[epnum];
    a.revenues = files_->revenues[epnum];
    AvaTable &supplier = *files_->suppliers;
    if (supplier.findKey({s("000000") + epnum})) {
        a.tps = !supplier.text(s("FNUMTPS")).trimmed().isEmpty();
        a.tvq = !supplier.text(s("FNUMTVQ")).trimmed().isEmpty();
    }
    return a;
}

}  // namespace lumbra::pay
