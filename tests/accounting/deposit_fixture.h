#pragma once

#include "reference/reference_fixture.h"

#include "accounting/deposit_file.h"
#include "data/avantage/ava_table.h"
#include "data/avantage/avantage_schema.h"
#include "data/avantage/stand_in.h"

#include <QDir>
#include <QFile>

#include <initializer_list>
#include <sstream>
#include <utility>

namespace lumbra::testing {

/// A scratch pay database with the deposit settings and the pay period, and a
/// stand-in AVANTAGE company whose employees, pay results, bank records and
/// suppliers each test writes.
class DepositDb : public ReferenceDb {
protected:
    void SetUp() override
    {
        ReferenceDb::SetUp();
        avantage::createStandInCompany(dir_.filePath(u("ava")), u("01"), u("Essai"));
        folder_ = QDir(dir_.filePath(u("ava"))).filePath(u("AVA01"));
        insert(u("VkAccesD"), {{u("NO_CIE"), u("01")},
                               {u("NOM_ORGAN"), u("Groupement forestier de Portneuf")},
                               {u("NOM_ABREG"), u("GF PORTNEUF")},
                               {u("NO_TRANSIT"), u("081520123")},
                               {u("NO_COMPTE"), u("0000123456")},
                               {u("NO_FOLIO"), u("004567812345")},
                               {u("NO_SEQUENT"), u("0007")}});
        insert(u("CONSTANT"), {{u("DATE_DEBUT"), u("2024/03/03")},
                               {u("DATE_FIN"), u("2024/03/09")},
                               {u("Date_e_chq"), u("2024/03/14")}});
    }

    /// One AVANTAGE record of table, values by field name.
    void avaRecord(const char *table,
                   std::initializer_list<std::pair<const char *, QVariant>> values)
    {
        auto t = avantage::AvaTable::open(folder_, u(table));
        t->append();
        for (const auto &[field, value] : values)
            t->setValue(u(field), value);
        t->post();
    }

    /// An AVANTAGE employee; paid by deposit when account is not empty.
    void employee(const char *epnum, const char *name, const char *firstName,
                  const char *account, const char *sin = "123 456 789")
    {
        const bool deposit = *account != '\0';
        avaRecord("EMPLOY", {{"EPNUM", u(epnum)},
                             {"EPNOM", u(name)},
                             {"EPNOM2", u(firstName)},
                             {"ENAS", u(sin)},
                             {"EFOLIO", u(account)},
                             {"EINSTITUT", deposit ? u("815") : QString()},
                             {"ETRANSIT", deposit ? u("20217") : QString()}});
    }

    /// An employee of the current pay (Emp_pay).
    void paid(const char *epnum, const char *name)
    {
        insert(u("Emp_pay"), {{u("EPNUM"), u(epnum)}, {u("EPNOM"), u(name)}});
    }

    /// AVANTAGE's pay result: the net pay of an employee for a period end.
    void netPay(const char *epnum, double net, const char *end = "2024/03/09")
    {
        avaRecord("WAGE", {{"WEMP", u(epnum)}, {"WFIN", u(end)}, {"WNET", net}});
    }

    /// A bank record (BANQUE).
    void bankRecord(const char *bnum, const char *date, const char *type, const char *supplier,
                    const char *name, double amount, const char *bfact = "")
    {
        avaRecord("BANQUE", {{"BNUM", u(bnum)},
                             {"BDAT", u(date)},
                             {"BTYP", u(type)},
                             {"BFRN", u(supplier)},
                             {"BNOM", u(name)},
                             {"BMNT", amount},
                             {"BMONT1", amount},
                             {"Bfact", u(bfact)}});
    }

    /// A supplier with bank details.
    void supplier(const char *fnum, const char *name, const char *account,
                  const char *reference = "FN-1")
    {
        avaRecord("FOURNI", {{"FNUM", u(fnum)},
                             {"FNOM", u(name)},
                             {"FINSTITUT", u("815")},
                             {"FTRANSIT", u("20301")},
                             {"FFOLIO", u(account)},
                             {"FNOENT", u(reference)}});
    }

    /// The problems the table check finds in an AVANTAGE table (empty when sound).
    std::string tableProblems(const char *table)
    {
        std::ostringstream report;
        const int rc = avantage::verifyTable(folder_, *avantage::table(table), report);
        return rc == 0 ? std::string() : report.str();
    }

    /// The records of a written file, line ends removed (each line must end with CR LF).
    QList<QByteArray> fileRecords(const QString &file)
    {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
        const QByteArray bytes = f.readAll();
        EXPECT_TRUE(bytes.endsWith("\r\n"));
        QList<QByteArray> lines = bytes.split('\n');
        lines.removeLast();  // after the last line end
        for (QByteArray &l : lines) {
            EXPECT_TRUE(l.endsWith('\r'));
            l.chop(1);
        }
        return lines;
    }

    QString folder_;
};

}  // namespace lumbra::testing
