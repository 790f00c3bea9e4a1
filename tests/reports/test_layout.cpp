/*
 * Exercises report layout and value formatting on data held in memory. Each layout test fills
 * MemoryPipeline rows, gives the Report a template text through layoutText, and compares the texts
 * of the pages in placing order, or the page count and item rectangles. The page sizes rest on
 * Letter, 279.4 mm high, with 10 mm margins, so a body without page header or footer holds 259.4
 * mm. The formatting table runs twice, once under the French locale, so the same strings must come
 * out both times.
 */
#include "report_test_support.h"

#include "reports/value_format.h"

#include "support/french_locale.h"

#include <QDate>

#include <gtest/gtest.h>

namespace lumbra::reports {
namespace {

using test::allTexts;
using test::layoutText;
using test::texts;

// Rows go C1/0001, C1/0001, C1/0002, C2/0001, so both group levels break: C1 totals 22.25, C2
// 1234.50, all rows 1256.75.
std::shared_ptr<MemoryPipeline> workLines()
{
    auto p = std::make_shared<MemoryPipeline>(
        QStringLiteral("main"),
        QStringList{QStringLiteral("CONTRAT"), QStringLiteral("EPNUM"), QStringLiteral("MONTANT")});
    p->addRow({QStringLiteral("C1"), QStringLiteral("0001"), 10.0});
    p->addRow({QStringLiteral("C1"), QStringLiteral("0001"), 5.0});
    p->addRow({QStringLiteral("C1"), QStringLiteral("0002"), 7.25});
    p->addRow({QStringLiteral("C2"), QStringLiteral("0001"), 1234.5});
    return p;
}

TEST(ReportLayout, TwoGroupLevelsWithGroupAndReportTotals)
{
    Report report(QStringLiteral("essai"));
    report.addPipeline(workLines());
    const auto pages = layoutText(report, QStringLiteral(R"(
<report>
  <body pipeline="main">
    <group field="CONTRAT">
      <header height="5"><label text="Contrat {field:CONTRAT}"/></header>
      <footer height="5">
        <label text="Total {field:CONTRAT}"/><sum field="MONTANT" format="money"/>
        <count/>
      </footer>
    </group>
    <group field="EPNUM">
      <header height="5"><label text="Employé {field:EPNUM}"/></header>
      <footer height="5"><label text="Total {field:EPNUM}"/><sum field="MONTANT" format="money"/></footer>
    </group>
    <detail height="5"><field field="MONTANT" format="money"/></detail>
  </body>
  <summary height="5"><label text="Grand total"/><sum field="MONTANT" format="money"/></summary>
</report>)"));
    // Nine 5 mm bands per contract and a summary fit easily on one page.
    ASSERT_EQ(pages.size(), 1);
    // Footers print the values of their group's last row, before the next group opens.
    const QStringList expected = {
        QStringLiteral("Contrat C1"), QStringLiteral("Employé 0001"), QStringLiteral("10.00 $"),
        QStringLiteral("5.00 $"), QStringLiteral("Total 0001"), QStringLiteral("15.00 $"),
        QStringLiteral("Employé 0002"), QStringLiteral("7.25 $"), QStringLiteral("Total 0002"),
        QStringLiteral("7.25 $"), QStringLiteral("Total C1"), QStringLiteral("22.25 $"),
        QStringLiteral("3"), QStringLiteral("Contrat C2"), QStringLiteral("Employé 0001"),
        QStringLiteral("1 234.50 $"), QStringLiteral("Total 0001"), QStringLiteral("1 234.50 $"),
        QStringLiteral("Total C2"), QStringLiteral("1 234.50 $"), QStringLiteral("1"),
        QStringLiteral("Grand total"), QStringLiteral("1 256.75 $")};
    // The count footer gives 3 for C1 and 1 for C2: rows of the contract group, not employees.
    // Money places a space between thousands and " $" after the amount.
    EXPECT_EQ(texts(pages[0]), expected);
}

/// 60 rows of 10 mm under a 10 mm page header and footer on Letter with 10 mm margins:
/// the body holds 239.4 mm, that is the 5 mm group header and 23 rows.
std::shared_ptr<MemoryPipeline> numberedRows(int count)
{
    // Every row is in group "A", so the group header breaks only once; N runs 1 to count.
    auto p = std::make_shared<MemoryPipeline>(
        QStringLiteral("main"), QStringList{QStringLiteral("GRP"), QStringLiteral("N")});
    for (int i = 1; i <= count; ++i)
        p->addRow({QStringLiteral("A"), i});
    return p;
}

// With reprint-header each page repeats the page header and the group header: 239.4 − 5 = 234.4 mm
// leave room for 23 rows, so 60 rows fill 23, 23 and 14.
TEST(ReportLayout, OverflowReprintsPageHeaderGroupHeaderAndCountsPages)
{
    Report report(QStringLiteral("essai"));
    report.addPipeline(numberedRows(60));
    const auto pages = layoutText(report, QStringLiteral(R"(
<report>
  <page-header height="10"><label text="En-tête"/></page-header>
  <page-footer height="10"><label text="Page {page} de {pages}"/></page-footer>
  <body pipeline="main">
    <group field="GRP" reprint-header="true">
      <header height="5"><label text="Groupe {field:GRP}"/></header>
    </group>
    <detail height="10"><field field="N"/></detail>
  </body>
</report>)"));
    ASSERT_EQ(pages.size(), 3);
    const int rowsPerPage[] = {23, 23, 14};
    int row = 0;
    for (int i = 0; i < 3; ++i) {
        const QStringList t = texts(pages[i]);
        SCOPED_TRACE(i + 1);
        // Page header, group header, the rows and the page footer: 26, 26 and 17 texts.
        ASSERT_EQ(t.size(), 2 + rowsPerPage[i] + 1);
        EXPECT_EQ(t.front(), QStringLiteral("En-tête"));
        EXPECT_EQ(t[1], QStringLiteral("Groupe A"));
        EXPECT_EQ(t[2], QString::number(row + 1));  // no row lost or repeated at the break
        EXPECT_EQ(t.back(), QStringLiteral("Page %1 de 3").arg(i + 1));
        row += rowsPerPage[i];
    }
    // The page footer sits at the bottom margin whatever the body holds.
    EXPECT_DOUBLE_EQ(pages[2].items.back().rect.top(), 279.4 - 10.0 - 10.0);
}

// The master lists three employees; the subdetail must show only lines whose NUM_EMP matches the
// current EPNUM.
TEST(ReportLayout, SubDetailIsFilteredForEachMasterRow)
{
    Report report(QStringLiteral("essai"));
    auto master = std::make_shared<MemoryPipeline>(
        QStringLiteral("emp"), QStringList{QStringLiteral("EPNUM"), QStringLiteral("EPNOM")});
    master->addRow({QStringLiteral("0001"), QStringLiteral("Tremblay")});
    master->addRow({QStringLiteral("0002"), QStringLiteral("Gagnon")});
    master->addRow({QStringLiteral("0003"), QStringLiteral("Roy")});
    auto lines = std::make_shared<MemoryPipeline>(
        QStringLiteral("lignes"),
        QStringList{QStringLiteral("NUM_EMP"), QStringLiteral("ACT"), QStringLiteral("MONTANT")});
    lines->addRow({QStringLiteral("0003"), QStringLiteral("Abattage"), 4.0});
    // The trailing blank must not stop this line from matching employee 0001: it appears under
    // Tremblay, before Abattage, in pipeline order.
    lines->addRow({QStringLiteral("0001 "), QStringLiteral("Débardage"), 100.0});  // DBF padding
    lines->addRow({QStringLiteral("0001"), QStringLiteral("Abattage"), 50.5});
    report.addPipeline(master);
    report.addPipeline(lines);
    const auto pages = layoutText(report, QStringLiteral(R"(
<report>
  <body pipeline="emp">
    <detail height="5">
      <field field="EPNOM"/>
      <subdetail pipeline="lignes" link="EPNUM=NUM_EMP">
        <header height="5"><label text="Travaux de {field:emp.EPNOM}"/></header>
        <band height="5"><field field="ACT"/><field field="MONTANT" format="money"/></band>
        <footer height="5"><sum field="MONTANT" format="money"/></footer>
      </subdetail>
    </detail>
  </body>
</report>)"));
    // The subdetail footer sums only the matched lines: 100 + 50.50 = 150.50 for Tremblay, 4.00
    // for Roy.
    ASSERT_EQ(pages.size(), 1);
    const QStringList expected = {
        QStringLiteral("Tremblay"), QStringLiteral("Travaux de Tremblay"),
        QStringLiteral("Débardage"), QStringLiteral("100.00 $"), QStringLiteral("Abattage"),
        QStringLiteral("50.50 $"), QStringLiteral("150.50 $"),
        // No line for Gagnon: no header or footer either.
        QStringLiteral("Gagnon"),
        QStringLiteral("Roy"), QStringLiteral("Travaux de Roy"), QStringLiteral("Abattage"),
        QStringLiteral("4.00 $"), QStringLiteral("4.00 $")};
    EXPECT_EQ(texts(pages[0]), expected);
}

TEST(ReportLayout, KeepTogetherMovesTheWholeGroupToTheNextPage)
{
    // 22 rows of group A fill 220 of the 259.4 mm body; group B (header + 3 rows, 40 mm)
    // does not fit in the remaining 39.4 mm.
    struct Case {
        const char *name;
        bool keepTogether;
        int groupBHeaderPage;
    };
    // Without keep-together group B's header stays on page 1 and its rows flow on; with it, the
    // whole group moves to page 2.
    const Case cases[] = {{"flows", false, 1}, {"kept", true, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Report report(QStringLiteral("essai"));
        auto p = std::make_shared<MemoryPipeline>(
            QStringLiteral("main"), QStringList{QStringLiteral("GRP"), QStringLiteral("N")});
        for (int i = 1; i <= 22; ++i)
            p->addRow({QStringLiteral("A"), i});
        for (int i = 1; i <= 3; ++i)
            p->addRow({QStringLiteral("B"), i});
        report.addPipeline(p);
        const auto pages = layoutText(report, QStringLiteral(R"(
<report>
  <body pipeline="main">
    <group field="GRP" keep-together="%1">
      <header height="10"><label text="Groupe {field:GRP}"/></header>
    </group>
    <detail height="10"><field field="N"/></detail>
  </body>
</report>)").arg(c.keepTogether ? QStringLiteral("true") : QStringLiteral("false")));
        ASSERT_EQ(pages.size(), 2);
        // Page 1 when group B's header appears there, else page 2.
        const int page = texts(pages[0]).contains(QStringLiteral("Groupe B")) ? 1 : 2;
        EXPECT_EQ(page, c.groupBHeaderPage);
        if (c.keepTogether) {
            // Kept together, page 2 holds only group B: its header and its three rows.
            EXPECT_EQ(texts(pages[1]), (QStringList{QStringLiteral("Groupe B"),
                                                    QStringLiteral("1"), QStringLiteral("2"),
                                                    QStringLiteral("3")}));
        }
    }
}

// One group of 10 + 400 mm can never fit the 259.4 mm body, so it must start on page 1 rather than
// leave it blank.
TEST(ReportLayout, KeepTogetherBlockTallerThanAPageStillFlows)
{
    Report report(QStringLiteral("essai"));
    report.addPipeline(numberedRows(40));
    const auto pages = layoutText(report, QStringLiteral(R"(
<report>
  <body pipeline="main">
    <group field="GRP" keep-together="true"><header height="10"><label text="G"/></header></group>
    <detail height="10"><field field="N"/></detail>
  </body>
</report>)"));
    ASSERT_EQ(pages.size(), 2);
    // 10 + 24 × 10 = 250 mm fit but a 25th row would reach 260 mm, so page 1 holds 25 texts and
    // the other 16 rows go to page 2.
    EXPECT_EQ(texts(pages[0]).size(), 25);  // header + 24 rows: no empty first page
}

// A statement's remarks (its group footer) printed alone on a page of their own.
TEST(ReportLayout, FooterKeptWithPreviousTakesItsTableAlong)
{
    // Body 259.4 mm: the 200 mm detail, a table of 10 + n × 10 mm, the 15 mm footer.
    struct Case {
        // keep is spliced into keep-with-previous on the footer; secondPage is the exact text of
        // page 2.
        const char *name;
        int tableRows;
        const char *keep;
        QStringList secondPage;  ///< empty: one page
    };
    const QString remarks = QStringLiteral("Remarques");
    // With 3 rows, 200 + 40 + 15 = 255 mm fit. With 4, 200 + 50 = 250 mm leave 9.4 mm, too little
    // for the 15 mm footer, which then moves alone or takes the table with it.
    const Case cases[] = {
        {"fits", 3, "true", {}},
        {"alone without the flag", 4, "false", {remarks}},
        {"table carried along", 4, "true",
         {QStringLiteral("Tableau"), QStringLiteral("a1"), QStringLiteral("a2"),
          QStringLiteral("a3"), QStringLiteral("a4"), remarks}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Report report(QStringLiteral("essai"));
        auto main = std::make_shared<MemoryPipeline>(QStringLiteral("main"),
                                                     QStringList{QStringLiteral("GRP")});
        // A single master row, so the footer closes the only group after the one detail.
        main->addRow({QStringLiteral("A")});
        report.addPipeline(main);
        auto lines = std::make_shared<MemoryPipeline>(
            QStringLiteral("lignes"), QStringList{QStringLiteral("GRP"), QStringLiteral("N")});
        for (int i = 1; i <= c.tableRows; ++i)
            lines->addRow({QStringLiteral("A"), QStringLiteral("a%1").arg(i)});
        report.addPipeline(lines);
        const auto pages = layoutText(report, QStringLiteral(R"(
<report>
  <body pipeline="main">
    <group field="GRP">
      <footer height="15" keep-with-previous="%1"><label text="Remarques"/></footer>
    </group>
    <detail height="200">
      <label text="Paie"/>
      <subdetail pipeline="lignes" link="GRP">
        <header height="10"><label text="Tableau"/></header>
        <band height="10"><field field="N"/></band>
      </subdetail>
    </detail>
  </body>
</report>)").arg(QString::fromUtf8(c.keep)));
        ASSERT_EQ(pages.size(), c.secondPage.isEmpty() ? 1 : 2);
        if (!c.secondPage.isEmpty()) {
            EXPECT_EQ(texts(pages[1]), c.secondPage);
        }
        // In every case the detail itself stays on page 1.
        EXPECT_EQ(texts(pages[0]).front(), QStringLiteral("Paie"));
    }
}

// The $cle field names come from a parameter, so the group breaks on EPNUM; entete is never set
// and falls back to its default.
TEST(ReportLayout, StartNewPagePerGroupAndParametersChooseFields)
{
    Report report(QStringLiteral("essai"));
    report.addPipeline(workLines());
    report.setParameter(QStringLiteral("cle"), QStringLiteral("EPNUM"));
    report.setParameter(QStringLiteral("periode"), QDate(2023, 4, 1));
    const auto pages = layoutText(report, QStringLiteral(R"(
<report>
  <parameter name="entete" default="Relevé"/>
  <page-header height="5"><label text="{param:entete} du {param:periode}"/></page-header>
  <body pipeline="main">
    <group field="$cle" start-new-page="true">
      <header height="5"><field field="$cle"/></header>
      <footer height="5"><sum field="MONTANT" format="picture:0.000"/></footer>
    </group>
    <detail height="5"/>
  </body>
</report>)"));
    // Rows go 0001, 0001, 0002, 0001: the break field is EPNUM, in the order given.
    const QStringList expected = {
        QStringLiteral("#1"), QStringLiteral("Relevé du 2023/04/01"), QStringLiteral("0001"),
        QStringLiteral("15.000"), QStringLiteral("#2"), QStringLiteral("Relevé du 2023/04/01"),
        QStringLiteral("0002"), QStringLiteral("7.250"), QStringLiteral("#3"),
        QStringLiteral("Relevé du 2023/04/01"), QStringLiteral("0001"), QStringLiteral("1234.500")};
    // start-new-page gives each of the three EPNUM groups a page of its own; the picture format
    // has no grouping, so 1234.5 prints "1234.500".
    EXPECT_EQ(allTexts(pages), expected);
}

TEST(ReportLayout, EmptyPipeline)
{
    struct Case {
        const char *name;
        const char *reportAttrs;
        qsizetype pages;
    };
    // reportAttrs starts with a blank so it splices straight into the report tag; by default an
    // empty pipeline still prints the title page.
    const Case cases[] = {{"prints headers", "", 1}, {"no page", " print-if-empty=\"false\"", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Report report(QStringLiteral("essai"));
        report.addPipeline(std::make_shared<MemoryPipeline>(QStringLiteral("main"),
                                                            QStringList{QStringLiteral("A")}));
        const auto pages = layoutText(report, QStringLiteral(R"(
<report%1>
  <title height="5"><label text="Titre"/></title>
  <body pipeline="main"><detail height="5"/></body>
</report>)").arg(QLatin1String(c.reportAttrs)));
        EXPECT_EQ(pages.size(), c.pages);
    }
}

// The subreport prints after the body's footer and before the summary; the summary still sums the
// body's MONTANT, 1256.75.
TEST(ReportLayout, SubReportFollowsTheBody)
{
    Report report(QStringLiteral("essai"));
    report.addPipeline(workLines());
    auto contracts = std::make_shared<MemoryPipeline>(
        QStringLiteral("contrats"), QStringList{QStringLiteral("CONUM"), QStringLiteral("CONOM")});
    contracts->addRow({QStringLiteral("C1"), QStringLiteral("Société A")});
    report.addPipeline(contracts);
    const auto pages = layoutText(report, QStringLiteral(R"(
<report>
  <body pipeline="main"><detail height="5"/><footer height="5"><count/></footer></body>
  <subreport pipeline="contrats">
    <header height="5"><label text="Contrats sélectionnés"/></header>
    <detail height="5"><field field="CONUM"/><field field="CONOM"/></detail>
  </subreport>
  <summary height="5"><sum field="MONTANT" format="money"/></summary>
</report>)"));
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(texts(pages[0]),
              (QStringList{QStringLiteral("4"), QStringLiteral("Contrats sélectionnés"),
                           QStringLiteral("C1"), QStringLiteral("Société A"),
                           QStringLiteral("1 256.75 $")}));
}

// Sixty repetitions of "mot " (240 characters) wrap in a 50 mm field, so the field and its band
// grow past three 5 mm lines.
TEST(ReportLayout, StretchingFieldGrowsItsBand)
{
    Report report(QStringLiteral("essai"));
    auto p = std::make_shared<MemoryPipeline>(QStringLiteral("main"),
                                              QStringList{QStringLiteral("REMARQUE")});
    p->addRow({QString(QStringLiteral("mot ")).repeated(60)});
    p->addRow({QStringLiteral("court")});
    report.addPipeline(p);
    const auto pages = layoutText(report, QStringLiteral(R"(
<report>
  <body pipeline="main">
    <detail height="5"><field w="50" h="5" field="REMARQUE" stretch="true"/></detail>
  </body>
</report>)"));
    ASSERT_EQ(pages.size(), 1);
    // Two items: one field per row.
    ASSERT_EQ(pages[0].items.size(), 2);
    EXPECT_GT(pages[0].items[0].rect.height(), 15.0);
    // The second row starts below the wrapped text, not 5 mm under the first.
    EXPECT_DOUBLE_EQ(pages[0].items[1].rect.top(), pages[0].items[0].rect.bottom());
}

// One table shared by both ValueFormat tests, so the locale test expects exactly the same strings.
void expectProgramFormats()
{
    struct Case {
        const char *name;
        QVariant value;
        const char *format;
        bool blankZero;
        const char *expected;
    };
    // A tiny negative money value rounds to "0.00 $" without a sign; text that parses as a number
    // is formatted, other text is kept; only trailing blanks are trimmed; blankZero and null give
    // an empty string.
    const Case cases[] = {
        {"money", 1234.5, "money", false, "1 234.50 $"},
        {"money negative", -0.004, "money", false, "0.00 $"},
        {"money from text", QStringLiteral("1234.5"), "money", false, "1 234.50 $"},
        {"picture three decimals", 2.5, "picture:0.000", false, "2.500"},
        {"picture grouped", 12345.678, "picture:#,##0.00", false, "12 345.68"},
        {"integer", 7.0, "integer", false, "7"},
        {"blank zero", 0.0, "money", true, ""},
        {"date from QDate", QDate(2023, 4, 1), "", false, "2023/04/01"},
        {"date from ISO text", QStringLiteral("2023-04-01T00:00:00"), "date", false, "2023/04/01"},
        {"date text kept", QStringLiteral("2023/04/01"), "date", false, "2023/04/01"},
        {"plain double", 12.5, "", false, "12.5"},
        {"text right-trimmed", QStringLiteral("  Roy   "), "", false, "  Roy"},
        {"null", QVariant(), "money", false, ""},
        {"not a number kept", QStringLiteral("n/d"), "money", false, "n/d"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(formatValue(c.value, QLatin1String(c.format), c.blankZero),
                  QString::fromUtf8(c.expected));
    }
}

TEST(ValueFormat, ProgramFormats)
{
    expectProgramFormats();
}

// Regression: on a French desktop report values printed with a decimal comma.
TEST(ValueFormat, ProgramFormatsIgnoreTheFrenchLocale)
{
    // The same table must now come out unchanged: a decimal point and a space between thousands.
    LUMBRA_IN_FRENCH_LOCALE();
    expectProgramFormats();
}

}  // namespace
}  // namespace lumbra::reports
