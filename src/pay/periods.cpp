#include "pay/periods.h"
#include "data/operation_lock.h"
#include "app/text.h"

#include "app/errors.h"
#include "data/avantage/ava_table.h"
#include "data/record_writer.h"
#include "data/transaction.h"
#include "pay/evad_journal.h"
#include "pay/pay_settings.h"
#include "data/bound_sql.h"

#include <QLocale>
#include <QSqlQuery>

namespace lumbra::pay {

namespace {

int countOf(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q = data::BoundSql{sql, {}}.run(db);
    return q.next() ? q.value(0).toInt() : 0;
}

/// Copies, through the writer, each row of rows into a new row of table, taking the
/// given columns.
int appendCopies(data::RecordWriter &writer, const QString &table,
                 const std::vector<QVariantMap> &rows, const QStringList &columns)
{
    for (const QVariantMap &source : rows) {
        QVariantMap known;
        for (const QString &c : columns)
            known.insert(c, source.value(c));
        data::Record copy = writer.newRecord(table, known);
        for (auto it = known.cbegin(); it != known.cend(); ++it)
            copy.setValue(it.key(), it.value());
        writer.post(copy);
    }
    return int(rows.size());
}

/// The archived columns of a pay: the remarks, the flags and the CUM_ columns stay
/// behind. The ID goes along, as the archive keeps the pay's own.
QStringList archivedPayColumns()
{
    QStringList c = {u("ID"), u("EPNUM"), u("CONTRAT"), u("DATE_FIN"), u("EPOUR_VAC")};
    for (int n = 1; n <= avantage::kOtherCount; ++n)
        c << u("AUTRD%1").arg(n);
    for (int n = 1; n <= avantage::kOtherCount; ++n)
        c << u("AUTD%1").arg(n);
    c << u("VACACC") << u("VACPAY") << u("VACPAY_P") << u("GBRUTHOM") << u("GBRUTMAC")
      << u("GBRUTCON") << u("AVANCE_H") << u("AVANCE_M") << u("AVANCE_C") << u("TPS") << u("TVQ")
      << u("NB_SEMAINE") << u("NB_HRE_CHO");
    return c;
}

/// Every column of TRAV_PAY but its ID.
QStringList archivedLineColumns()
{
    return {u("EPNUM"),     u("DATE_FIN"),  u("CODE_ACT"), u("PROJET"),   u("CONTRAT"),
            u("CLASSE"),    u("TAUX"),      u("QUANTITE"), u("MONTANT"),  u("DATE_MESU"),
            u("NO_FEUILLE"), u("CODEARB"),  u("VOLUME"),   u("NB_TIGE_N"), u("EQUIPE"),
            u("RETARDE"),   u("PAYE"),      u("TRANS_PAY"), u("TYPE_ACT")};
}

void refuseUnlessStartable(QSqlDatabase db, const QString &avantageFolder, const QDate &start,
                           const QString &end)
{
    if (countOf(db, u("SELECT count(*) FROM SDERP WHERE TRANS_PAIE = 0 OR TRANS_PAIE IS NULL")) > 0)
        throw UserError(untransferredPayMessage());
    // An end date outside the calendar would re-date every kept line to it after the
    // period was already closed.
    if (end.isEmpty() || !periodEndChoices(avantageFolder).contains(end))
        throw UserError(u("Choisissez la date de fin parmi les dates de période du calendrier "
                          "de paie d'AVANTAGE."));
    if (!start.isValid())
        throw UserError(u("La date de début de la période n'est pas valide."));
    // A period closes once: a new one ending on or before the current end would
    // archive its pays under a period already closed (and transferred).
    const PaySettings current = readPaySettings(db);
    const QString &currentEnd = current.periodEnd;
    if (QDate::fromString(currentEnd, u("yyyy/MM/dd")).isValid()) {
        // The same start again (a retry after a stop): its leftovers were finished above.
        if (end == currentEnd && periodDateText(start) == current.periodStart)
            throw UserError(
                u("La période du %1 au %2 est déjà partie.").arg(current.periodStart, end));
        if (end <= currentEnd)  // text order is date order
            throw UserError(u("La date de fin %1 ne suit pas celle de la période courante (%2) : "
                              "choisissez une date de fin plus tardive.")
                                .arg(end, currentEnd));
        const QDate expected = nextPeriodStart(db);
        if (start != expected)
            throw UserError(u("La nouvelle période commence le %1, lendemain de la fin de la "
                              "période courante (%2) : choisissez cette date de début.")
                                .arg(periodDateText(expected), currentEnd));
    } else if (periodDateText(start) > end) {
        throw UserError(u("La date de début %1 suit la date de fin %2 : choisissez une date de "
                          "début qui la précède.")
                            .arg(periodDateText(start), end));
    }
    vacationPosition(db);
}

}  // namespace

QString untransferredPayMessage()
{
    return u("Impossible il y a des paies non transférrées !!");
}

QStringList periodEndDates(const QString &avantageFolder)
{
    auto calendar = avantage::AvaTable::open(avantageFolder, u("PERIOD"), true);
    QStringList dates;
    if (!calendar->first())
        return dates;
    for (int n = 1; n <= 52; ++n)
        dates << calendar->text(u("Gdate%1").arg(n));
    return dates;
}

QStringList periodEndChoices(const QString &avantageFolder)
{
    QStringList dates = periodEndDates(avantageFolder);
    QList<QDate> valid;
    for (const QString &text : dates) {
        const QDate d = QDate::fromString(text, u("yyyy/MM/dd"));
        if (d.isValid())
            valid << d;
    }
    if (valid.isEmpty())
        return dates;
    // The spacing of the calendar's last two dates: a week for a weekly pay.
    qint64 step = valid.size() >= 2 ? valid[valid.size() - 2].daysTo(valid.last()) : 7;
    if (step < 1 || step > 31)
        step = 7;
    const int lastYear = valid.last().year() + 1;
    for (QDate d = valid.last().addDays(step); d.year() <= lastYear; d = d.addDays(step))
        dates << periodDateText(d);
    return dates;
}

QString periodDateText(const QDate &date)
{
    return QLocale::c().toString(date, u("yyyy/MM/dd"));
}

QDate nextPeriodStart(QSqlDatabase db)
{
    const QDate currentEnd = QDate::fromString(readPaySettings(db).periodEnd, u("yyyy/MM/dd"));
    return currentEnd.isValid() ? currentEnd.addDays(1) : QDate::currentDate();
}

PeriodStartCounts startPeriod(data::RecordWriter &writer, const QString &avantageFolder,
                              const QDate &start, const QString &end, const StageHook &hook)
{
    QSqlDatabase db = writer.database();
    const data::OperationLock lock(db, data::operation::periodStart());
    const auto stage = [&](std::string_view name) {
        if (hook)
            hook(name);
    };
    CumulativeCounts balances;
    replayLeftovers(db, avantageFolder, balances);
    refuseUnlessStartable(db, avantageFolder, start, end);
    const int posVac = vacationPosition(db);
    stage("checked");

    PeriodStartCounts counts;
    data::Transaction tx(db);

    // Cumulatives per employee and contract; vacation paid drawn from EVAD.
    const auto pays = selectRows(db, u("SELECT * FROM SDERP ORDER BY ID"));
    std::map<QString, double> balanceChanges;
    for (const QVariantMap &pay : pays) {
        bool created = false;
        const QString epnum = pay.value(u("EPNUM")).toString();
        data::Record row = cumulativeRow(writer, epnum, pay.value(u("CONTRAT")).toString(), &created);
        addPayToCumulative(row, pay, 1, posVac);
        writer.post(row);
        ++(created ? counts.cumulativesCreated : counts.cumulativesUpdated);
        balanceChanges[epnum] -= pay.value(u("VACPAY_P")).toDouble();
    }
    counts.balancesChanged = journalBalanceChanges(db, avantageFolder, balanceChanges);
    stage("cumulatives");

    counts.paysArchived = appendCopies(writer, u("PAYEE"), pays, archivedPayColumns());
    stage("pay-history");

    // A line is paid when its employee has a pay of the line's period.
    data::execBound(db, u("UPDATE Tra_real SET TRANS_PAY = EXISTS (SELECT 1 FROM SDERP "
                               "WHERE SDERP.EPNUM = Tra_real.EPNUM "
                               "AND SDERP.DATE_FIN = Tra_real.DATE_FIN)"));
    stage("paid-flags");

    counts.linesArchived = appendCopies(
        writer, u("TRAV_PAY"),
        selectRows(db, u("SELECT * FROM Tra_real WHERE RETARDE = 0 AND TRANS_PAY = 1 ORDER BY rowid")),
        archivedLineColumns());
    stage("work-history");

    // Postponed and repeating lines stay for the next period.
    counts.linesDeleted =
        data::execBound(db, u("DELETE FROM Tra_real WHERE RETARDE = 0 AND PAYE = 0"));
    data::execBound(db, u("DELETE FROM SDERP"));
    data::execBound(db, u("DELETE FROM Emp_pay"));
    counts.linesKept = countOf(db, u("SELECT count(*) FROM Tra_real"));
    stage("emptied");

    data::Record constant = editPaySettings(writer);
    constant.setValue(u("DATE_DEBUT"), periodDateText(start));
    constant.setValue(u("DATE_FIN"), end);
    savePaySettings(writer, constant);
    data::execBound(db, u("UPDATE Tra_real SET DATE_FIN = ? WHERE DATE_FIN IS NOT ?"),
                         {end, end});
    stage("dated");

    commitThenApplyBalances(tx, db, avantageFolder, hook, balances);
    counts.balanceConflicts = balances.balanceConflicts;
    return counts;
}

}  // namespace lumbra::pay
