// The pay commands of lumbra-admin, run as a separate process on a copy of the demo
// installation.

#include "support/admin_process.h"


#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

using Outcome = lumbra::test::AdminOutcome;

class PayCommands : public lumbra::test::DemoCopy {
protected:
    /// A column of the pay row of contract, read from pay-show's table.
    QString shown(const QString &epnum, const QString &contract, const QString &column)
    {
        const Outcome r = admin({u("pay-show"), epnum});
        const QStringList lines = r.out.split(u'\n');
        const QStringList header = lines.value(0).split(u'\t');
        const qsizetype at = header.indexOf(column);
        const qsizetype contractAt = header.indexOf(u("CONTRAT"));
        for (const QString &line : lines.mid(1)) {
            const QStringList cells = line.split(u'\t');
            if (cells.size() == header.size() && cells[contractAt] == contract)
                return cells[at];
        }
        return u("(aucune paie)");
    }

    /// Every row of the pay tables, as text. (Opening an installation refreshes its
    /// copy of AVANTAGE's employees and contracts, so the file itself changes.)
    QStringList payTables()
    {
        QStringList rows;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u("QSQLITE"), u("pay-dump"));
            db.setDatabaseName(payDatabase_);
            EXPECT_TRUE(db.open());
            for (const char *table : {"Emp_pay", "Tra_real", "SDERP", "CUMULE"}) {
                QSqlQuery q(db);
                EXPECT_TRUE(q.exec(u("SELECT * FROM %1 ORDER BY rowid").arg(u(table))));
                while (q.next()) {
                    QStringList cells{u(table)};
                    for (int i = 0; i < q.record().count(); ++i)
                        cells << q.value(i).toString();
                    rows << cells.join(u'|');
                }
            }
        }
        QSqlDatabase::removeDatabase(u("pay-dump"));
        return rows;
    }

};

TEST_F(PayCommands, ADemoPayIsShownAndSettled)
{
    const Outcome show = admin({u("pay-show"), u("1001")});
    EXPECT_EQ(show.code, 0) << show.err.toStdString();
    EXPECT_TRUE(show.out.startsWith(u("ID\tEPNUM\tCONTRAT\tDATE_FIN\t"))) << show.out.toStdString();
    EXPECT_TRUE(show.out.contains(u("\nNB_PAIE=5\n"))) << show.out.toStdString();
    EXPECT_TRUE(show.out.contains(u("\nSALAIRE_HOMME="))) << show.out.toStdString();
    // 1001 charges both taxes: the contract side replaces the machine side.
    EXPECT_EQ(shown(u("1001"), u("C-2026-01"), u("TPS")), u("42.5"));    // 850 × 0.05
    EXPECT_EQ(shown(u("1001"), u("C-2026-02"), u("TPS")), u("75"));      // 1500 × 0.05

    // The demo's pay is what the recomputation gives: nothing creeps.
    const QStringList before = payTables();
    for (const char *epnum : {"1001", "1002", "1003", "1004", "1006"}) {
        const Outcome r = admin({u("pay-recompute"), u(epnum)});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, u("LIGNES_ECRITES=0\n")) << epnum;
    }
    EXPECT_EQ(payTables(), before);
}

TEST_F(PayCommands, EnrolAddLinesAndEnterAmounts)
{
    Outcome r = admin({u("pay-enrol"), u("1005")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, u("INSCRIT=1005\nNB_PAIE=6\n"));
    r = admin({u("pay-enrol"), u("1005")});
    EXPECT_EQ(r.out, u("DEJA_INSCRIT=1005\nNB_PAIE=6\n"));

    r = admin({u("pay-line"), u("1005"), u("C-2026-01"), u("ABAT"), u("12.5"), u("3.5"), u("H"),
               u("--projet"), u("01-2026-001")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.endsWith(u("\nMONTANT=43.75\n"))) << r.out.toStdString();
    const QString id = r.out.section(u'\n', 0, 0).section(u'=', 1);
    EXPECT_EQ(shown(u("1005"), u("C-2026-01"), u("GBRUTHOM")), u("43.75"));

    r = admin({u("pay-desired"), u("1005"), u("C-2026-01"), u("H"), u("30")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(shown(u("1005"), u("C-2026-01"), u("AVANCE_H")), u("-13.75"));

    r = admin({u("pay-delete-line"), id});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(shown(u("1005"), u("C-2026-01"), u("GBRUTHOM")), u("0"));
}

TEST_F(PayCommands, APayoutOverTheBalanceIsCappedWithTheScreensMessage)
{
    const Outcome r = admin({u("pay-set"), u("1004"), u("C-2026-02"), u("VACPAY=1000")});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, u("Montant de vacance désiré trop élevé\n"));
    // The cap: the vacation left on the contract's cumulatives.
    EXPECT_EQ(shown(u("1004"), u("C-2026-02"), u("VACPAY")),
              shown(u("1004"), u("C-2026-02"), u("CUM_VAC_AC")));
}

TEST_F(PayCommands, RefusalsAndUsageErrorsWriteNothing)
{
    const QStringList before = payTables();
    struct Case {
        const char *name;
        QStringList args;
        int code;
    } cases[] = {
        {"employee not in the pay", {u("pay-line"), u("1010"), u("C-2026-01"), u("ABAT"), u("1"),
                                     u("1"), u("H")}, 1},
        {"computed column", {u("pay-set"), u("1001"), u("C-2026-01"), u("GBRUTHOM=1")}, 1},
        {"no such pay row", {u("pay-desired"), u("1001"), u("XX"), u("H"), u("1")}, 1},
        {"no such line", {u("pay-delete-line"), u("999999")}, 1},
        {"unknown AVANTAGE employee", {u("pay-enrol"), u("7777")}, 1},
        {"missing arguments", {u("pay-line"), u("1001")}, 2},
        {"bad side", {u("pay-desired"), u("1001"), u("C-2026-01"), u("Z"), u("1")}, 2},
        // Regression: these were taken, giving a NULL amount, an infinite gross, a payout
        // erased or negative, a line that counts in no pay, a pay row for no contract.
        {"quantity nan", {u("pay-line"), u("1001"), u("C-2026-01"), u("ABAT"), u("nan"),
                          u("1"), u("H")}, 1},
        {"rate inf", {u("pay-line"), u("1001"), u("C-2026-01"), u("ABAT"), u("1"), u("inf"),
                      u("H")}, 1},
        {"type Z", {u("pay-line"), u("1001"), u("C-2026-01"), u("ABAT"), u("1"), u("1"),
                    u("Z")}, 1},
        // Regression: these exited 0 and the recomputation put back the employee's
        // standing amount (25 $ of "Allocation de scie") or the vacation.
        {"standing revenue", {u("pay-set"), u("1002"), u("C-2026-02"), u("AUTRD2=30")}, 1},
        {"standing deduction", {u("pay-set"), u("1002"), u("C-2026-02"), u("AUTD2=10.5")}, 1},
        {"vacation slot", {u("pay-set"), u("1001"), u("C-2026-01"), u("AUTRD4=1")}, 1},
        {"hours without the option", {u("pay-set"), u("1001"), u("C-2026-01"),
                                      u("NB_HRE_CHO=12")}, 1},
        {"unknown contract", {u("pay-line"), u("1001"), u("NOPE-999"), u("ABAT"), u("1"),
                              u("1"), u("H")}, 1},
        {"payout nan", {u("pay-set"), u("1004"), u("C-2026-02"), u("VACPAY=nan")}, 1},
        {"negative payout", {u("pay-set"), u("1004"), u("C-2026-02"), u("VACPAY=-1000")}, 1},
        {"advance -inf", {u("pay-set"), u("1001"), u("C-2026-01"), u("AVANCE_H=-inf")}, 1},
        {"beyond any column", {u("pay-set"), u("1001"), u("C-2026-01"), u("AUTD1=1e12")}, 1},
        {"desired inf", {u("pay-desired"), u("1001"), u("C-2026-01"), u("H"), u("inf")}, 1},
        {"desired negative", {u("pay-desired"), u("1001"), u("C-2026-01"), u("H"), u("-5")}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome r = admin(c.args);
        EXPECT_EQ(r.code, c.code) << r.err.toStdString();
        EXPECT_EQ(r.out, QString());
        if (c.code == 1) {
            EXPECT_EQ(r.err.count(u'\n'), 1) << r.err.toStdString();
        }
    }
    EXPECT_EQ(payTables(), before);
}

// Regression: a line written without its type counted in no gross. Without TYPE,
// pay-line takes the type of the activity's rate equal to the rate given, else of its
// first rate; and where the employee has no standing amount, what is typed stays.
TEST_F(PayCommands, ALineTakesItsTypeAndTypedAmountsStay)
{
    const struct {
        const char *name;
        const char *activity;
        const char *rate;
        const char *type;
    } cases[] = {
        {"the machine rate typed", "MACH", "85", "M"},
        {"a rate not in the list: the first rate's type", "ABAT", "13", "H"},
        {"the contract rate", "CONT", "1", "C"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome r = admin({u("pay-line"), u("1002"), u("C-2026-01"), u(c.activity), u("2"),
                                 u(c.rate)});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(u("\nTYPE=%1\n").arg(u(c.type)))) << r.out.toStdString();
    }
    // 2 × 13 + 2 × 85 + 2 × 1, each in its own gross.
    EXPECT_EQ(shown(u("1002"), u("C-2026-01"), u("GBRUTHOM")), u("26"));
    EXPECT_EQ(shown(u("1002"), u("C-2026-01"), u("GBRUTMAC")), u("170"));
    EXPECT_EQ(shown(u("1002"), u("C-2026-01"), u("GBRUTCON")), u("2"));

    // C-2026-01 is not 1002's first pay row: his standing amounts are not put there.
    const Outcome set = admin({u("pay-set"), u("1002"), u("C-2026-01"), u("AUTRD2=30"),
                               u("AUTD2=10.5")});
    EXPECT_EQ(set.code, 0) << set.err.toStdString();
    EXPECT_EQ(admin({u("pay-recompute"), u("1002")}).code, 0);
    EXPECT_EQ(shown(u("1002"), u("C-2026-01"), u("AUTRD2")), u("30"));
    EXPECT_EQ(shown(u("1002"), u("C-2026-01"), u("AUTD2")), u("10.5"));
}

}  // namespace
