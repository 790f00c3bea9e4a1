/*
 * Reports the unreported records of one measurement source (three sheet tables, or skidding
 * records) into inventory, inventory transactions and pay work lines. checkReport and
 * reportMeasurements read the same unreported rows and run the same failure checks.
 * reportMeasurements does both inside its own transaction and refuses the whole report on the
 * first failure. Reporter then walks the rows: it adds sheet volume to the project and species'
 * INVPE row, marks the record reported, and, for each role with a non-zero rate, enrols the member
 * and writes a Tra_real line. Consecutive rows of one project and species form a run, closed by
 * one Transact row; PayBatch recomputes the touched pays at the end.
 */
#include "pay/measurement_report.h"
#include "app/text.h"

#include "app/errors.h"
#include "data/data_module.h"
#include "data/transaction.h"
#include "pay/pay_context.h"
#include "pay/pay_entry.h"
#include "pay/pay_rules_transferred.h"
#include "pay/pay_rules_work.h"
#include "data/bound_sql.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariantMap>

#include <vector>

namespace lumbra::pay {

namespace {

using data::BoundSql;

/// A paid role of a record: its member, activity and rate columns, the amount
/// column of a sheet, and whether it is the machine (whose lines are of type "M").
struct Role {
    const char *member;
    const char *activity;
    const char *rate;
    // Read only for stem sheets; skidding roles leave it null.
    const char *amount;
    // Names the role in the message for a rate without a member.
    const char *caption;
    bool machine;
};

// Two skidders (man and machine) and four cutters; DEBARD_M is the only machine role.
constexpr Role kSheetRoles[] = {
    {"DEBARD_H", "ACT_DEBH", "PRIX_DEBH", "MONT_D_H", "Déb. h", false},
    {"DEBARD_M", "ACT_DEBM", "PRIX_DEBM", "MONT_D_M", "Déb.m", true},
    {"BUCHERON1", "ACT_BUC1", "PRIX_BUC1", "MONT_C_1", "Coupe 1", false},
    {"BUCHERON2", "ACT_BUC2", "PRIX_BUC2", "MONT_C_2", "Coupe 2", false},
    {"BUCHERON3", "ACT_BUC3", "PRIX_BUC3", "MONT_C_3", "Coupe 3", false},
    {"BUCHERON4", "ACT_BUC4", "PRIX_BUC4", "MONT_C_4", "Coupe 4", false},
};

// Skidding records have no amount column, so amount stays null.
constexpr Role kSkiddingRoles[] = {
    {"MACHINE", "ACT_M", "TAUX_M", nullptr, "Machine", true},
    {"HOMME", "ACT_H", "TAUX_H", nullptr, "Débardeur", false},
};

/// The member number that stands for nobody.
const QString kNobody = QStringLiteral("0000");

// A source's table, the flag column set once a record is reported, the roles it pays, and the
// TYPE_TRANS of its run transactions.
struct SourceInfo {
    const char *table;
    const char *reportedFlag;
    std::vector<Role> roles;
    const char *transactionType;
};

// The three sheet sources share the roles, the REPORT_C flag and type "P". Skidding leaves the
// switch and gets Debardsc with REPORT_I and type "B".
SourceInfo info(ReportSource source)
{
    const std::vector<Role> sheetRoles(std::begin(kSheetRoles), std::end(kSheetRoles));
    switch (source) {
    case ReportSource::Apparent:
        return {"Mesuapp", "REPORT_C", sheetRoles, "P"};
    case ReportSource::Stems:
        return {"Mesutig", "REPORT_C", sheetRoles, "P"};
    case ReportSource::BoardFeet:
        return {"Mesupmp", "REPORT_C", sheetRoles, "P"};
    case ReportSource::Skidding:
        break;
    }
    return {"Debardsc", "REPORT_I",
            std::vector<Role>(std::begin(kSkiddingRoles), std::end(kSkiddingRoles)), "B"};
}

/// The unreported records of a source, in table order, each with its rowid.
std::vector<QVariantMap> unreported(QSqlDatabase db, const SourceInfo &source)
{
    // coalesce counts a NULL flag as unreported. The rowid is exposed as ROWID_ so that
    // markReported can load the record again.
    QSqlQuery q = BoundSql{QStringLiteral("SELECT rowid AS ROWID_, * FROM %1 WHERE coalesce(%2, 0) = 0 "
                                          "ORDER BY rowid")
                               .arg(u(source.table), u(source.reportedFlag)),
                           {}}
                      .run(db);
    // The names once for all the rows: a sheet has some seventy columns.
    QStringList names;
    const QSqlRecord columns = q.record();
    for (int i = 0; i < columns.count(); ++i)
        names << columns.fieldName(i).toUpper();
    std::vector<QVariantMap> rows;
    while (q.next()) {
        QVariantMap row;
        for (int i = 0; i < names.size(); ++i)
            row.insert(names[i], q.value(i));
        rows.push_back(std::move(row));
    }
    return rows;
}

QString text(const QVariantMap &row, const char *column)
{
    // A column absent from the row gives an empty string here and 0 in number.
    return row.value(u(column)).toString();
}

double number(const QVariantMap &row, const char *column)
{
    return row.value(u(column)).toDouble();
}

// found is false when no PROJET row has the code; the three texts are trimmed.
struct Project {
    bool found = false;
    QString contract, reportInventory, owner;
};

// When codes repeat, the first row by rowid is used.
Project project(QSqlDatabase db, const QString &code)
{
    QSqlQuery q = BoundSql{QStringLiteral("SELECT CONTRAT, REPORT_I, ID_PROP FROM PROJET "
                                          "WHERE PROJET = ? ORDER BY rowid LIMIT 1"),
                           {code}}
                      .run(db);
    if (!q.next())
        return {};
    return {true, q.value(0).toString().trimmed(), q.value(1).toString().trimmed(),
            q.value(2).toString().trimmed()};
}

bool isNobody(const QString &member)
{
    // Trimmed first, so both "   " and " 0000 " mean nobody.
    return member.trimmed().isEmpty() || member.trimmed() == kNobody;
}

/// The contract of a role's line: the project's, else the activity's.
QString lineContract(QSqlDatabase db, const Project &p, const QString &activity)
{
    // The project's contract wins. An empty or unknown activity gives an empty contract.
    if (p.found && !p.contract.isEmpty())
        return p.contract;
    return activityContract(db, activity).value_or(QString());
}

/// What names a record in the messages.
QString recordName(ReportSource source, const QVariantMap &row)
{
    if (source == ReportSource::Skidding)
        return QStringLiteral("Le débardage sans coupe du projet %1").arg(text(row, "PROJET"));
    return QStringLiteral("La feuille no. %1").arg(text(row, "NO_FEUILLE"));
}

/// The first reason the record fails the checks; empty when it passes. periodEnd: the
/// current period's end, trimmed.
QString failure(QSqlDatabase db, ReportSource source, const SourceInfo &info, const QVariantMap &row,
                const QString &periodEnd)
{
    // The checks run in a fixed order and the first failure is returned: the project exists; if
    // the project has no contract, every activity filled in has one; no rate lacks a member; no
    // paid member's pay is already transferred.
    const bool skidding = source == ReportSource::Skidding;
    const Project p = project(db, text(row, "PROJET"));
    if (!p.found) {
        return skidding ? QStringLiteral("Le projet no. %1 n'a pas de projet valide ")
                              .arg(text(row, "PROJET"))
                        : QStringLiteral("La feuille no. %1 n'a pas de projet valide ")
                              .arg(text(row, "NO_FEUILLE"));
    }
    // Activity contracts matter only when the project has none, as in lineContract.
    if (p.contract.isEmpty()) {
        for (const Role &role : info.roles) {
            const QString activity = text(row, role.activity).trimmed();
            if (activity.isEmpty())
                continue;
            const std::optional<QString> contract = activityContract(db, activity);
            if (contract && !contract->isEmpty())
                continue;
            QString message = skidding ? QStringLiteral("Debardage sans coupe sans contrat valide ")
                                       : QStringLiteral("La feuille no. %1 n'a pas de contrat valide ")
                                             .arg(text(row, "NO_FEUILLE"));
            // An activity that does not exist gives a line no contract either: say which.
            if (!contract)
                message += QStringLiteral("(activité « %1 » inexistante) ").arg(activity);
            return message;
        }
    }
    for (const Role &role : info.roles) {
        // Example: PRIX_BUC2 at 12.5 with BUCHERON2 "0000" fails with « Coupe 2 ».
        if (number(row, role.rate) != 0 && isNobody(text(row, role.member))) {
            return QStringLiteral("%1 a un taux sans employé (« %2 »). ")
                .arg(recordName(source, row), u(role.caption));
        }
    }
    // A line added to a pay already booked in AVANTAGE would never be booked: the
    // record waits for the next period.
    for (const Role &role : info.roles) {
        const QString member = text(row, role.member).trimmed();
        // Roles without a rate or a member write no line in toPay, so they cannot touch a
        // transferred pay.
        if (number(row, role.rate) == 0 || isNobody(member))
            continue;
        const QString contract = lineContract(db, p, text(row, role.activity).trimmed());
        if (payRowTransferred(db, member, contract, periodEnd)) {
            return QStringLiteral("%1 ajouterait des lignes à la paie de l'employé %2 "
                                  "(contrat %3), déjà transférée dans AVANTAGE : elle ne peut "
                                  "plus être modifiée avant le début de la prochaine période.")
                .arg(recordName(source, row), member, contract);
        }
    }
    return {};
}

/// A new inventory identifier that no inventory row uses yet.
QString newInventoryIdentifier(QSqlDatabase db)
{
    // Draws identifiers until one is found that INVPE does not hold; an invalid cached value means
    // there is no such row.
    for (;;) {
        const QString id = data::TDataModule1::VkRandom();
        if (!data::cachedFirstValue(db, QStringLiteral("SELECT 1 FROM INVPE WHERE ID_TRANSAC = ?"),
                                    {id})
                 .isValid())
            return id;
    }
}

/// The owner of a project: the prescription's property in the geomatics database,
/// else the project's own.
QString owner(QSqlDatabase db, const QString &projectCode, const Project &p)
{
    // The prescription's property is looked up in the geo schema by the project code; it wins
    // whenever a row is found.
    const QVariant property = data::cachedFirstValue(
        db,
        QStringLiteral("SELECT id_prop FROM geo.Inf_pres WHERE No_presc = ? "
                       "ORDER BY rowid LIMIT 1"),
        {projectCode});
    if (property.isValid())
        return property.toString().trimmed();
    return p.owner;
}

/// The inventory row of a project and species, by rowid; 0 when none.
qint64 inventoryRow(QSqlDatabase db, const QString &projectCode, const QString &species)
{
    // An invalid value converts to 0, which callers read as no row.
    return data::cachedFirstValue(db,
                                  QStringLiteral("SELECT rowid FROM INVPE WHERE PROJET = ? "
                                                 "AND CODEARB = ? ORDER BY rowid LIMIT 1"),
                                  {projectCode, species})
        .toLongLong();
}

/// A sheet's wood was skidded when a skidder is on it, or when nobody is (the
/// volume then counts as skidded as well as cut).
bool skidded(const QVariantMap &row)
{
    // Example: DEBARD_H and DEBARD_M are "0000" and BUCHERON1 is "0123", so the sheet was not
    // skidded. With every role nobody it counts as skidded.
    if (!isNobody(text(row, "DEBARD_H")) || !isNobody(text(row, "DEBARD_M")))
        return true;
    for (const Role &role : kSheetRoles) {
        if (!isNobody(text(row, role.member)))
            return false;
    }
    return true;
}

// Reports checked rows in one pass. It keeps the counts, a cache of projects, and the current run:
// its key, its inventory identifier and its total volume.
class Reporter {
public:
    // The period end is read once; anything that is not a yyyy/MM/dd date throws before anything
    // is written.
    Reporter(data::RecordWriter &writer, ReportSource source, EnrolmentSource &avantage)
        : writer_(writer), db_(writer.database()), source_(source), info_(info(source)),
          avantage_(avantage), periodEnd_(currentPeriodEnd(db_).trimmed())
    {
        if (!QDate::fromString(periodEnd_, u("yyyy/MM/dd")).isValid())
            throw UserError(u("Aucune période de paie en cours : démarrez une période avant de reporter."));
    }

    /// Reports rows, the source's unreported records as checked.
    ReportCounts run(const std::vector<QVariantMap> &rows,
                     const std::function<void(const QString &)> &progress)
    {
        for (const QVariantMap &row : rows) {
            // The NUL between project and species keeps "AB"+"C" apart from "A"+"BC". Rows are in
            // rowid order, so a project and species interrupted by another pair makes two runs.
            const QString key = text(row, "PROJET").toUpper() + QChar(0) + text(row, "CODEARB").toUpper();
            // The previous run is closed before this row adds to the new one.
            if (key != runKey_)
                finishRun();
            runKey_ = key;
            if (source_ == ReportSource::Skidding)
                skiddingToInventory(row);
            else
                sheetToInventory(row);
            markReported(row);
            ++counts_.records;
            if (progress)
                progress(source_ == ReportSource::Skidding ? text(row, "PROJET") : text(row, "NO_FEUILLE"));
            // The pay lines come after the inventory and after the record is marked.
            toPay(row);
        }
        finishRun();
        return counts_;
    }

private:
    void sheetToInventory(const QVariantMap &row)
    {
        const QString code = text(row, "PROJET");
        const Project &p = projectOf(code);
        // Unknown projects and projects with REPORT_I "N" in any case add no volume, so they add
        // nothing to the run's total either.
        if (!p.found || p.reportInventory.toUpper() == QLatin1String("N"))
            return;
        const QString species = text(row, "CODEARB");
        const QString ownerId = owner(db_, code, p);
        const double net = number(row, "TOTAL_NET");
        const bool wasSkidded = skidded(row);
        data::Record inventory;
        // An existing row keeps its owner unless one is known, and gets the net volume added to
        // cut, and to skidded when the sheet was skidded.
        if (const qint64 rowId = inventoryRow(db_, code, species)) {
            inventory = writer_.load(u("INVPE"), rowId);
            writer_.edit(inventory);
            if (!ownerId.isEmpty())
                inventory.setValue(u("ID_PROP"), ownerId);
            inventory.setValue(u("VOL_COUPE"), inventory.number(u("VOL_COUPE")) + net);
            if (wasSkidded)
                inventory.setValue(u("VOL_DEBARD"), inventory.number(u("VOL_DEBARD")) + net);
        } else {
            // A new row gets a fresh identifier and PROVENANCE "R"; its delivered and adjusted
            // volumes start at zero.
            inventory = writer_.newRecord(u("INVPE"), {{u("ID_TRANSAC"), newInventoryIdentifier(db_)}});
            inventory.setValue(u("ID_TRANSAC"), inventory.value(u("ID_TRANSAC")));
            inventory.setValue(u("ID_PROP"), ownerId);
            inventory.setValue(u("PROJET"), code);
            inventory.setValue(u("CODEARB"), species);
            inventory.setValue(u("PROVENANCE"), u("R"));
            inventory.setValue(u("VOL_COUPE"), net);
            inventory.setValue(u("VOL_DEBARD"), wasSkidded ? net : 0.0);
            inventory.setValue(u("VOL_LIVRE"), 0.0);
            inventory.setValue(u("VOL_AJUST"), 0.0);
        }
        writer_.post(inventory);
        // The identifier of the last row posted becomes the run's transaction identifier.
        runInventory_ = inventory.text(u("ID_TRANSAC"));
        runTotal_ += net;
    }

    /// Skidding records touch no inventory row; their run's transaction goes on the
    /// project and species' row when there is one.
    void skiddingToInventory(const QVariantMap &row)
    {
        if (const qint64 rowId = inventoryRow(db_, text(row, "PROJET"), text(row, "CODEARB"))) {
            const QVariant id = data::cachedFirstValue(
                db_, u("SELECT ID_TRANSAC FROM INVPE WHERE rowid = ?"), {rowId});
            if (id.isValid())
                runInventory_ = id.toString();
        }
        // The volume is counted even with no inventory row; finishRun then writes nothing, since
        // the identifier is empty.
        runTotal_ += number(row, "VOLUME");
    }

    void markReported(const QVariantMap &row)
    {
        // Loaded through the ROWID_ captured by unreported.
        data::Record record = writer_.load(u(info_.table), row.value(u("ROWID_")).toLongLong());
        writer_.edit(record);
        record.setValue(u(info_.reportedFlag), true);
        writer_.post(record);
    }

    void finishRun()
    {
        // Example: a run of two sheets netting 3.2 and 4.8 gives one Transact of 8.0, dated at the
        // period end. A zero total or an unknown identifier writes nothing. The run is reset in
        // every case.
        if (runTotal_ != 0 && !runInventory_.isEmpty()) {
            data::Record t = writer_.newRecord(u("Transact"), {{u("ID_TRANSAC"), runInventory_}});
            t.setValue(u("ID_TRANSAC"), runInventory_);
            t.setValue(u("DATE_TRANS"), QDate::fromString(periodEnd_, u("yyyy/MM/dd")).startOfDay());
            t.setValue(u("TYPE_TRANS"), u(info_.transactionType));
            t.setValue(u("LIVREE"), false);
            t.setValue(u("REMARQUE"), u("paie finissant le ") + periodEnd_);
            t.setValue(u("VOLUME"), runTotal_);
            writer_.post(t);
            ++counts_.transactions;
        }
        runTotal_ = 0;
        runInventory_.clear();
    }

    void toPay(const QVariantMap &row)
    {
        const bool skidding = source_ == ReportSource::Skidding;
        const Project &p = projectOf(text(row, "PROJET"));
        for (const Role &role : info_.roles) {
            const double rate = number(row, role.rate);
            // A zero-rate role gets neither an enrolment nor a line.
            if (rate == 0)
                continue;
            const QString member = text(row, role.member).trimmed();
            // Enrolment comes before the line. With the Sheets and Skidding forms, a member
            // missing from AVANTAGE is still enrolled.
            enrol(member);
            const QString activity = text(row, role.activity).trimmed();
            data::Record line = writer_.newRecord(
                u("Tra_real"), {{u("EPNUM"), member}, {u("DATE_FIN"), periodEnd_}});
            line.setValue(u("DATE_FIN"), periodEnd_);
            line.setValue(u("EPNUM"), member);
            line.setValue(u("PROJET"), text(row, "PROJET"));
            line.setValue(u("CODEARB"), text(row, "CODEARB"));
            line.setValue(u("CODE_ACT"), activity);
            line.setValue(u("TAUX"), rate);
            // Skidding pays on VOLUME and sheets on TOTAL_NET; the same value fills QUANTITE and
            // VOLUME.
            const double quantity = skidding ? number(row, "VOLUME") : number(row, "TOTAL_NET");
            line.setValue(u("QUANTITE"), quantity);
            line.setValue(u("VOLUME"), quantity);
            if (!skidding) {
                line.setValue(u("NO_FEUILLE"), text(row, "NO_FEUILLE"));
                line.setValue(u("EQUIPE"), text(row, "EQUIPE"));
            }
            // A stem sheet prices each role by class: the line carries the role's
            // amount, its rate being that amount per stem.
            if (source_ == ReportSource::Stems && quantity != 0) {
                const double amount = number(row, role.amount);
                line.setValue(u("MONTANT"), amount);
                line.setValue(u("TAUX"), amount / quantity);
            }
            // Machine roles are always "M"; the other roles take their type from the activity.
            line.setValue(u("TYPE_ACT"), role.machine ? u("M") : activityType(activity, skidding));
            line.setValue(u("CONTRAT"), lineContract(db_, p, activity));
            writer_.post(line);
            ++counts_.lines;
        }
    }

    /// The activity's type from its first rate; "H" when it has none (skidding
    /// records leave it empty, and the work-line rule gives it the same "H").
    QString activityType(const QString &activity, bool skidding)
    {
        // The activity's first TAUX row by rowid gives the type.
        const QVariant type = data::cachedFirstValue(
            db_, u("SELECT TYPE_ACT FROM TAUX WHERE CODE_ACT = ? ORDER BY rowid LIMIT 1"),
            {activity});
        if (type.isValid())
            return type.toString();
        return skidding ? QString() : u("H");
    }

    /// The project of a code, read once per report (the report writes no project).
    const Project &projectOf(const QString &code)
    {
        // Not-found results are cached too. The returned reference stays valid, since std::map
        // nodes never move.
        auto it = projects_.find(code);
        if (it == projects_.end())
            it = projects_.emplace(code, project(db_, code)).first;
        return it->second;
    }

    void enrol(const QString &member)
    {
        // The form follows the source, so skidding members are enrolled without ECOD and
        // VAC_ACC_PR.
        const EnrolmentForm form =
            source_ == ReportSource::Skidding ? EnrolmentForm::Skidding : EnrolmentForm::Sheets;
        if (enrolEmployee(writer_, avantage_, member, form) == Enrolment::Enrolled)
            ++counts_.employeesAdded;
    }

    data::RecordWriter &writer_;
    QSqlDatabase db_;
    ReportSource source_;
    SourceInfo info_;
    EnrolmentSource &avantage_;
    QString periodEnd_;
    ReportCounts counts_;
    // Empty at the start, so the first row's finishRun finds a zero total and writes nothing.
    QString runKey_;
    QString runInventory_;
    double runTotal_ = 0;
    std::map<QString, Project> projects_;
};

}  // namespace

QString reportSourceLetter(ReportSource source)
{
    switch (source) {
    case ReportSource::Apparent:
        return u("A");
    case ReportSource::Stems:
        return u("T");
    case ReportSource::Skidding:
        return u("B");
    case ReportSource::BoardFeet:
        return u("P");
    }
    // Reached only by a value outside the four listed.
    return {};
}

std::optional<ReportSource> reportSourceFromLetter(const QString &letter)
{
    // Case-insensitive: "b" gives Skidding; an unknown letter gives nullopt.
    for (ReportSource source : {ReportSource::Apparent, ReportSource::Stems, ReportSource::Skidding,
                                ReportSource::BoardFeet}) {
        if (letter.compare(reportSourceLetter(source), Qt::CaseInsensitive) == 0)
            return source;
    }
    return std::nullopt;
}

namespace {

/// The checks of rows, the source's unreported records.
ReportCheck checkRows(QSqlDatabase db, ReportSource source, const std::vector<QVariantMap> &rows)
{
    const SourceInfo i = info(source);
    // One read transaction: each check's statements are parsed once for all records.
    data::Transaction reading(db);
    const QString periodEnd = currentPeriodEnd(db).trimmed();
    ReportCheck check;
    for (const QVariantMap &row : rows) {
        ++check.unreported;
        // Each failing record adds only its first failure, while unreported counts every row.
        if (const QString why = failure(db, source, i, row, periodEnd); !why.isEmpty())
            check.failures << why;
    }
    return check;
}

}  // namespace

ReportCheck checkReport(QSqlDatabase db, ReportSource source)
{
    // Reads the rows outside any transaction of its own, before the checks run.
    return checkRows(db, source, unreported(db, info(source)));
}

ReportCounts reportMeasurements(data::RecordWriter &writer, ReportSource source,
                                EnrolmentSource &avantage,
                                const std::function<void(const QString &)> &progress)
{
    QSqlDatabase db = writer.database();
    // Checked inside the report's transaction: what was checked is what is reported.
    data::Transaction transaction(db);
    // Read and checked inside the report's transaction; the first failure throws before anything
    // is written.
    const std::vector<QVariantMap> rows = unreported(db, info(source));
    const ReportCheck check = checkRows(db, source, rows);
    if (!check.passes())
        throw data::RuleRefusal(check.failures.first());
    // Each pay row the lines touch is recomputed once, at the end.
    PayBatch batch(writer);
    Reporter reporter(writer, source, avantage);
    const ReportCounts counts = reporter.run(rows, progress);
    // Finished before the commit, so the recomputed pays belong to the same transaction as the
    // lines.
    batch.finish();
    transaction.commit();
    return counts;
}

}  // namespace lumbra::pay
