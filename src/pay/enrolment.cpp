/*
 * Adds an employee to Emp_pay from AVANTAGE data read through an EnrolmentSource.
 * AvantageFilesEnrolment is the source backed by the AVANTAGE tables; on first use it reads all
 * standing deductions and revenues into maps, then reuses them. enrolEmployee returns early for an
 * already enrolled employee. For pay entry it refuses an unknown employee and asks before going on
 * when current-period pay rows exist. It then writes the Emp_pay row, and for pay entry an Employ
 * copy, in one transaction. The form decides which fields are copied and whether the flags are
 * rebuilt and the slots zeroed.
 */
#include "pay/enrolment.h"
#include "app/text.h"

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

/// A code of a standing revenue or deduction: 1 to 20, the pay's slots. Others
/// are left out with a note in the log, never a failing column name.
std::optional<int> slot(const QString &code, const QString &epnum, const char *what)
{
    bool ok = false;
    // The code is trimmed, so " 7" counts as 7. Values such as "0", "21" or "abc" are logged and
    // dropped.
    const int k = code.trimmed().toInt(&ok);
    if (ok && k >= 1 && k <= kSlots)
        return k;
    qCWarning(lcEnrolment) << "code de" << what << code << "de l'employé" << epnum
                           << "hors 1 à 20 : ignoré";
    return std::nullopt;
}

bool isEnrolled(QSqlDatabase db, const QString &epnum)
{
    return firstValue(db, u("SELECT COUNT(*) FROM Emp_pay WHERE EPNUM = ?"), {epnum}).toInt() > 0;
}

bool hasPayRows(QSqlDatabase db, const QString &epnum)
{
    // Only rows of the current period end count; earlier periods never prompt the question.
    return firstValue(db, u("SELECT COUNT(*) FROM SDERP WHERE EPNUM = ? AND DATE_FIN = ?"),
                      {epnum, currentPeriodEnd(db)})
               .toInt()
           > 0;
}

/// "O" at each slot the standing rows name, "N" elsewhere.
template <class Map>
QString flagsOf(const Map &standing)
{
    // For example, standing slots 2 and 5 give "NONNO" followed by N up to kSlots. The index
    // entry.first - 1 relies on keys from 1 to kSlots, which slot() ensures.
    QString flags(kSlots, QLatin1Char('N'));
    for (const auto &entry : standing)
        flags[entry.first - 1] = QLatin1Char('O');
    return flags;
}

/// The local list of employees keeps its own copy, added once.
void addLocalCopy(data::RecordWriter &writer, const QString &epnum, const AvantageEnrolment &a)
{
    // An existing Employ row is left as it is, even when its data differs from AVANTAGE.
    if (firstValue(writer.database(), u("SELECT COUNT(*) FROM Employ WHERE EPNUM = ?"), {epnum})
            .toInt()
        > 0)
        return;
    data::Record local = writer.newRecord(u("Employ"));
    local.setValue(u("EPNUM"), epnum);
    local.setValue(u("EPNOM"), a.epnom);
    local.setValue(u("EPNOM2"), a.epnom2);
    local.setValue(u("EADR"), a.eadr);
    local.setValue(u("EVIL"), a.epvil);
    local.setValue(u("ECOD"), a.ecod);
    // EPOURVAC and EVAD are stored as text, so 4.5 is written as "4.5".
    local.setValue(u("EPOURVAC"), QString::number(a.epourvac));
    local.setValue(u("EVAD"), QString::number(a.evad));
    writer.post(local);
}

}  // namespace

QString alreadyPaidQuestion()
{
    return QStringLiteral("Vous avez déjà saisie la paie de cet employé, voulez-vous la modifier ? ");
}

QString enrolledName(const QString &epnom, const QString &epnom2)
{
    const db::TableDef *table = db::paySchema().table(u("Emp_pay"));
    const db::ColumnDef *column = table ? table->column(u("EPNOM")) : nullptr;
    const QString name = epnom.trimmed() + u(", ") + epnom2;
    // When the table, the column or a positive width is missing, the name is kept whole. Otherwise
    // a 25-character name under a width of 20 is cut to 20. Only epnom is trimmed before the
    // comma.
    return column && column->width > 0 ? name.left(column->width) : name;
}

Enrolment enrolEmployee(data::RecordWriter &writer, EnrolmentSource &avantage,
                        const QString &epnum, EnrolmentForm form)
{
    QSqlDatabase db = writer.database();
    // This check comes before any AVANTAGE read, so no files are opened for an employee who is
    // already enrolled.
    if (isEnrolled(db, epnum))
        return Enrolment::AlreadyEnrolled;
    const AvantageEnrolment a = avantage.read(epnum);
    const bool payEntry = form == EnrolmentForm::PayEntry;
    if (payEntry) {
        // Only pay entry refuses an unknown employee. The other forms enrol one anyway, writing
        // only EPNUM.
        if (!a.found || epnum.isEmpty())
            throw UserError(unknownEmployeeMessage());
        // The question is asked only when pay rows exist; declining returns before any write.
        if (hasPayRows(db, epnum) && !writer.interaction().ask(alreadyPaidQuestion()))
            return Enrolment::Declined;
    }

    data::Transaction tx(db);
    data::Record row = writer.newRecord(u("Emp_pay"), {{u("EPNUM"), epnum}});
    row.setValue(u("EPNUM"), epnum);
    if (a.found) {
        row.setValue(u("EPNOM"), enrolledName(a.epnom, a.epnom2));
        row.setValue(u("EADR"), a.eadr);
        row.setValue(u("EVIL"), a.epvil);
        // The skidding form leaves ECOD and VAC_ACC_PR as the new record has them.
        if (form != EnrolmentForm::Skidding) {
            row.setValue(u("ECOD"), a.ecod);
            row.setValue(u("VAC_ACC_PR"), a.evad);
        }
        row.setValue(u("EPNAS"), a.enas);
        row.setValue(u("EPOURVAC"), a.epourvac);
        row.setValue(u("TAUX"), a.esal);
        row.setValue(u("NB_HRS_ASS"), a.enbrhre);
        row.setValue(u("NB_SEMAINE"), a.eperi);
        // The pay screen rebuilds the flags from the standing rows; the report keeps
        // AVANTAGE's own.
        row.setValue(u("EFLAGREV"), payEntry ? flagsOf(a.revenues) : a.eflagrev);
        row.setValue(u("EFLAGDED"), payEntry ? flagsOf(a.deductions) : a.eflagded);
        // Zeroing first makes a slot without a standing row hold 0. The standing amounts written
        // below then override their own slots. The other forms leave unnamed slots as newRecord
        // gave them.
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
        // Both stay false unless the supplier row is found.
        row.setValue(u("TPS"), a.tps);
        row.setValue(u("TVQ"), a.tvq);
    }
    writer.post(row);
    // The Employ copy is posted in the same transaction, so it exists only if Emp_pay does too.
    if (payEntry)
        addLocalCopy(writer, epnum, a);
    tx.commit();
    return Enrolment::Enrolled;
}

Enrolment enrolEmployee(data::RecordWriter &writer, const QString &avantageFolder,
                        const QString &epnum)
{
    // Each call builds its own source, so the loaded maps last for this one enrolment.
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
    // Everything is loaded on the first read and reused afterwards, so later reads on the same
    // object do not see changes made to the files after that point.
    if (!files_) {
        auto f = std::make_unique<Files>();
        f->employees = AvaTable::open(folder_, u("EMPLOY"), true);
        f->employees->setOrder(u("EPNUM"));
        f->suppliers = AvaTable::open(folder_, u("FOURNI"), true);
        f->suppliers->setOrder(u("FNUM"));
        auto deductions = AvaTable::open(folder_, u("EMPDED"), true);
        // When an employee has two rows for the same slot, the later row overwrites the earlier.
        for (bool more = deductions->first(); more; more = deductions->next()) {
            const QString who = deductions->text(u("EPNUM"));
            if (const auto k = slot(deductions->text(u("ECODDED")), who, "déduction"))
                f->deductions[who][*k] = {deductions->number(u("EFIXEMP")),
                                          deductions->number(u("EPRCEMP"))};
        }
        auto revenues = AvaTable::open(folder_, u("EMPREV"), true);
        for (bool more = revenues->first(); more; more = revenues->next()) {
            const QString who = revenues->text(u("EPNUM"));
            if (const auto k = slot(revenues->text(u("ECODREV")), who, "revenu"))
                f->revenues[who][*k] = revenues->number(u("EFIXREV"));
        }
        files_ = std::move(f);
    }
    AvantageEnrolment a;
    AvaTable &e = *files_->employees;
    if (e.findKey({epnum})) {
        a.found = true;
        a.epnom = e.text(u("EPNOM"));
        a.epnom2 = e.text(u("EPNOM2"));
        a.eadr = e.text(u("EADR"));
        a.epvil = e.text(u("EPVIL"));
        a.ecod = e.text(u("ECOD"));
        a.enas = e.text(u("ENAS"));
        a.eflagrev = e.text(u("EFLAGREV"));
        a.eflagded = e.text(u("EFLAGDED"));
        a.esal = e.number(u("ESAL"));
        a.enbrhre = e.number(u("ENBRHRE"));
        a.epourvac = e.number(u("EPOURVAC"));
        a.evad = e.number(u("EVAD"));
        a.eperi = e.number(u("EPERI"));
    }
    // operator[] inserts an empty map for an employee without standing rows, so the result is
    // simply empty.
    a.deductions = files_->deductions[epnum];
    a.revenues = files_->revenues[epnum];
    AvaTable &supplier = *files_->suppliers;
    // The supplier row is looked up under the employee number with that fixed prefix, matching the
    // FNUM order set above.
    if (supplier.findKey({u("000000") + epnum})) {
        // A non-blank number sets the flag; blanks leave it false.
        a.tps = !supplier.text(u("FNUMTPS")).trimmed().isEmpty();
        a.tvq = !supplier.text(u("FNUMTVQ")).trimmed().isEmpty();
    }
    return a;
}

}  // namespace lumbra::pay
