#pragma once

#include "reference/reference_fixture.h"

#include "accounting/folder_files.h"

#include "accounting/pay_transfer.h"
#include "data/avantage/ava_table.h"
#include "data/avantage/avantage_schema.h"
#include "data/avantage/stand_in.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QSqlQuery>
#include <QSqlRecord>

#include <sstream>

namespace lumbra::testing {

/// A scratch pay database and a stand-in AVANTAGE company holding one employee of each
/// kind the transfer meets, with the period's pay rows and work lines:
///  0001 machine rental, no wages, two deductions (3 lowers the tax base), paid by
///       cheque, already a supplier charging both taxes;
///  0002 machine rental and wages, paid by deposit, not yet a supplier;
///  0003 contract work only, paid by cheque;
///  0004 wages only, on two contracts, with deductions and revenues, paid by deposit;
///  0005 an hourly advance and no work line, paid by cheque.
class TransferDb : public ReferenceDb {
protected:
    static constexpr const char *kDateFin = "2024/03/09";

    void SetUp() override
    {
        ReferenceDb::SetUp();
        avantage::createStandInCompany(dir_.filePath(u("ava")), u("01"), u("Essai"));
        folder_ = QDir(dir_.filePath(u("ava"))).filePath(u("AVA01"));
        dataFolder_ = dir_.filePath(u("lumbra"));
        QDir().mkpath(dataFolder_);
        company();
        insert(u("CONSTANT"), {{u("DATE_DEBUT"), u("2024/03/03")}, {u("DATE_FIN"), u(kDateFin)},
                               {u("POS_VAC"), u("4")},             {u("NO_GL_BANQ"), u("10100")},
                               {u("NO_GL_MACH"), u("52200")},      {u("NO_GL_CONT"), QString()}});
        insert(u("ACTIVITE"), {{u("ID"), 1}, {u("CODE_ACT"), u("ABAT")}, {u("NO_CSST"), 3.5}});
        insert(u("ACTIVITE"), {{u("ID"), 2}, {u("CODE_ACT"), u("PLAN")}, {u("NO_CSST"), 0.0}});
        payRow(1, "0001", "C-1", {{"GBRUTMAC", 1000.0}, {"AUTD2", 50.0}, {"AUTD3", 100.0}});
        payRow(2, "0002", "C-1", {{"GBRUTMAC", 400.0}, {"AVANCE_M", 100.0}, {"GBRUTHOM", 200.0},
                                  {"AUTD2", 20.0}, {"NB_HRE_CHO", 35.0}});
        workLine(1, "0002", "C-1", "ABAT", 200, "H");
        payRow(3, "0003", "C-2", {{"GBRUTCON", 750.0}});
        payRow(4, "0004", "C-1", {{"GBRUTHOM", 350.0}, {"NB_HRE_CHO", 40.0}, {"AUTD2", 12.5},
                                  {"AUTRD1", 30.0}, {"AUTRD4", 14.0}, {"AUTRD5", 8.0},
                                  {"VACACC", 14.0}});
        workLine(2, "0004", "C-1", "ABAT", 200, "H");
        workLine(3, "0004", "C-1", "PLAN", 50, "H");
        workLine(4, "0004", "C-1", "ABAT", 100, "H");
        workLine(5, "0004", "C-1", "MACH", 500, "M");
        workLine(6, "0004", "C-1", "PLAN", 70, "H", true);  // postponed
        workLine(7, "0004", "C-2", "ABAT", 60, "H");
        payRow(5, "0004", "C-2", {{"GBRUTHOM", 60.0}, {"NB_HRE_CHO", 40.0}});
        payRow(6, "0005", "C-1", {{"AVANCE_H", 150.0}, {"NB_HRE_CHO", 20.0}, {"AUTD2", 10.0}});
    }

public:
    /// Back to the fixture's first state: new files, nothing transferred.
    void reset()
    {
        TearDown();
        for (const QString &f : QDir(dir_.path()).entryList({u("DataLumbra.sqlite*")}, QDir::Files))
            QFile::remove(dir_.filePath(f));
        QDir(folder_).removeRecursively();
        QDir(dataFolder_).removeRecursively();
        SetUp();
    }

    /// Runs a statement on the pay database, values bound.
    void exec(const QString &sql, const QVariantList &values = {})
    {
        data::execBound(db_, sql, values);
    }

    void company()
    {
        add("SOLDE", {{"SNEXTP", 100.0}, {"SNEXTR", 40.0}, {"SNEXTB", 500.0},
                      {"SNOCHQB1", 7000.0}, {"SDEFCAP", u("20100")}, {"SPTXF1", 0.05},
                      {"STPSP", u("11500")}, {"STVQP1", u("11600")}});
        {
            auto t = avantage::AvaTable::open(folder_, u("DEDADD"));
            for (int r = 1; r <= 240; ++r) {
                t->append();
                if (r == 222)
                    t->setValue(u("DPOST"), u("21000"));
                if (r == 223) {
                    t->setValue(u("DPOST"), u("21010"));
                    t->setValue(u("REPDED"), u("NNNNNO"));  // lowers the tax base
                }
                t->post();
            }
        }
        {
            auto t = avantage::AvaTable::open(folder_, u("REVADD"));
            for (int r = 1; r <= 350; ++r) {
                t->append();
                // Revenue 5 has no account of its own.
                if (r >= 331 && r != 335)
                    t->setValue(u("RPOST"), u("5%1").arg(r + 9000));
                t->post();
            }
        }
        employee("0001", "Tremblay", "Jean", false);
        employee("0002", "Gagnon", "Marie", true);
        employee("0003", "Roy", "Luc", false);
        employee("0004", "Côté", "Anne", true);
        employee("0005", "Bouchard", "Paul", false);
        add("EMPDED", {{"EPNUM", u("0004")}, {"ECODDED", u("02")}, {"EFIXEUR", 4.5},
                       {"EPRCEUR", 0.02}, {"EUNIEUR", 3.0}});
        add("FOURNI", {{"FNUM", u("0000000001")}, {"FNOM", u("Tremblay, Jean (ancien)")},
                       {"FACM", 100.0}, {"FACA", 200.0}, {"FACD", 300.0},
                       {"FNUMTPS", u("876543210RT0001")}, {"FNUMTVQ", u("8765432100TQ0001")}});
    }

    void employee(const char *epnum, const char *name, const char *firstName, bool deposit)
    {
        add("EMPLOY", {{"EPNUM", u(epnum)},       {"EPNOM", u(name)},    {"EPNOM2", u(firstName)},
                       {"EADR", u("12 rue Principale")}, {"EPVIL", u("Portneuf")},
                       {"ECOD", u("G0A 2Y0")},    {"ETEL", u("418 555-0101")},
                       {"EFOLIO", deposit ? u("1234567") : QString()},
                       {"EPERI", 1.0},            {"ESHO", u("01")},     {"Etypetr", u("02")},
                       {"EPRO", u("QC")},         {"EGLS", u("52000")},  {"EGLB", u("52210")},
                       {"EGLV", u("52300")},      {"EGLC", u("52100")},  {"Ecssttau", 5.25},
                       {"EPOURVAC", 4.0},         {"EFLAGREV", u("NNNONNNNNNNNNNNNNNNN")}});
    }

    /// Appends one AVANTAGE record.
    void add(const char *table, std::initializer_list<std::pair<const char *, QVariant>> values)
    {
        auto t = avantage::AvaTable::open(folder_, u(table));
        t->append();
        for (const auto &[field, value] : values)
            t->setValue(u(field), value);
        t->post();
    }

    void payRow(int id, const char *epnum, const char *contract,
                std::initializer_list<std::pair<const char *, double>> amounts)
    {
        QVariantMap v = {{u("ID"), id},           {u("EPNUM"), u(epnum)},
                         {u("CONTRAT"), u(contract)}, {u("DATE_FIN"), u(kDateFin)},
                         {u("TRANS_PAIE"), false}};
        for (const auto &[column, value] : amounts)
            v.insert(u(column), value);
        insert(u("SDERP"), v);
    }

    void workLine(int id, const char *epnum, const char *contract, const char *code,
                  double montant, const char *type, bool postponed = false)
    {
        insert(u("Tra_real"), {{u("ID"), id},          {u("EPNUM"), u(epnum)},
                               {u("DATE_FIN"), u(kDateFin)}, {u("CONTRAT"), u(contract)},
                               {u("CODE_ACT"), u(code)}, {u("MONTANT"), montant},
                               {u("TYPE_ACT"), u(type)}, {u("RETARDE"), postponed},
                               {u("PAYE"), false}});
    }

    void switchFile(const char *name)
    {
        QFile f(QDir(dataFolder_).filePath(u(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    /// The transfer's input as the screen gives it: the first cheque number is AVANTAGE's
    /// next one.
    accounting::PayTransferInput input()
    {
        auto solde = table("SOLDE");
        const QString next = solde->first() ? QString::number(solde->integer(u("SNOCHQB1"))) : u("0");
        return {QDate(2024, 3, 14), next, folder_, dataFolder_};
    }

    /// Runs the transfer with its own seed for the entry codes.
    accounting::PayTransferCounts transfer(const accounting::PayTransferInput &in,
                                           const pay::StageHook &hook = {})
    {
        accounting::PayTransferHooks hooks;
        hooks.stage = hook;
        hooks.seed = ++seed_;
        return accounting::transferPay(writer(), in, hooks);
    }
    accounting::PayTransferCounts transfer() { return transfer(input()); }

    std::unique_ptr<avantage::AvaTable> table(const char *name)
    {
        return avantage::AvaTable::open(folder_, u(name), true);
    }

    /// The table standing on the record of key in order; fails the test when missing.
    std::unique_ptr<avantage::AvaTable> at(const char *name, const char *order,
                                           const QVariantList &key)
    {
        auto t = table(name);
        t->setOrder(u(order));
        EXPECT_TRUE(t->findKey(key)) << name << " " << QVariant(key).toStringList().join(u("|")).toStdString();
        return t;
    }

    /// Every record of table, each as "FIELD=value" texts of the fields named (numbers
    /// as QString::number writes them).
    QStringList records(const char *name, const QStringList &fields)
    {
        QStringList out;
        auto t = table(name);
        t->setOrder(QString());
        const avantage::TableDecl *decl = avantage::table(name);
        for (bool more = t->first(); more; more = t->next()) {
            QStringList values;
            for (const QString &f : fields) {
                const bool number = decl->field(f.toStdString())->type == 'N';
                values << f + u("=") + (number ? QString::number(t->number(f)) : t->text(f));
            }
            out << values.join(u(" "));
        }
        return out;
    }

    int avaCount(const char *name) { return int(records(name, {}).size()); }

    /// The DBF and CDX files of the company, by name: equal maps, equal files.
    QMap<QString, QByteArray> files() const { return dbfFiles(folder_); }

    /// The pay rows and settings, as text.
    QString payState()
    {
        QString all;
        for (const char *t : {"SDERP", "CONSTANT"}) {
            QSqlQuery q = data::BoundSql{u("SELECT * FROM %1 ORDER BY rowid").arg(u(t)), {}}.run(db_);
            while (q.next()) {
                for (int i = 0; i < q.record().count(); ++i)
                    all += q.value(i).toString() + u("|");
                all += u("\n");
            }
        }
        return all;
    }

    /// The check of every declared table of the company: empty when all are sound.
    std::string fileProblems()
    {
        std::string problems;
        for (const avantage::TableDecl &decl : avantage::tables()) {
            std::ostringstream report;
            if (!decl.inRoot && avantage::verifyTable(folder_, decl, report) != 0)
                problems += decl.name + ":\n" + report.str();
        }
        return problems;
    }

    QString folder_;
    QString dataFolder_;
    quint64 seed_ = 0;
};

}  // namespace lumbra::testing
