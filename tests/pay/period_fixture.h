#pragma once

#include "reference/reference_fixture.h"

#include "data/avantage/ava_table.h"
#include "data/avantage/avantage_schema.h"
#include "data/avantage/stand_in.h"
#include "pay/periods.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>

#include <map>
#include <sstream>

namespace lumbra::testing {

/// A scratch pay database (as ReferenceDb) with the settings row, and a stand-in
/// AVANTAGE company holding a weekly pay calendar and three employees whose vacation
/// balances (EVAD) are known. Work lines, pays and cumulatives are written with
/// explicit values by each test.
class PeriodDb : public ReferenceDb {
protected:
    void SetUp() override
    {
        ReferenceDb::SetUp();
        avantage::createStandInCompany(dir_.filePath(u("ava")), u("01"), u("Essai"));
        folder_ = QDir(dir_.filePath(u("ava"))).filePath(u("AVA01"));
        {
            auto calendar = avantage::AvaTable::open(folder_, u("PERIOD"));
            calendar->append();
            QDate d(2024, 1, 6);
            for (int n = 1; n <= 52; ++n, d = d.addDays(7))
                calendar->setValue(u("Gdate%1").arg(n), pay::periodDateText(d));
            calendar->post();
        }
        {
            auto employees = avantage::AvaTable::open(folder_, u("EMPLOY"));
            for (const auto &[epnum, balance] : kBalances) {
                employees->append();
                employees->setValue(u("EPNUM"), u(epnum));
                employees->setValue(u("EPNOM"), u("Employé %1").arg(u(epnum)));
                employees->setValue(u("EVAD"), balance);
                employees->post();
            }
        }
        insert(u("CONSTANT"), {{u("DATE_DEBUT"), u("2024/03/03")},
                               {u("DATE_FIN"), u("2024/03/09")},
                               {u("POS_VAC"), u("4")}});
    }

    /// Employees of the stand-in AVANTAGE file and their starting EVAD.
    static constexpr std::pair<const char *, double> kBalances[] = {
        {"0001", 1000.0}, {"0002", 250.0}, {"0003", 0.0}};

    /// EVAD of an AVANTAGE employee; NaN-free: -1 when the employee is missing.
    double evad(const QString &epnum)
    {
        auto employees = avantage::AvaTable::open(folder_, u("EMPLOY"), true);
        employees->setOrder(u("EPNUM"));
        return employees->findKey({epnum}) ? employees->number(u("EVAD")) : -1;
    }

    /// Sets an AVANTAGE employee's EVAD directly (someone else's change).
    void setEvad(const QString &epnum, double value)
    {
        auto employees = avantage::AvaTable::open(folder_, u("EMPLOY"));
        employees->setOrder(u("EPNUM"));
        ASSERT_TRUE(employees->findKey({epnum}));
        employees->edit();
        employees->setValue(u("EVAD"), value);
        employees->post();
    }

    /// The problems the AVANTAGE check finds in EMPLOY (empty when sound).
    std::string employeeFileProblems()
    {
        std::ostringstream report;
        const int rc = avantage::verifyTable(folder_, *avantage::table("EMPLOY"), report);
        return rc == 0 ? std::string() : report.str();
    }

    /// A work line of the current period with an explicit unique ID.
    void workLine(int id, const char *epnum, bool retarde, bool paye, double montant,
                  const char *dateFin = "2024/03/09")
    {
        insert(u("Tra_real"), {{u("ID"), id},
                               {u("EPNUM"), u(epnum)},
                               {u("DATE_FIN"), u(dateFin)},
                               {u("CONTRAT"), u("C-100")},
                               {u("CODE_ACT"), u("ABA")},
                               {u("QUANTITE"), 2.0},
                               {u("TAUX"), montant / 2},
                               {u("MONTANT"), montant},
                               {u("RETARDE"), retarde},
                               {u("PAYE"), paye},
                               {u("TRANS_PAY"), false}});
    }

    /// A pay row of the current period; amounts scaled by base so rows differ.
    void payRow(const char *epnum, const char *contract, double base, double vacpayP,
                bool transferred = true, const char *table = "SDERP",
                const char *dateFin = "2024/03/09")
    {
        QVariantMap v = {{u("EPNUM"), u(epnum)},       {u("CONTRAT"), u(contract)},
                         {u("DATE_FIN"), u(dateFin)},  {u("EPOUR_VAC"), 4.0},
                         {u("GBRUTHOM"), base},        {u("GBRUTMAC"), base * 2},
                         {u("GBRUTCON"), base * 3},    {u("AVANCE_H"), base / 10},
                         {u("AVANCE_M"), base / 20},   {u("AVANCE_C"), 0.0},
                         {u("AUTRD4"), base / 25},     {u("AUTRD12"), 7.5},
                         {u("AUTD2"), 12.25},          {u("AUTD20"), 1.0},
                         {u("VACACC"), base * 0.04},   {u("VACPAY"), base / 25},
                         {u("VACPAY_P"), vacpayP},     {u("TPS"), base * 0.05},
                         {u("TVQ"), base * 0.09975},   {u("NB_SEMAINE"), 1},
                         {u("REMARQUE1"), u("remarque")}, {u("TRANS_PAIE"), transferred}};
        insert(u(table), v);
    }

    /// A CUMULE row with every amount at `amount` (AV_PREC_* included).
    void cumulative(const char *epnum, const char *contract, double amount,
                    const QVariantMap &overrides = {})
    {
        QVariantMap v = {{u("EPNUM"), u(epnum)}, {u("NO_CONTRAT"), u(contract)}};
        for (const QString &c : pay::cumulativeAmountColumns())
            v.insert(c, amount);
        for (auto it = overrides.cbegin(); it != overrides.cend(); ++it)
            v.insert(it.key(), it.value());
        insert(u("CUMULE"), v);
    }

    /// One CUMULE column of an employee and contract (the lowest ID); -1 when none.
    double cumulativeValue(const char *epnum, const char *contract, const QString &column)
    {
        const QVariant v = single(u("SELECT %1 FROM CUMULE WHERE EPNUM = ? AND NO_CONTRAT = ? "
                                    "ORDER BY ID LIMIT 1")
                                      .arg(column),
                                  {u(epnum), u(contract)});
        return v.isValid() ? v.toDouble() : -1;
    }

    /// The rows of a query as text, one line each; amounts to six decimals, so that
    /// sums that come back to their start compare equal.
    QString rowsText(const QString &sql)
    {
        QSqlQuery q = data::BoundSql{sql, {}}.run(db_);
        QString all;
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i) {
                const QVariant v = q.value(i);
                values << (v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'f', 6)
                                                           : v.toString());
            }
            all += values.join(u("|")) + u("\n");
        }
        return all;
    }

    /// Every row of the tables an operation changes and the AVANTAGE balances, as
    /// text, to compare two states.
    QString snapshot()
    {
        QString all;
        for (const char *table : {"CUMULE", "PAYEE", "TRAV_PAY", "Tra_real", "SDERP", "Emp_pay",
                                  "CONSTANT", "EVAD_JOURNAL"})
            all += u(table) + u(":\n") + rowsText(u("SELECT * FROM %1 ORDER BY rowid").arg(u(table)));
        for (const auto &[epnum, balance] : kBalances)
            all += u("EVAD %1 = %2\n").arg(u(epnum)).arg(evad(u(epnum)));
        return all;
    }

    QByteArray fileBytes(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QString folder_;
};

}  // namespace lumbra::testing
