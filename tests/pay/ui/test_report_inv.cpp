// The report window, driven through its widgets on a copy of the demo's pay database.
#include "pay/ui/report_inv.h"
#include "reference/ui/screens2_fixture.h"

#include <QLabel>
#include <QPushButton>

namespace lumbra::testing {
namespace {

using pay::ReportSource;

// Fixture that empties the four sheet tables and then adds two Mesuapp sheets, R-1 and R-2, plus
// one Mesutig sheet, T-9. The window's checks and counts then see only the rows this test
// controls.
class ReportWindow : public Screens2Test {
protected:
    void SetUp() override
    {
        Screens2Test::SetUp();
        // Only this test's records: the demo's own sheets are not part of the case.
        for (const char *table : {"Mesuapp", "Mesutig", "Mesupmp", "Debardsc"})
            exec(u("DELETE FROM %1").arg(u(table)));
        // The sheets need the first project (by rowid) with a non-empty contract and the first
        // employee by rowid. The asserts stop the setup if the demo copy has neither, instead of
        // inserting sheets that point at nothing.
        const QString project = single(u("SELECT PROJET FROM PROJET WHERE coalesce(CONTRAT, '') <> '' "
                                         "ORDER BY rowid LIMIT 1"))
                                    .toString();
        ASSERT_FALSE(project.isEmpty());
        const QString member = single(u("SELECT EPNUM FROM Employ ORDER BY rowid LIMIT 1")).toString();
        ASSERT_FALSE(member.isEmpty());
        for (const char *number : {"R-1", "R-2"}) {
            // Each sheet puts the member in cutter slot 1 at 2.5, '0000' in the other crew columns
            // and REPORT_C 0, so both start out unreported.
            exec(u("INSERT INTO Mesuapp (NO_FEUILLE, PROJET, CODEARB, REPORT_C, BUCHERON1, PRIX_BUC1, "
                   "ACT_BUC1, DEBARD_H, DEBARD_M, BUCHERON2, BUCHERON3, BUCHERON4, TOTAL_NET) "
                   "VALUES (?, ?, 'SAB', 0, ?, 2.5, '', '0000', '0000', '0000', '0000', '0000', 4)"),
                 {u(number), project, member});
        }
        // A stem sheet on a project that does not exist: its row stays disabled.
        exec(u("INSERT INTO Mesutig (NO_FEUILLE, PROJET, REPORT_C) VALUES ('T-9', 'INCONNU', 0)"));
    }
};

TEST_F(ReportWindow, ChecksThenReportsOneRow)
{
    ui::TReport_inv window;
    // runChecks sends the bad stem sheet's message through the fixture's messages_ and fills the
    // counts. Stems stays disabled because its only sheet failed the check, and BoardFeet has no
    // sheets at all.
    window.runChecks();
    EXPECT_EQ(messages_, QStringList{u("La feuille no. T-9 n'a pas de projet valide ")});
    EXPECT_EQ(window.unreportedCount(ReportSource::Apparent)->text(), u("2"));
    EXPECT_TRUE(window.reportButton(ReportSource::Apparent)->isEnabled());
    EXPECT_FALSE(window.reportButton(ReportSource::Stems)->isEnabled());
    EXPECT_FALSE(window.reportButton(ReportSource::BoardFeet)->isEnabled());

    const int linesBefore = count(u("SELECT count(*) FROM Tra_real"));
    // Reporting marks both sheets REPORT_C = 1 and adds one Tra_real line per sheet. The counts
    // move from 0/2 to 2/0, the record label ends on the last sheet, R-2, and the button disables
    // once nothing is left.
    window.reportButton(ReportSource::Apparent)->click();
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join(u("\n")).toStdString();
    EXPECT_EQ(window.reportedCount(ReportSource::Apparent)->text(), u("2"));
    EXPECT_EQ(window.unreportedCount(ReportSource::Apparent)->text(), u("0"));
    EXPECT_EQ(window.currentRecord()->text(), u("R-2"));
    EXPECT_FALSE(window.reportButton(ReportSource::Apparent)->isEnabled());
    EXPECT_EQ(count(u("SELECT count(*) FROM Mesuapp WHERE REPORT_C = 1")), 2);
    EXPECT_EQ(count(u("SELECT count(*) FROM Tra_real")), linesBefore + 2);
}

}  // namespace
}  // namespace lumbra::testing
