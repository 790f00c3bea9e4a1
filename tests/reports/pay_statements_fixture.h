#pragma once

// A scratch pay database and a stand-in AVANTAGE company holding one worked case of
// the deposit list, the cheque list and the pay statements:
//
// - employee 1234, paid by deposit: two pay rows, two cumulatives per contract, a WAGE
//   record, two CUM26 rows (codes "1" and "2"), a supplier record with both tax
//   numbers, a machine and a contract payment of the transfer;
// - employee 12, paid by cheque: one pay row, a WAGE record, a machine payment;
// - neighbours 1233 and 1235 in CUM26 that no statement of 1234 may add.

#include "data/avantage/ava_table.h"
#include "data/avantage/stand_in.h"
#include "pay/pay_sql.h"
#include "pay/statements/pay_statements.h"
#include "support/scratch_pay_db.h"

#include <QDir>

#include <initializer_list>
#include <utility>

namespace lumbra::testing {

class PayStatementsTest : public ScratchPayDb {
protected:
    void SetUp() override
    {
        // dir_ and db_, used below, come from ScratchPayDb and exist only after this call.
        openScratch("statements-");
        avantage::createStandInCompany(dir_.filePath(u("AVANTAGE")), u("01"), u("Essai"));
        avantage_ = dir_.filePath(u("AVANTAGE/AVA01"));
        // fillAvantage opens this table through the same cumulativesTable(26) name to add the
        // CUM26 rows.
        avantage::createStandInTable(avantage_, avantage::cumulativesTable(26));
        data_ = dir_.filePath(u("Lumbra/01"));
        // An ASSERT failure leaves SetUp here, so neither fill runs without the data folder.
        ASSERT_TRUE(QDir().mkpath(data_));
        fillPay();
        fillAvantage();
    }

    // The three sources, in order: the pay database, the company folder, the data folder.
    pay::StatementSources sources() const { return {db_, avantage_, data_}; }

    using Fields = std::initializer_list<std::pair<const char *, QVariant>>;
    // Opens the table for this one record; fillAvantage opens a table once and uses the static
    // overload when it adds several rows.
    void append(const QString &table, Fields fields)
    {
        append(*avantage::AvaTable::open(avantage_, table), fields);
    }
    // Each record is appended, given its fields by name and posted before the next one starts.
    static void append(avantage::AvaTable &t, Fields fields)
    {
        t.append();
        for (const auto &[name, value] : fields)
            t.setValue(u(name), value);
        t.post();
    }

    /// A TEMP_DEP column of the employee's (first) row.
    QVariant column(const QString &epnum, const QString &name)
    {
        // The column name is spliced into the SQL, so it must be a TEMP_DEP column; only the
        // employee number is bound. The rowid order picks the earliest row of an employee who has
        // several.
        return pay::firstValue(db_, u("SELECT %1 FROM TEMP_DEP WHERE EPNUM = ? ORDER BY rowid")
                                        .arg(name),
                               {epnum});
    }
    int rows(const QString &where = {}, const QVariantList &values = {})
    {
        // where is appended after "TEMP_DEP ", so it must be a whole clause such as "WHERE EPNUM =
        // ?" with its values in the list; an empty where counts every row.
        return pay::firstValue(db_, u("SELECT COUNT(*) FROM TEMP_DEP ") + where, values).toInt();
    }

    QString avantage_;
    QString data_;

private:
    // The cheque date in CONSTANT equals the BDAT of every BANQUE row added by fillAvantage.
    void fillPay()
    {
        insert(u("CONSTANT"), {{u("DATE_DEBUT"), u("2026/12/06")}, {u("DATE_FIN"), u("2026/12/12")},
                               {u("Date_e_chq"), u("2026/12/17")}, {u("POS_VAC"), u("4")}});
        // The two Emp_pay rows differ: the first is complete, the second for 12 has only number,
        // name and weeks, so statements of 12 meet empty fields.
        insert(u("Emp_pay"), {{u("EPNUM"), u("1234")}, {u("EPNOM"), u("Gagnon, Luc")},
                              {u("EPNAS"), u("123456789")}, {u("EADR"), u("12, rang Saint-Paul")},
                              {u("EVIL"), u("Saint-Ubalde")}, {u("ECOD"), u("G0A 4L0")},
                              {u("MEMO_PAIE"), u("Bon travail")}, {u("NB_HRS_ASS"), 40.0},
                              {u("VAC_ACC_PR"), 300.0}, {u("NB_SEMAINE"), 1.0}});
        insert(u("Emp_pay"), {{u("EPNUM"), u("12")}, {u("EPNOM"), u("Roy, Ève")},
                              {u("NB_SEMAINE"), 1.0}});
        // 1234, contract C-1: wages, an advance, revenues 1 to 4, two deductions.
        insert(u("SDERP"), {{u("EPNUM"), u("1234")}, {u("CONTRAT"), u("C-1")},
                            {u("DATE_FIN"), u("2026/12/12")}, {u("GBRUTHOM"), 800.0},
                            {u("AVANCE_H"), 100.0}, {u("AUTRD1"), 50.0}, {u("AUTRD2"), 20.0},
                            {u("AUTRD3"), 15.0}, {u("AUTRD4"), 38.0}, {u("AUTD1"), 10.0},
                            {u("AUTD2"), 5.0}, {u("VACACC"), 32.0}, {u("VACPAY_P"), 6.0}});
        // 1234, contract C-2: wages, machine and contract work with the sales taxes.
        insert(u("SDERP"), {{u("EPNUM"), u("1234")}, {u("CONTRAT"), u("C-2")},
                            {u("DATE_FIN"), u("2026/12/12")}, {u("GBRUTHOM"), 200.0},
                            {u("GBRUTMAC"), 300.0}, {u("GBRUTCON"), 400.0},
                            {u("AVANCE_M"), 50.0}, {u("AVANCE_C"), -25.0}, {u("AUTRD4"), 8.0},
                            {u("AUTD1"), 2.5}, {u("VACACC"), 8.0}, {u("VACPAY"), 40.0},
                            {u("TPS"), 15.0}, {u("TVQ"), 29.93}});
        // Employee 12's only pay row, on the same contract C-1 as 1234's first row.
        insert(u("SDERP"), {{u("EPNUM"), u("12")}, {u("CONTRAT"), u("C-1")},
                            {u("DATE_FIN"), u("2026/12/12")}, {u("GBRUTHOM"), 100.0},
                            {u("AUTD2"), 3.0}});
        // One CUMULE row per contract of 1234, none for 12.
        insert(u("CUMULE"), {{u("EPNUM"), u("1234")}, {u("NO_CONTRAT"), u("C-1")},
                             {u("REV_BRUT_H"), 5000.0}, {u("AVANCE_H"), 200.0},
                             {u("VAC_ACC_C"), 120.0}, {u("VAC_PAYE_C"), 20.0}});
        insert(u("CUMULE"), {{u("EPNUM"), u("1234")}, {u("NO_CONTRAT"), u("C-2")},
                             {u("REV_BRUT_M"), 3000.0}, {u("REV_BRUT_C"), 1000.0},
                             {u("AVANCE_M"), 400.0}, {u("AVANCE_C"), 100.0},
                             {u("AV_PREC_M"), 150.0}, {u("TPS"), 100.0}, {u("TVQ"), 199.5},
                             {u("VAC_ACC_C"), 30.0}});
    }

    void fillAvantage()
    {
        {
            // Revenue 1 taxable, 2 not taxable, 3 taxable but kept out of the totals
            // (SAVIMPOS), 4 the vacation revenue.
            auto t = avantage::AvaTable::open(avantage_, u("REVADD"));
            // i = r - 330 makes rows 331 to 334 revenues 1 to 4: r = 333 gives i = 3, taxable with
            // SAVIMPOS set. Every other row, i ≤ 0 or i ≥ 5, gets the not-taxable REPREV string
            // and SAVIMPOS false.
            for (int r = 1; r <= 350; ++r) {
                const int i = r - 330;
                const bool taxable = i == 1 || i == 3 || i == 4;
                append(*t, {{"SDREV", u("Revenu %1").arg(r)},
                            {"REPREV", taxable ? u("NNNNNNNOO") : u("NNNNNNNON")},
                            {"SAVIMPOS", i == 3}});
            }
        }
        // Only 1234 has EFOLIO, EINSTITUT and ETRANSIT; 12 has none of them.
        append(u("EMPLOY"), {{"EPNUM", u("1234")}, {"EPNOM", u("Gagnon")}, {"EPNOM2", u("Luc")},
                             {"ENAS", u("123456789")}, {"EFOLIO", u("4501311")},
                             {"EINSTITUT", u("815")}, {"ETRANSIT", u("20217")}});
        append(u("EMPLOY"), {{"EPNUM", u("12")}, {"EPNOM", u("Roy")}, {"EPNOM2", u("Ève")},
                             {"ENAS", u("987654321")}});
        append(u("WAGE"), {{"WEMP", u("1234")}, {"WFIN", u("2026/12/12")}, {"WNET", 812.34},
                           {"WMNTREG", 1100.0}, {"WREV4", 46.0}, {"WIFED", 110.0},
                           {"WIPRO", 120.0}, {"WCHOM", 15.0}, {"WRQAP", 5.0}, {"WRRQ", 60.0},
                           {"WASSCOLE", 9.40}, {"WFPENSE", 20.0}, {"WFPENSR", 20.0}});
        append(u("WAGE"), {{"WEMP", u("12")}, {"WFIN", u("2026/12/12")}, {"WNET", 80.0},
                           {"WMNTREG", 100.0}});
        // The same employee a week earlier: not this period's pay.
        append(u("WAGE"), {{"WEMP", u("1234")}, {"WFIN", u("2026/12/05")}, {"WNET", 999.0}});
        {
            // Opened once for the four rows; rows are added in employee order, 1233, 1234 twice,
            // 1235.
            auto t = avantage::AvaTable::open(avantage_, avantage::cumulativesTable(26));
            // 1233 and 1235 sit on either side of 1234, so a sum for 1234 that took them in would
            // be off by 7777 or 999 in TMNTREG.
            append(*t, {{"TNOEMP", u("1233")}, {"TEMPCODE", u("1")}, {"TMNTREG", 7777.0}});
            append(*t, {{"TNOEMP", u("1234")}, {"TEMPCODE", u("1")}, {"TMNTREG", 40000.0},
                        {"TREV1", 500.0}, {"TREV2", 300.0}, {"TREV3", 100.0},
                        {"TREV4", 1600.0}, {"TDEDE1", 250.0}, {"TDEDE2", 100.0},
                        {"TVACANP", 1500.0}, {"TIFED", 4000.0}, {"TIPRO", 4500.0},
                        {"TCHOM", 520.0}, {"TRQAP", 200.0}, {"TRPDB", 700.0},
                        {"TASSCOLE", 376.0}, {"TRRQ", 2500.0}, {"TFPENSE", 700.0},
                        {"THRECHOM", 1600.0}});
            // A second row for 1234 under TEMPCODE "2" rather than "1".
            append(*t, {{"TNOEMP", u("1234")}, {"TEMPCODE", u("2")}, {"TMNTREG", 1000.0},
                        {"TREV1", 10.0}, {"TIFED", 100.0}});
            append(*t, {{"TNOEMP", u("1235")}, {"TEMPCODE", u("1")}, {"TMNTREG", 999.0}});
        }
        // FNUM is 1234 padded to ten digits, the same form the BFRN of the first two BANQUE rows
        // uses.
        append(u("FOURNI"), {{"FNUM", u("0000001234")}, {"FNOM", u("Gagnon, Luc")},
                             {"FNUMTPS", u("876543210RT0001")}, {"FNUMTVQ", u("8765432100TQ0001")}});
        {
            auto t = avantage::AvaTable::open(avantage_, u("BANQUE"));
            // Both payments to 1234 carry the employee number at the end of BNOM, with and without
            // a space after the colon.
            append(*t, {{"BNUM", u("003301")}, {"BDAT", u("2026/12/17")}, {"BTYP", u("3")},
                        {"BFRN", u("0000001234")}, {"BNOM", u("LOCATION MACH. EMPL.: 1234")},
                        {"BMNT", 367.5}});
            append(*t, {{"BNUM", u("003302")}, {"BDAT", u("2026/12/17")}, {"BTYP", u("3")},
                        {"BFRN", u("0000001234")}, {"BNOM", u("CONTRAT EMPL. :1234")},
                        {"BMNT", 393.75}});
            // A supplier payment of the same day: not pay.
            append(*t, {{"BNUM", u("003303")}, {"BDAT", u("2026/12/17")}, {"BTYP", u("3")},
                        {"BFRN", u("000401")}, {"BNOM", u("Transport Paquet et fils")},
                        {"BMNT", 1000.0}});
            // Employee 12's payment: BTYP "2" rather than "3", and BFRN padded to eight digits,
            // not ten.
            append(*t, {{"BNUM", u("003304")}, {"BDAT", u("2026/12/17")}, {"BTYP", u("2")},
                        {"BFRN", u("00000012")}, {"BNOM", u("LOCATION MACH. EMPL.: 12")},
                        {"BMNT", 50.0}});
        }
    }
};

}  // namespace lumbra::testing
