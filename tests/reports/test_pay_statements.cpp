// TEMP_DEP as the deposit list, the cheque list and the pay statements fill it, on the
// worked case of pay_statements_fixture.h.
#include "pay_statements_fixture.h"

#include "app/errors.h"

#include <QFile>
#include <QFileInfo>

namespace lumbra::testing {
namespace {

using pay::EmployeeSelection;
using pay::PayList;

void touch(const QString &file)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

class PayLists : public PayStatementsTest {};

TEST_F(PayLists, DepositListHasTheNetPayThenEachMachineOrContractPayment)
{
    EXPECT_EQ(pay::fillPayList(sources(), PayList::Deposits, EmployeeSelection::everyone()), 3);
    QSqlQuery q = pay::runSql(db_, u("SELECT EPNUM, EPNOM, ENAS, INST_BANQ, BANQ_CAIS, TRANSIT, "
                                     "FOLIO, MONTANT, DATE_FIN, TYPE_PAIE FROM TEMP_DEP "
                                     "ORDER BY rowid"));
    QStringList got;
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < 10; ++i)
            values << q.value(i).toString();
        got << values.join(u("|"));
    }
    const QString who = u("1234|Gagnon, Luc|123456789|815|815|20217|4501311|");
    EXPECT_EQ(got, (QStringList{who + u("812.34|2026/12/12|H"), who + u("367.5|2026/12/12|H"),
                                who + u("393.75|2026/12/12|H")}));
}

TEST_F(PayLists, ChequeListHasOnlyTheEmployeesWithoutAnAccount)
{
    EXPECT_EQ(pay::fillPayList(sources(), PayList::Cheques, EmployeeSelection::everyone()), 2);
    EXPECT_EQ(rows(u("WHERE EPNUM = ?"), {u("1234")}), 0);
    EXPECT_EQ(pay::firstValue(db_, u("SELECT group_concat(MONTANT, ';') FROM TEMP_DEP")).toString(),
              u("80.0;50.0"));
    EXPECT_EQ(column(u("12"), u("EPNOM")).toString(), u("Roy, Ève"));
}

// The selection is a set of numbers: "12" once selected "1234" too, being part of
// its text.
TEST_F(PayLists, SelectionTakesWholeNumbersOnly)
{
    pay::fillPayList(sources(), PayList::Cheques, EmployeeSelection::only({u("12")}));
    EXPECT_EQ(rows(), 2);
    pay::fillPayList(sources(), PayList::Deposits, EmployeeSelection::only({u("12")}));
    EXPECT_EQ(rows(), 0);
    // "Choix dans la liste" with nothing chosen: an empty list.
    pay::fillStatements(sources(), EmployeeSelection::only({}), {});
    EXPECT_EQ(rows(), 0);
    pay::fillStatements(sources(), EmployeeSelection::only({u(" 12 ")}), {});
    EXPECT_EQ(pay::firstValue(db_, u("SELECT group_concat(EPNUM) FROM TEMP_DEP")).toString(),
              u("12"));
}

class Statements : public PayStatementsTest {
protected:
    void run(const QString &remark = {})
    {
        ASSERT_EQ(pay::fillStatements(sources(), EmployeeSelection::everyone(), remark), 2);
    }
    double of1234(const char *name) { return column(u("1234"), u(name)).toDouble(); }
};

// Employee 1234, worked by hand from the fixture.
//   S (pay rows C-1 + C-2): GBRUTHOM 1000, GBRUTMAC 300, GBRUTCON 400, AVANCE_H 100,
//     AVANCE_M 50, AVANCE_C -25, AUTRD1 50, AUTRD2 20, AUTRD3 15, AUTRD4 46 (vacation),
//     AUTD1 12.5, AUTD2 5, VACACC 40, VACPAY 40, VACPAY_P 6, TPS 15, TVQ 29.93.
//   K (cumulatives C-1 + C-2): REV_BRUT_H 5000, REV_BRUT_M 3000, REV_BRUT_C 1000,
//     AVANCE_H 200, AVANCE_M 400, AVANCE_C 100, AV_PREC_M 150, VAC_ACC_C 150,
//     VAC_PAYE_C 20, TPS 100, TVQ 199.5.
//   W (WAGE of 2026/12/12): WMNTREG 1100, WREV4 46, WIFED 110, WIPRO 120, WCHOM 15,
//     WRQAP 5, WRRQ 60, WASSCOLE 9.40, WFPENSE 20, WFPENSR 20.
//   T (CUM26 rows "1" and "2" of 1234, not 1233 or 1235): TMNTREG 41000, TREV1 510,
//     TREV2 300, TREV3 100, TREV4 1600, TDEDE1 250, TDEDE2 100, TVACANP 1500,
//     TIFED 4100, TIPRO 4500, TCHOM 520, TRQAP 200, TRPDB 700, TASSCOLE 376,
//     TRRQ 2500, TFPENSE 700, THRECHOM 1600.
//   Revenues: 1 taxable, 2 not taxable, 3 out of the totals, 4 vacation (never counted).
TEST_F(Statements, OneEmployeesPeriodAndYearWorkedByHand)
{
    run(u("Joyeuses Fêtes"));
    const struct {
        const char *column;
        double expected;
        const char *why;
    } cases[] = {
        {"REV_SUP1", 50, "S.AUTRD1"},
        {"DED_SUP1", 12.5, "S.AUTD1"},
        {"Machine", 350, "300 + 50"},
        {"Contrat", 375, "400 - 25"},
        {"Tps", 15, ""},
        {"Tvq", 29.93, ""},
        {"VAC_ACC", 40, ""},
        {"VAC_PAYE", 40, ""},
        {"Cvac_acc_c", 130, "6 + 40 - 46 + (150 - 20)"},
        {"Cvac_an_pr", 294, "300 - 6"},
        {"C_tps", 115, "15 + 100"},
        {"C_tvq", 229.43, "29.93 + 199.5"},
        {"C_machine", 3600, "50 + 300 + (3000 + 400 - 150)"},
        {"C_contrat", 1475, "-25 + 400 + (1000 + 100 - 0)"},
        {"Cbrut_hom", 6000, "1000 + 5000"},
        {"Cbrut_mac", 3550, "300 + 3250"},
        {"Cbrut_con", 1500, "400 + 1100"},
        {"Cavance_h", 300, "100 + 200"},
        {"Cavance_m", 450, "50 + 400"},
        {"Cavance_c", 75, "-25 + 100"},
        {"Cav_prec_m", 150, ""},
        {"C_brut_t_m", 3300, "300 + 3000"},
        {"C_gagne_m", 3300, ""},
        {"C_gagne_c", 1400, "400 + 1000"},
        {"C_paye_m", 3750, "50 + 300 + 3000 + 400"},
        {"C_paye_c", 1475, "-25 + 400 + 1000 + 100"},
        {"Diff_p_m", -450, "3300 - 3750"},
        {"Diff_p_c", -75, "1400 - 1475"},
        {"Salaire", 1100, "W.WMNTREG"},
        {"Rev_sup_im", 50, "revenue 1 only: 3 is kept out, 4 is the vacation"},
        {"Vacance", 46, "W.WREV4"},
        {"Tot_rev_im", 1196, "1100 + 50 + 46"},
        {"Impot_fed", 110, ""},
        {"Rpaq", 20, "W.WFPENSE"},
        {"Rpdb", 20, "W.WFPENSR"},
        {"Ass_groupe", 9.40, ""},
        {"TOT_RETENU", 330, "110 + 120 + 15 + 5 + 60 + 0 + 20"},
        {"Sal_net", 866, "1196 - 330"},
        {"AUT_REV_NI", 20, "revenue 2"},
        {"AUT_DEDUCT", 26.9, "12.5 + 5 + 9.40"},
        {"Montant_du", 1629.03, "866 + 20 - 26.9 + 350 + 15 + 29.93 + 375"},
        {"C_REV1", 510, "500 + 10 over both CUM26 rows"},
        {"C_DED2", 100, ""},
        {"C_salaire", 41000, "40000 + 1000"},
        {"C_Rev_s_im", 510, "TREV1"},
        {"C_Vacance", 1600, "TREV4"},
        {"C_Tot_rev", 43110, "41000 + 510 + 1600"},
        {"C_Imp_fed", 4100, "4000 + 100"},
        {"C_ass_cole", 376, ""},
        {"C_RPAQ", 700, "TFPENSE"},
        {"C_NB_HRS_A", 1600, ""},
        {"C_Rqap", 200, ""},
        {"C_Rpdb", 700, ""},
        {"C_RETENU_T", 12520, "4100 + 4500 + 520 + 200 + 2500 + 0 + 700"},
        {"C_sal_net", 30590, "43110 - 12520"},
        {"C_AUT_R_NI", 300, "TREV2"},
        {"C_AUT_DEDU", 726, "250 + 100 + 376"},
        {"C_mont_du", 35583.43, "30590 + 300 - 726 + 3600 + 115 + 229.43 + 1475"},
        {"C_gagne_h", 6000, ""},
        {"C_paye_h", 6300, "6000 + 300"},
        {"Diff_p_h", 300, "paid - earned"},
        {"C_av_h", 300, "an advance still outstanding"},
        {"C_av_m", 450, "3750 - 3300"},
        {"C_av_c", 75, "1475 - 1400"},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(of1234(c.column), c.expected, 1e-6) << c.column << " = " << c.why;
    // Paid beyond earnings: an advance, nothing owed.
    for (const char *owed : {"C_prov_h", "C_prov_m", "C_prov_c"})
        EXPECT_TRUE(column(u("1234"), u(owed)).isNull()) << owed;
    const struct {
        const char *column;
        const char *expected;
    } texts[] = {{"EPNOM", "Gagnon, Luc"},   {"ENAS", "123456789"},
                 {"EVIL", "Saint-Ubalde"},   {"REMARQUE", "Bon travail"},
                 {"REM_GEN", "Joyeuses Fêtes"}, {"DATE_DEBUT", "2026/12/06"},
                 {"DATE_FIN", "2026/12/12"}, {"NB_SEMAINE", "1"},
                 {"No_tps", "876543210RT0001"}, {"No_tvq", "8765432100TQ0001"}};
    for (const auto &t : texts)
        EXPECT_EQ(column(u("1234"), u(t.column)).toString(), u(t.expected)) << t.column;
}

TEST_F(Statements, WithoutAWageRecordTheWageColumnsStayEmpty)
{
    {
        auto wage = avantage::AvaTable::open(avantage_, u("WAGE"));
        wage->setOrder(u("WEMP"));
        ASSERT_TRUE(wage->findKey({u("12"), u("2026/12/12")}));
        // A WAGE record of another period only.
        wage->edit();
        wage->setValue(u("WFIN"), u("2026/11/28"));
        wage->post();
    }
    run();
    for (const char *name : {"Salaire", "Vacance", "Impot_fed", "TOT_RETENU", "Rpdb"})
        EXPECT_TRUE(column(u("12"), u(name)).isNull()) << name;
    // Only the deductions of the pay rows; earned and not yet paid.
    EXPECT_EQ(column(u("12"), u("AUT_DEDUCT")).toDouble(), 3.0);
    EXPECT_EQ(column(u("12"), u("C_prov_h")).toDouble(), 0.0);
    EXPECT_TRUE(column(u("12"), u("C_av_h")).isNull());
    EXPECT_TRUE(column(u("12"), u("No_tps")).isNull());
}

TEST_F(Statements, SwitchFilesChangeVacationAndContracts)
{
    // "Lumbra_vac_cour.ini": the vacation paid this period and AVANTAGE's TVACANP.
    touch(QDir(data_).filePath(u("Lumbra_vac_cour.ini")));
    run();
    EXPECT_NEAR(of1234("Tot_rev_im"), 1190, 1e-6);  // 1100 + 50 + VAC_PAYE 40
    EXPECT_NEAR(of1234("C_Vacance"), 1500, 1e-6);
    EXPECT_NEAR(of1234("C_Tot_rev"), 43010, 1e-6);
    EXPECT_NEAR(of1234("Montant_du"), 1623.03, 1e-6);  // net 860 instead of 866
    // "Lumbra.ini": contract work is paid elsewhere, out of the amounts due.
    QFile::remove(QDir(data_).filePath(u("Lumbra_vac_cour.ini")));
    touch(QDir(data_).filePath(u("Lumbra.ini")));
    run();
    EXPECT_NEAR(of1234("Montant_du"), 1629.03 - 375, 1e-6);
    EXPECT_NEAR(of1234("C_mont_du"), 35583.43 - 1475, 1e-6);
}

// TEMP_DEP is filled in one transaction: a run stopped by a missing year table leaves
// the previous list whole.
TEST_F(Statements, StoppedRunKeepsThePreviousRows)
{
    pay::fillPayList(sources(), PayList::Deposits, EmployeeSelection::everyone());
    pay::runSql(db_, u("UPDATE CONSTANT SET Date_e_chq = ?"), {u("2027/01/02")});
    EXPECT_THROW(pay::fillStatements(sources(), EmployeeSelection::everyone(), {}), UserError);
    EXPECT_EQ(rows(), 3);
    pay::runSql(db_, u("UPDATE CONSTANT SET Date_e_chq = ?"), {QString()});
    try {
        pay::fillStatements(sources(), EmployeeSelection::everyone(), {});
        ADD_FAILURE() << "an empty cheque date names no year";
    } catch (const UserError &e) {
        EXPECT_TRUE(e.message().startsWith(u("La date d'émission des chèques est vide")));
    }
    EXPECT_EQ(rows(), 3);
}

TEST(StatementPdfPath, NumberAndDateMakeASafeNameInThePdfFolder)
{
    const struct {
        const char *epnum, *date, *file;
    } cases[] = {
        {"0012", "2023/05/20", "0012_2023_05_20.pdf"},
        {"../x", "2023/05/20", "___x_2023_05_20.pdf"},  // never leaves the folder
        {"12 ", "2023/05/20", "12_2023_05_20.pdf"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pay::statementPdfPath(u("/data/01"), u(c.epnum), u(c.date)),
                  u("/data/01/PDF/") + u(c.file))
            << c.epnum;
}

TEST(StatementPdfPath, NamesOfOneRunNeverCollide)
{
    using Run = QList<QPair<QString, QString>>;
    const QString d = u("2023/05/20");
    const struct {
        const char *name;
        Run employees;
        QStringList files;
    } cases[] = {
        {"distinct", {{u("12"), d}, {u("13"), d}}, {u("12_2023_05_20.pdf"), u("13_2023_05_20.pdf")}},
        {"slash and underscore",
         {{u("1/3"), d}, {u("1_3"), d}, {u("1:3"), d}},
         {u("1_3_2023_05_20.pdf"), u("1_3_2023_05_20-2.pdf"), u("1_3_2023_05_20-3.pdf")}},
        {"case only (a shared folder may ignore it)",
         {{u("ab"), d}, {u("AB"), d}},
         {u("ab_2023_05_20.pdf"), u("AB_2023_05_20-2.pdf")}},
    };
    for (const auto &c : cases) {
        QStringList files;
        for (const auto &[epnum, file] : pay::statementFiles(u("/data/01"), c.employees))
            files << QFileInfo(file).fileName();
        EXPECT_EQ(files, c.files) << c.name;
    }
}

}  // namespace
}  // namespace lumbra::testing
