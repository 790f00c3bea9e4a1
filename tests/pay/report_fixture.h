#pragma once

#include "demo/demo_installation.h"
#include "marketing/transaction_rules.h"
#include "pay/measurement_report.h"
#include "reference/reference_fixture.h"
#include "wiring/registration.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <map>

namespace lumbra::testing {

/// AVANTAGE as the report reads it, from a table in the test.
class FakeEnrolment : public pay::EnrolmentSource {
public:
    std::map<QString, pay::AvantageEnrolment> employees;
    pay::AvantageEnrolment read(const QString &epnum) override
    {
        auto it = employees.find(epnum);
        return it == employees.end() ? pay::AvantageEnrolment{} : it->second;
    }
};

/// A scratch pay database with a geomatics database attached, every record rule of
/// the program registered, a period in progress ending 2026/12/12, two projects
/// with a contract ("P1", "D'AB"), one without ("P2", activities with contracts),
/// and the activities "ABAT" (cutting, rate type "H"), "DEBH", "DEBM".
class ReportDb : public ReferenceDb {
protected:
    void SetUp() override
    {
        ReferenceDb::SetUp();
        rules_.clear();
        wiring::registerAllRecordRulesInto(rules_);
        const QString geo = dir_.filePath(u("geo.sqlite"));
        demo::createGeomaticsDatabase(geo);
        QSqlQuery attach(db_);
        ASSERT_TRUE(attach.prepare(u("ATTACH DATABASE ? AS geo")));
        attach.addBindValue(geo);
        ASSERT_TRUE(attach.exec());
        geo_ = geo;

        insert(u("CONSTANT"), {{u("DATE_FIN"), u("2026/12/12")}, {u("DATE_DEBUT"), u("2026/12/06")}});
        insert(u("PROJET"), {{u("PROJET"), u("P1")}, {u("CONTRAT"), u("C-100")}, {u("ID_PROP"), u("PROP1")}});
        insert(u("PROJET"), {{u("PROJET"), u("D'AB")}, {u("CONTRAT"), u("C-200")}});
        insert(u("PROJET"), {{u("PROJET"), u("P2")}, {u("CONTRAT"), u("")}, {u("REPORT_I"), u("N")}});
        insert(u("ACTIVITE"), {{u("CODE_ACT"), u("ABAT")}, {u("CONTRAT"), u("C-ACT")}});
        insert(u("ACTIVITE"), {{u("CODE_ACT"), u("DEBH")}, {u("CONTRAT"), u("C-ACT")}});
        insert(u("ACTIVITE"), {{u("CODE_ACT"), u("DEBM")}, {u("CONTRAT"), u("C-ACT")}});
        insert(u("TAUX"), {{u("CODE_ACT"), u("ABAT")}, {u("TYPE_ACT"), u("C")}});

        pay::AvantageEnrolment tremblay;
        tremblay.found = true;
        tremblay.epnom = u("Tremblay  ");
        tremblay.epnom2 = u("Jean");
        tremblay.eadr = u("12 rue des Érables");
        tremblay.epvil = u("Amqui");
        tremblay.ecod = u("G5J 1A1");
        tremblay.enas = u("123 456 789");
        tremblay.esal = 21.5;
        tremblay.enbrhre = 40;
        tremblay.epourvac = 0.04;
        tremblay.evad = 310.25;
        tremblay.eperi = 3;
        tremblay.eflagrev = u("N");
        tremblay.eflagded = u("O");
        tremblay.deductions = {{2, {15.0, 0.015}}};
        tremblay.revenues = {{5, 30.0}};
        tremblay.tps = true;
        avantage_.employees[u("0101")] = tremblay;
    }

    /// Inserts an apparent (or stem, board-feet) sheet with a cutter "0101" on ABAT
    /// at rate 2 and a machine skidder "0102" on DEBM at rate 1.5 unless told.
    void sheet(const QString &table, const QString &number, const QString &project,
               const QString &species, double net, QVariantMap extra = {})
    {
        QVariantMap values{{u("NO_FEUILLE"), number}, {u("PROJET"), project}, {u("CODEARB"), species},
                           {u("EQUIPE"), u("EQ1")}, {u("REPORT_C"), 0},
                           {u("DEBARD_H"), u("0000")}, {u("DEBARD_M"), u("0102")},
                           {u("BUCHERON1"), u("0101")}, {u("BUCHERON2"), u("0000")},
                           {u("BUCHERON3"), u("0000")}, {u("BUCHERON4"), u("0000")},
                           {u("ACT_DEBM"), u("DEBM")}, {u("PRIX_DEBM"), 1.5},
                           {u("ACT_BUC1"), u("ABAT")}, {u("PRIX_BUC1"), 2.0},
                           {u("TOTAL_BRUT"), net}, {u("TOTAL_NET"), net}};
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            values.insert(it.key(), it.value());
        insert(table, values);
    }

    pay::ReportCounts report(pay::ReportSource source)
    {
        return pay::reportMeasurements(writer(), source, avantage_);
    }

    /// Every row of every table, as text: equal dumps mean an unchanged database.
    QString dump()
    {
        QString out;
        QSqlQuery tables(db_);
        EXPECT_TRUE(tables.exec(u("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")));
        QStringList names;
        while (tables.next())
            names << tables.value(0).toString();
        for (const QString &name : names) {
            QSqlQuery rows(db_);
            EXPECT_TRUE(rows.exec(u("SELECT * FROM \"%1\" ORDER BY rowid").arg(name)));
            while (rows.next()) {
                out += name + u(":");
                for (int i = 0; i < rows.record().count(); ++i)
                    out += rows.value(i).toString() + u("|");
                out += u("\n");
            }
        }
        return out;
    }

    QString geo_;
    FakeEnrolment avantage_;
};

}  // namespace lumbra::testing
