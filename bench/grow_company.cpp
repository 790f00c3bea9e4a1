// Grows the demo installation into a company FACTOR times its size, for the pay
// batch benchmarks (bench/pay_batches.sh):
//   bench_grow_company DIR FACTOR [EMPLOYEES]
// makes the demo installation in DIR (a fixed week, so runs compare), then adds to
// company 01: EMPLOYEES (default 20 × FACTOR) employees in AVANTAGE's EMPLOY (its
// indexes kept by the table layer), 200 × FACTOR unreported measurement sheets
// naming them, and a year of archived work lines, 62,400 × FACTOR rows of TRAV_PAY
// (60 lines a week for each of the first 20 × FACTOR employees), copied without ID as
// the period start does. EMPLOYEES apart from FACTOR measures the start-up alone.

#include "data/avantage/ava_table.h"
#include "data/avantage/write_group.h"
#include "data/bound_sql.h"
#include "data/data_module.h"
#include "data/transaction.h"
#include "demo/demo_installation.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>

#include <algorithm>

namespace {

using namespace lumbra;

// Turns a UTF-8 literal into a QString.
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// New employees are numbered from 3001: e = 1 gives "3001", e = 20 gives "3020"; addSheets and
// addArchive use the same numbers.
QString employeeNumber(int e)
{
    return QString::number(3000 + e);
}

// All the EMPLOY appends are made inside one write group that lasts until the function returns.
void addEmployees(const QString &folder, int employees)
{
    avantage::WriteGroup group;
    auto t = avantage::AvaTable::open(folder, u("EMPLOY"));
    for (int e = 1; e <= employees; ++e) {
        // Odd-numbered employees get a folio, institution and transit, e = 3 giving folio
        // "4600003"; even ones get empty strings there.
        const bool deposit = e % 2 == 1;
        const std::pair<const char *, QVariant> values[] = {
            {"EPNUM", employeeNumber(e)}, {"EPNOM", u("Nom%1").arg(e)}, {"EPNOM2", u("Prénom")},
            {"EADR", u("12 rue Principale")}, {"EPVIL", u("Portneuf")}, {"ECOD", u("G0A 2Y0")},
            {"ENAS", u("999 %1").arg(e, 3, 10, QLatin1Char('0'))}, {"ESAL", 19.0 + e % 5},
            {"ENBRHRE", 40.0}, {"EPOURVAC", 4.0}, {"EVAD", 0.0}, {"EACTIF", u("O")},
            {"EFOLIO", deposit ? u("%1").arg(4600000 + e) : QString()},
            {"EINSTITUT", deposit ? u("815") : QString()},
            {"ETRANSIT", deposit ? u("20217") : QString()}, {"EPERI", 1.0}, {"ESHO", u("01")},
            {"Etypetr", u("01")}, {"EPRO", u("QC")}, {"EGLS", u("52000")}, {"EGLB", u("52200")},
            {"EFLAGREV", u("NNNONNNNNNNNNNNNNNNN")}, {"EFLAGDED", u("NONNNNNNNNNNNNNNNNNN")}};
        t->append();
        for (const auto &[field, value] : values) {
            // Fields that EMPLOY lacks are skipped without error.
            if (t->hasField(u(field)))
                t->setValue(u(field), value);
        }
        t->post();
    }
}

/// Sheets cloned from the demo's four-cutter sheet, each naming six of the new
/// employees in turn.
void addSheets(QSqlDatabase db, int sheets, int employees)
{
    // The model is the first Mesuapp row, by rowid, whose BUCHERON4 is not "0000"; without one the
    // run stops with an exception.
    QSqlQuery model = data::BoundSql{u("SELECT * FROM Mesuapp WHERE BUCHERON4 <> ? "
                                       "ORDER BY rowid LIMIT 1"),
                                     {u("0000")}}
                          .run(db);
    if (!model.next())
        throw std::runtime_error("no four-cutter sheet in the demo");
    const QSqlRecord record = model.record();
    QStringList names, marks;
    // The INSERT names every column of the model in its own order, and values are bound by the
    // same index i.
    for (int i = 0; i < record.count(); ++i) {
        names << record.fieldName(i);
        marks << u("?");
    }
    const QString sql = u("INSERT INTO Mesuapp (%1) VALUES (%2)")
                            .arg(names.join(u(", ")), marks.join(u(", ")));
    const char *roles[] = {"BUCHERON1", "BUCHERON2", "BUCHERON3", "BUCHERON4", "DEBARD_H",
                           "DEBARD_M"};
    data::Transaction tx(db);
    QSqlQuery insert(db);
    insert.prepare(sql);
    // Each sheet copies the model row with NO_FEUILLE set to G plus s + 1 padded to five digits
    // ("G00001", "G00002", ...), REPORT_C set to 0, and the six role columns naming employees in
    // turn. Sheet s, role r names employee (s × 6 + r) % employees + 1: with 20 employees, s = 3
    // and r = 2 give 20 % 20 + 1 = 1, that is "3001".
    for (int s = 0; s < sheets; ++s) {
        for (int i = 0; i < record.count(); ++i) {
            QVariant value = model.value(i);
            // Column names are compared upper-cased, whatever case the table uses.
            const QString name = record.fieldName(i).toUpper();
            if (name == u("NO_FEUILLE"))
                value = u("G%1").arg(s + 1, 5, 10, QLatin1Char('0'));
            else if (name == u("REPORT_C"))
                value = 0;
            for (int r = 0; r < 6; ++r) {
                if (name == u(roles[r]))
                    value = employeeNumber((s * 6 + r) % employees + 1);
            }
            insert.bindValue(i, value);
        }
        if (!insert.exec())
            throw std::runtime_error("sheet insert failed");
    }
    tx.commit();
}

// Writes 60 lines for each employee and week, for the 52 weeks before periodEnd, in one
// transaction. RETARDE, PAYE and TRANS_PAY are literals in the SQL, so only the first nine columns
// are bound.
void addArchive(QSqlDatabase db, int employees, const QDate &periodEnd)
{
    data::Transaction tx(db);
    QSqlQuery insert(db);
    insert.prepare(u("INSERT INTO TRAV_PAY (EPNUM, DATE_FIN, CODE_ACT, PROJET, CONTRAT, TAUX, "
                     "QUANTITE, MONTANT, TYPE_ACT, RETARDE, PAYE, TRANS_PAY) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 1)"));
    for (int week = 52; week >= 1; --week) {
        // Week ends run from 364 days before periodEnd up to 7 days before it, never periodEnd
        // itself, in the same yyyy/MM/dd form main parses.
        const QString end = periodEnd.addDays(-7 * week).toString(u("yyyy/MM/dd"));
        for (int e = 1; e <= employees; ++e) {
            for (int line = 0; line < 60; ++line) {
                const double quantity = 1 + line % 9;
                const QVariant values[] = {employeeNumber(e), end, u("ABAT"), u("01-2026-001"),
                                           u("C-2026-01"), 12.5, quantity, quantity * 12.5,
                                           u("H")};
                for (int i = 0; i < 9; ++i)
                    insert.bindValue(i, values[i]);
                if (!insert.exec())
                    throw std::runtime_error("archive insert failed");
            }
        }
    }
    tx.commit();
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Exits with 2 on a usage error and with 1 when a step throws.
    if (args.size() < 3) {
        QTextStream(stderr) << "usage: bench_grow_company DIR FACTOR [EMPLOYEES]\n";
        return 2;
    }
    const QString dir = args[1];
    const int factor = args[2].toInt();
    // Without EMPLOYEES, FACTOR 5 gives 100 employees.
    const int employees = args.size() > 3 ? args[3].toInt() : 20 * factor;
    try {
        const QDate today(2026, 12, 16);
        demo::createDemoInstallation(dir, today);
        addEmployees(QDir(dir).filePath(u("AVANTAGE/AVA01")), employees);
        {
            // The inner scope ends the db handle before removeDatabase("grow") is called.
            QSqlDatabase db = data::TDataModule1::openDatabaseForCreation(
                QDir(dir).filePath(u("Lumbra/01/MDB/DataLumbra.sqlite")), u("grow"));
            // DATE_FIN of the first CONSTANT row sets the period end the archive counts back from.
            QSqlQuery q = data::BoundSql{u("SELECT DATE_FIN FROM CONSTANT"), {}}.run(db);
            q.next();
            addSheets(db, 200 * factor, employees);
            // The archive covers at most 20 × FACTOR employees: FACTOR 5 with EMPLOYEES 300
            // archives lines for 100 of them.
            addArchive(db, std::min(employees, 20 * factor), QDate::fromString(q.value(0).toString(), u("yyyy/MM/dd")));
            db.close();
        }
        QSqlDatabase::removeDatabase(u("grow"));
    } catch (const std::exception &e) {
        QTextStream(stderr) << "bench_grow_company: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
