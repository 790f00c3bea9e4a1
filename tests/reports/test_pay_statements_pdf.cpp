// The lists and the statements as PDF files, read back with pdftotext, on the worked
// case of pay_statements_fixture.h.
#include "pay_statements_fixture.h"

#include "pdf_text.h"
#include "reports/render/report_output.h"

#include <QDir>

namespace lumbra::testing {
namespace {

using pay::EmployeeSelection;
using pay::PresentationOrder;

// Adds a project, an activity and two work lines for employee 1234 to the pay fixture, so that the
// statement's detail by activity and by contract has rows to print.
class PayStatementPdfs : public PayStatementsTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs first so that the database and the worked case exist before the rows
        // below are inserted.
        PayStatementsTest::SetUp();
        // Every test here reads its PDF back as text, so without pdftotext nothing could be
        // checked.
        if (!havePdfToText())
            GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
        // PROJET and ACTIVITE supply the names for the codes P-1 and ABAT used by the Tra_real
        // lines; the statement prints "Abattage manuel" from this row.
        insert(u("PROJET"), {{u("PROJET"), u("P-1")}, {u("NOMPROJ"), u("Lot 12 rang 3")}});
        insert(u("ACTIVITE"), {{u("CODE_ACT"), u("ABAT")}, {u("NOM_ACT"), u("Abattage manuel")}});
        // Both lines share the same employee, activity, project and contract and differ only in
        // RETARDE, rate and amount.
        for (const bool postponed : {false, true})
            insert(u("Tra_real"), {{u("EPNUM"), u("1234")}, {u("CODE_ACT"), u("ABAT")},
                                   {u("PROJET"), u("P-1")}, {u("CONTRAT"), u("C-1")},
                                   {u("CODEARB"), u("SAB")}, {u("QUANTITE"), 40.0},
                                   {u("TAUX"), postponed ? 13.875 : 20.0},
                                   {u("MONTANT"), postponed ? 555.0 : 800.0},
                                   {u("RETARDE"), postponed}});
    }

    // Static so that it can be handed to writeStatementPdfs as the writer of each file; it is true
    // only when writeReportPdf reports Done.
    static bool write(reports::Report &report, const QString &file)
    {
        return reports::writeReportPdf(report, file) == reports::OutputStatus::Done;
    }
};

TEST_F(PayStatementPdfs, DepositListShowsEachPaymentAndTheTotal)
{
    // The report reads TEMP_DEP through db_, so the list must be filled before the report is
    // built.
    pay::fillPayList(sources(), pay::PayList::Deposits, EmployeeSelection::everyone());
    const QString file = dir_.filePath(u("depots.pdf"));
    auto report = pay::payListReport(db_, pay::PayList::Deposits,
                                         PresentationOrder::TransitFolio);
    ASSERT_TRUE(write(*report, file));
    const QString text = pdfText(file);
    // The expected texts are written without spaces, the form in which they are searched for in
    // the extracted text; "Nombre de paiements: 3" counts the three TEMP_DEP rows of the net pay
    // and the two machine or contract payments.
    for (const char *expected :
         {"Listedesdépôts", "Périodeseterminantle2026/12/12", "Gagnon,Luc", "4501311",
          "812.34$", "367.50$", "393.75$", "Nombredepaiements:3",
          "1573.59$"})  // 812.34 + 367.50 + 393.75
        EXPECT_TRUE(text.contains(squeezed(u(expected)))) << expected;
    // Employee 12 (Roy) has no account and is only on the cheque list.
    EXPECT_FALSE(text.contains(u("Roy"))) << "paid by cheque";
}

TEST_F(PayStatementPdfs, StatementShowsThePeriodTheYearAndTheDetails)
{
    pay::fillStatements(sources(), EmployeeSelection::only({u("1234")}), u("Bonne année"));
    const QString file = dir_.filePath(u("releves.pdf"));
    auto report = pay::statementReport(db_, PresentationOrder::Number);
    ASSERT_TRUE(write(*report, file));
    const QString text = pdfText(file);
    // 1629.03 and 35583.43 are Montant_du and C_mont_du worked by hand in the statement tests;
    // "C-2" comes from the detail by contract.
    for (const char *expected :
         {"Relevédepaieforestière", "Périodedu2026/12/06au2026/12/12", "Gagnon,Luc",
          "Paieactuelle", "Cumulatifs", "1629.03$", "35583.43$", "876543210RT0001",
          "Détaildestravauxparactivité", "Abattagemanuel", "800.00$", "Détailparcontrat",
          "C-2", "Bontravail", "Bonneannée"})
        EXPECT_TRUE(text.contains(squeezed(u(expected)))) << expected;
    // Only the RETARDE line is left out; its 800 twin appears above.
    EXPECT_FALSE(text.contains(u("555.00"))) << "a postponed line is not paid this period";
    EXPECT_FALSE(text.contains(u("13.875")));
}

TEST_F(PayStatementPdfs, OneFilePerSelectedEmployeeInThePdfFolder)
{
    pay::fillStatements(sources(), EmployeeSelection::everyone(), {});
    // Files come back in the Number order, so "12" comes before "1234".
    QStringList files = pay::writeStatementPdfs(sources(), PresentationOrder::Number, write);
    const QString folder = QDir(data_).filePath(u("PDF"));
    EXPECT_EQ(files, (QStringList{QDir(folder).filePath(u("12_2026_12_12.pdf")),
                                  QDir(folder).filePath(u("1234_2026_12_12.pdf"))}));
    // QStringList::value gives an empty path rather than failing if fewer than two files were
    // written.
    const QString one = pdfText(files.value(1));
    EXPECT_TRUE(one.contains(u("Gagnon,Luc")));
    EXPECT_FALSE(one.contains(u("Roy,Ève"))) << "each file holds its own employee only";

    // Only the selected employees get a file.
    QDir(folder).removeRecursively();
    // Only the folder listing is checked, so a file left over from the first run would also show
    // here; the folder was therefore emptied first.
    pay::fillStatements(sources(), EmployeeSelection::only({u("12")}), {});
    files = pay::writeStatementPdfs(sources(), PresentationOrder::Number, write);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{u("12_2026_12_12.pdf")});
}

// "1/3" and "1_3" gave the same file: the second statement replaced the first.
TEST_F(PayStatementPdfs, CollidingNumbersKeepTheirOwnStatements)
{
    // "1/3" and "1_3" map to the same safe name, because "/" becomes "_".
    for (const auto &[epnum, name] : {std::pair{"1/3", "Barré, Anne"}, {"1_3", "Côté, Marc"}}) {
        insert(u("Emp_pay"), {{u("EPNUM"), u(epnum)}, {u("EPNOM"), u(name)},
                              {u("NB_SEMAINE"), 1.0}});
        insert(u("SDERP"), {{u("EPNUM"), u(epnum)}, {u("CONTRAT"), u("C-1")},
                            {u("DATE_FIN"), u("2026/12/12")}, {u("GBRUTHOM"), 100.0}});
    }
    pay::fillStatements(sources(), EmployeeSelection::only({u("1/3"), u("1_3")}), {});
    const QStringList files =
        pay::writeStatementPdfs(sources(), PresentationOrder::Number, write);
    const QString folder = QDir(data_).filePath(u("PDF"));
    // In the order of the numbers, "/" before "_": the first keeps the plain name.
    ASSERT_EQ(files, (QStringList{QDir(folder).filePath(u("1_3_2026_12_12.pdf")),
                                  QDir(folder).filePath(u("1_3_2026_12_12-2.pdf"))}));
    // Reading each file's text shows that the -2 suffix went to the second employee and that
    // neither statement overwrote the other.
    EXPECT_TRUE(pdfText(files[0]).contains(u("Barré,Anne")));
    EXPECT_TRUE(pdfText(files[1]).contains(u("Côté,Marc")));
}

}  // namespace
}  // namespace lumbra::testing
