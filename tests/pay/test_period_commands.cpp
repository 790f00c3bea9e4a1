// The period, cumulative and history commands of lumbra-admin, run as a clerk's
// script runs them, on a copy of the demo installation: a period closed, seen in the
// history, reversed, then the year closed, with the AVANTAGE files still sound.

#include "support/admin_process.h"

#include "data/avantage/ava_table.h"

#include <QDate>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

using Outcome = lumbra::test::AdminOutcome;

class PeriodCommands : public lumbra::test::DemoCopy {
protected:
    void SetUp() override
    {
        DemoCopy::SetUp();
        avantage_ = avantageFolder_;
        db_ = QSqlDatabase::addDatabase(u("QSQLITE"), u("period-commands"));
        db_.setDatabaseName(payDatabase_);
        ASSERT_TRUE(db_.open());
    }
    void TearDown() override
    {
        db_.close();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(u("period-commands"));
    }

    QVariant single(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery q(db_);
        q.prepare(sql);
        for (const QVariant &v : values)
            q.addBindValue(v);
        EXPECT_TRUE(q.exec()) << sql.toStdString();
        return q.next() ? q.value(0) : QVariant();
    }

    double evad(const QString &epnum)
    {
        auto t = lumbra::avantage::AvaTable::open(avantage_, u("EMPLOY"), true);
        t->setOrder(u("EPNUM"));
        return t->findKey({epnum}) ? t->number(u("EVAD")) : -1;
    }

    QString avantage_;
    QSqlDatabase db_;
};

TEST_F(PeriodCommands, CloseSeeReverseAndCloseTheYear)
{
    // The demo's first employee gets a transferred pay of the current period.
    QString epnum;
    {
        auto t = lumbra::avantage::AvaTable::open(avantage_, u("EMPLOY"), true);
        t->setOrder(u("EPNUM"));
        ASSERT_TRUE(t->first());
        epnum = t->text(u("EPNUM"));
    }
    const QString end = single(u("SELECT DATE_FIN FROM CONSTANT")).toString();
    single(u("UPDATE SDERP SET TRANS_PAIE = ?"), {true});
    single(u("INSERT INTO SDERP (EPNUM, CONTRAT, DATE_FIN, GBRUTHOM, VACPAY_P, TRANS_PAIE) "
             "VALUES (?, ?, ?, ?, ?, ?)"),
           {epnum, u("ESSAI-1"), end, 812.5, 12.5, true});
    const int pays = single(u("SELECT count(*) FROM SDERP")).toInt();
    const double vacationPaid =
        single(u("SELECT SUM(VACPAY_P) FROM SDERP WHERE EPNUM = ?"), {epnum}).toDouble();
    const double balance = evad(epnum);

    const Outcome dates = admin({u("period-dates")});
    ASSERT_EQ(dates.code, 0) << dates.err.toStdString();
    const QStringList lines = dates.out.trimmed().split(u'\n');
    EXPECT_EQ(lines[0], u("NO\tDATE_FIN"));
    QStringList ends;
    for (const QString &l : lines.mid(1))
        ends << l.section(u'\t', 1);
    // The dates the period screen offers: AVANTAGE's calendar, then on at the calendar's
    // own spacing to the end of the year after its last date (bug: the calendar only,
    // so the year's first periods could not be started before AVANTAGE renewed it).
    QStringList calendar;
    {
        auto t = lumbra::avantage::AvaTable::open(avantage_, u("PERIOD"), true);
        ASSERT_TRUE(t->first());
        for (int n = 1; n <= 52; ++n)
            calendar << t->text(u("Gdate%1").arg(n));
    }
    ASSERT_GT(ends.size(), calendar.size());
    EXPECT_EQ(ends.mid(0, calendar.size()), calendar);
    const auto day = [](const QString &text) { return QDate::fromString(text, u("yyyy/MM/dd")); };
    const qint64 step = day(calendar[50]).daysTo(day(calendar[51]));
    for (qsizetype i = calendar.size(); i < ends.size(); ++i)
        EXPECT_EQ(day(ends[i - 1]).daysTo(day(ends[i])), step) << ends[i].toStdString();
    const int nextYear = day(calendar.last()).year() + 1;
    EXPECT_EQ(day(ends.last()).year(), nextYear);
    EXPECT_GT(day(ends.last()).addDays(step).year(), nextYear);
    EXPECT_EQ(lines.last().section(u'\t', 0, 0), QString::number(ends.size()));
    const int at = ends.indexOf(end);
    ASSERT_GE(at, 0);
    const QString next = ends.value(at + 1, end);
    const QString start = QDate::fromString(end, u("yyyy/MM/dd")).addDays(1).toString(u("yyyy/MM/dd"));

    // Refused before anything changes: an end date outside the calendar; the current
    // end again (bug: accepted, its pays then "transferred" with no payable); a start
    // that is not the day after the current end.
    const QString dumpBefore = payDatabaseDump();
    const QString currentStart = single(u("SELECT DATE_DEBUT FROM CONSTANT")).toString();
    const QStringList refusals[] = {{start, u("2001/01/01")},
                                    {currentStart, end},
                                    {end, next}};
    for (const QStringList &dates : refusals) {
        const Outcome refused = admin(QStringList{u("period-start")} + dates);
        EXPECT_EQ(refused.code, 1) << dates.join(u' ').toStdString();
        EXPECT_EQ(refused.out, QString());
        EXPECT_EQ(refused.err.count(u'\n'), 1) << refused.err.toStdString();
    }
    EXPECT_EQ(payDatabaseDump(), dumpBefore);

    const Outcome started = admin({u("period-start"), start, next});
    ASSERT_EQ(started.code, 0) << started.err.toStdString();
    EXPECT_TRUE(started.out.contains(u("PAIES_ARCHIVEES=%1\n").arg(pays))) << started.out.toStdString();
    EXPECT_TRUE(started.out.contains(u("SOLDES_VACANCES_CHANGES="))) << started.out.toStdString();
    EXPECT_DOUBLE_EQ(evad(epnum), balance - vacationPaid);
    EXPECT_EQ(single(u("SELECT DATE_FIN FROM CONSTANT")).toString(), next);
    EXPECT_DOUBLE_EQ(single(u("SELECT REV_BRUT_H FROM CUMULE WHERE EPNUM = ? AND NO_CONTRAT = ?"),
                            {epnum, u("ESSAI-1")}).toDouble(), 812.5);
    const Outcome check = admin({u("dbf-check"), QDir(avantage_).filePath(u("EMPLOY.DBF"))});
    EXPECT_EQ(check.code, 0) << check.out.toStdString() << check.err.toStdString();

    const Outcome history = admin({u("history"), epnum, end, end});
    ASSERT_EQ(history.code, 0) << history.err.toStdString();
    EXPECT_TRUE(history.out.startsWith(u("EPNUM\tCONTRAT\tDATE_FIN\t"))) << history.out.toStdString();
    EXPECT_TRUE(history.out.contains(u("%1\tESSAI-1\t%2\t").arg(epnum, end))) << history.out.toStdString();

    const Outcome reversed = admin({u("cumul-reverse"), end});
    ASSERT_EQ(reversed.code, 0) << reversed.err.toStdString();
    // Bug: each reversal took the period out of the cumulatives again.
    const Outcome again = admin({u("cumul-reverse"), end});
    EXPECT_EQ(again.code, 1);
    EXPECT_TRUE(again.err.contains(u("déjà été renversés"))) << again.err.toStdString();
    EXPECT_EQ(admin({u("cumul-reverse"), u("pas une date")}).code, 1);
    EXPECT_DOUBLE_EQ(evad(epnum), balance);
    EXPECT_DOUBLE_EQ(single(u("SELECT REV_BRUT_H FROM CUMULE WHERE EPNUM = ? AND NO_CONTRAT = ?"),
                            {epnum, u("ESSAI-1")}).toDouble(), 0);

    EXPECT_EQ(admin({u("year-close")}).code, 2);  // the question needs its answer
    const Outcome closed = admin({u("year-close"), u("--yes")});
    ASSERT_EQ(closed.code, 0) << closed.err.toStdString();
    EXPECT_TRUE(closed.out.contains(u("ANNEE_FERMEE="))) << closed.out.toStdString();
    EXPECT_EQ(admin({u("cumul-merge"), u("--yes")}).code, 0);
    EXPECT_EQ(admin({u("cumul-rebuild"), u("--yes")}).code, 0);
    EXPECT_EQ(admin({u("dbf-check"), QDir(avantage_).filePath(u("EMPLOY.DBF"))}).code, 0);
}

}  // namespace
