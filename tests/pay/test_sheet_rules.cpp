// Measurement-sheet rules: numbering, locks, members, rates, volumes and amounts.

#include "sheet_fixture.h"

#include "app/money.h"
#include "pay/board_feet.h"
#include "pay/sheet_operations.h"
#include "support/french_locale.h"

#include <gtest/gtest.h>

namespace lumbra::testing {
namespace {

using pay::LogRule;
using pay::SheetKind;

TEST(SheetNumbering, ProposalFollowsTheCurrentSheet)
{
    // Each case gives the kind, the current sheet's number (nullopt when no sheet exists yet) and
    // the proposal expected. As the cases show, surrounding blanks are ignored and a final digit
    // is stepped on its own. A final letter gives way to 0 for apparent sheets, stem sheets always
    // get "0", and board-feet numbers are read up to the first blank.
    const struct {
        const char *name;
        SheetKind kind;
        std::optional<QString> current;
        const char *proposal;
    } cases[] = {
        {"first apparent sheet", SheetKind::Apparent, std::nullopt, "0"},
        {"apparent digit", SheetKind::Apparent, u("F-17"), "F-18"},
        {"apparent nine", SheetKind::Apparent, u("F-9"), "F-10"},
        // The last digit alone is counted on: 19 is followed by 1 and 10.
        {"apparent nineteen", SheetKind::Apparent, u("F-19"), "F-110"},
        {"apparent letter", SheetKind::Apparent, u("F-A"), "F-0"},
        {"apparent blanks around", SheetKind::Apparent, u("  F-3  "), "F-4"},
        // Regression: an empty current number made the proposal fail.
        {"apparent empty number", SheetKind::Apparent, u(""), "0"},
        {"stems always zero", SheetKind::Stems, u("T-17"), "0"},
        {"first board-feet sheet", SheetKind::BoardFeet, std::nullopt, "0"},
        {"board feet digit", SheetKind::BoardFeet, u("P-9"), "P-10"},
        {"board feet up to the blank", SheetKind::BoardFeet, u("P-12 bis"), "P-13"},
    };
    // SCOPED_TRACE tags any failure with the case name, and EXPECT_EQ lets the loop go on, so
    // every failing case is reported.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pay::proposeSheetNumber(c.kind, c.current), u(c.proposal));
    }
}

TEST(SheetNumbering, BoardFeetNumberNotEndingInADigitHasNoProposal)
{
    // The call must throw RuleRefusal; reaching FAIL() means it returned a proposal. Only a
    // fragment of the message is matched with contains, so the wording around it is not bound.
    try {
        pay::proposeSheetNumber(SheetKind::BoardFeet, u("P-A"));
        FAIL() << "a proposal was made";
    } catch (const data::RuleRefusal &refusal) {
        EXPECT_TRUE(refusal.message().contains(u("ne se termine pas par un chiffre")))
            << refusal.message().toStdString();
    }
}

// Every cell of both tables, as the rules print them.
TEST(BoardFeet, EveryCellOfBothTables)
{
    // Row r holds logs of 8 + 2r feet (8 to 16) and column c a diameter of c + 5 inches (5 to 17),
    // so roy[2][3] is the 12-foot, 8-inch cell.
    const int roy[5][13] = {
        {6, 10, 14, 20, 26, 32, 40, 48, 58, 68, 78, 90, 102},
        {8, 13, 18, 25, 32, 41, 50, 61, 72, 85, 98, 113, 128},
        {10, 15, 22, 29, 38, 49, 60, 73, 86, 101, 118, 135, 154},
        {11, 18, 25, 34, 45, 57, 70, 85, 101, 118, 137, 158, 179},
        {13, 20, 29, 39, 51, 65, 80, 97, 115, 135, 157, 180, 205},
    };
    const int international[5][13] = {
        {5, 10, 10, 15, 20, 30, 35, 45, 55, 65, 75, 85, 95},
        {5, 10, 15, 20, 30, 35, 45, 55, 70, 80, 95, 110, 125},
        {10, 15, 20, 25, 35, 45, 55, 70, 85, 100, 115, 130, 150},
        {10, 15, 25, 35, 45, 55, 70, 85, 100, 115, 135, 155, 180},
        {10, 20, 30, 40, 50, 65, 80, 95, 115, 135, 160, 180, 205},
    };
    for (int row = 0; row < 5; ++row) {
        const int length = 8 + 2 * row;
        for (int diameter = 5; diameter <= 17; ++diameter) {
            SCOPED_TRACE(::testing::Message() << length << " ft, " << diameter << " in");
            EXPECT_EQ(pay::boardFeet(LogRule::Roy, length, diameter), roy[row][diameter - 5]);
            EXPECT_EQ(pay::boardFeet(LogRule::International, length, diameter),
                      international[row][diameter - 5]);
            // The column holding that diameter weighs the same.
            const int suffix = diameter == 5 ? 18 : diameter;
            // Column suffixes equal the diameter except 5 inches, which lives under suffix 18. So
            // at 8 feet, diameter 5 reads column 18 and must give roy[0][0], 6.
            EXPECT_EQ(pay::boardFeetOfColumn(LogRule::Roy, length, suffix),
                      roy[row][diameter - 5]);
        }
        // Suffix 19 is a column that weighs 0 at every length.
        EXPECT_EQ(pay::boardFeetOfColumn(LogRule::Roy, length, 19), 0);
    }
    // "R" selects Roy, and a letter other than R, here "X", gives International.
    EXPECT_EQ(pay::logRuleOfLetter(u("R")), LogRule::Roy);
    EXPECT_EQ(pay::logRuleOfLetter(u("X")), LogRule::International);
}

// The tests below use the SheetDb fixture: entryWriter_ writes through the sheet entry context
// entry_, while writer() is a plain writer without it.
class SheetRules : public SheetDb {};

TEST_F(SheetRules, NewSheetsAreNumberedAndCarryTheHeading)
{
    // A new apparent sheet gets the number given and defaults of 1 for LONG1 and LONGEUR; the
    // heading fields set after it are what the next sheet inherits.
    data::Record first = newSheet(SheetKind::Apparent, u("A-1"));
    EXPECT_EQ(first.text(u("NO_FEUILLE")), u("A-1"));
    EXPECT_EQ(first.number(u("LONG1")), 1.0);
    EXPECT_EQ(first.number(u("LONGEUR")), 1.0);
    EXPECT_FALSE(first.flag(u("REPORT_C")));
    first.setValue(u("DATE_MESU"), u("2026-06-02T00:00:00"));
    first.setValue(u("CODEARB"), u("SAB"));
    first.setValue(u("PROJET"), u("01-2026-001"));
    first.setValue(u("EQUIPE"), u("EQ01"));
    // Posting stores A-1 so that it is the current sheet the next proposal is derived from.
    entryWriter_->post(first);

    // The proposal follows the current sheet and the prompt receives it.
    QString proposed;
    // The prompt records the proposal and accepts it unchanged, so the number stored must equal
    // the one proposed.
    entry_->setNumberPrompt([&](SheetKind, const QString &proposal) {
        proposed = proposal;
        return std::optional<QString>(proposal);
    });
    // newRecord on the entry writer runs the prompt: A-1 ends in 1, so the proposal is A-2.
    data::Record second = entryWriter_->newRecord(u("Mesuapp"));
    EXPECT_EQ(proposed, u("A-2"));
    EXPECT_EQ(second.text(u("NO_FEUILLE")), u("A-2"));
    EXPECT_EQ(second.text(u("PROJET")), u("01-2026-001"));
    EXPECT_EQ(second.text(u("EQUIPE")), u("EQ01"));
    EXPECT_EQ(second.value(u("DATE_MESU")).toString(), u("2026-06-02T00:00:00"));
    // An apparent sheet does not carry the species; a stem sheet does.
    EXPECT_EQ(second.text(u("CODEARB")), QString());
    // A stem sheet is proposed "0" whatever the apparent numbers are, takes the species from the
    // last sheet, and has no LONGEUR field at all.
    data::Record stems = entryWriter_->newRecord(u("Mesutig"));
    EXPECT_EQ(proposed, u("0"));
    EXPECT_EQ(stems.text(u("CODEARB")), u("SAB"));
    EXPECT_FALSE(stems.contains(u("LONGEUR")));
}

TEST_F(SheetRules, DuplicateOrCancelledNumbersRefuseTheInsertion)
{
    data::Record sheet = newSheet(SheetKind::Stems, u("T-18"));
    entryWriter_->post(sheet);
    try {
        // Numbers are compared regardless of case: "t-18" collides with the stored "T-18" and is
        // refused with the fixed message.
        newSheet(SheetKind::Stems, u("t-18"));
        FAIL() << "a duplicate number was accepted";
    } catch (const data::RuleRefusal &refusal) {
        EXPECT_EQ(refusal.message(), u("No de feuille existante !!!!"));
    }
    // The same number in another kind's table is another sheet.
    EXPECT_NO_THROW(newSheet(SheetKind::BoardFeet, u("T-18")));

    // A prompt that returns nullopt cancels the insertion with SheetInsertCancelled, a type
    // distinct from RuleRefusal, and nothing is added to the table.
    entry_->setNumberPrompt([](SheetKind, const QString &) { return std::nullopt; });
    EXPECT_THROW(entryWriter_->newRecord(u("Mesutig")), pay::SheetInsertCancelled);
    EXPECT_EQ(count(u("Mesutig")), 1);
    // A writer that is no sheet entry takes the number it is given, checked the same.
    EXPECT_THROW(writer().newRecord(u("Mesutig"), {{u("NO_FEUILLE"), u("T-18")}}),
                 data::RuleRefusal);
    // Without any NO_FEUILLE value, the plain writer's insertion is refused as well.
    EXPECT_THROW(writer().newRecord(u("Mesutig")), data::RuleRefusal);
}

TEST_F(SheetRules, ImportOfApparentSheetsIsNeitherAskedNorDefaulted)
{
    // In import mode the new record lacks NO_FEUILLE and LONGEUR entirely, instead of holding a
    // blank or a default.
    entryWriter_->setImportMode(true);
    data::Record sheet = entryWriter_->newRecord(u("Mesuapp"));
    EXPECT_FALSE(sheet.contains(u("NO_FEUILLE")));
    EXPECT_FALSE(sheet.contains(u("LONGEUR")));
}

TEST_F(SheetRules, ReportedSheetsAreLockedWhoeverWrites)
{
    data::Record sheet = newSheet(SheetKind::BoardFeet, u("P-1"));
    sheet.setValue(u("REPORT_C"), true);
    entryWriter_->post(sheet);
    // Both the entry writer and the plain writer are tried, so the lock does not depend on the
    // entry context.
    for (data::RecordWriter *w : {entryWriter_.get(), &writer()}) {
        data::Record stored = w->load(u("Mesupmp"), sheet.rowId());
        try {
            // edit must throw before the record changes; remove is tried next on the same loaded
            // copy.
            w->edit(stored);
            FAIL() << "a reported sheet went into edit";
        } catch (const data::RuleRefusal &refusal) {
            EXPECT_EQ(refusal.message(), u("Impossible de modifier, feuille reportée !!"));
        }
        try {
            w->remove(stored);
            FAIL() << "a reported sheet was deleted";
        } catch (const data::RuleRefusal &refusal) {
            EXPECT_EQ(refusal.message(), u("Impossible de détruire, feuille reportée !!"));
        }
    }
    // The row survives both writers' deletion attempts.
    EXPECT_EQ(count(u("Mesupmp")), 1);
}

TEST_F(SheetRules, EmptyMembersBecomeZerosOnEverySave)
{
    data::Record sheet = newSheet(SheetKind::Apparent, u("A-1"));
    sheet.setValue(u("BUCHERON1"), u("1003"));
    entryWriter_->post(sheet);
    // The plain sheet sets no member, so every role on it must come back as "0000".
    data::Record plain = writer().newRecord(u("Mesutig"), {{u("NO_FEUILLE"), u("T-1")}});
    writer().post(plain);
    // One sheet saved through each writer shows that the zero-filling happens on either path.
    for (const auto &[table, id] : {std::pair{u("Mesuapp"), sheet.rowId()},
                                    std::pair{u("Mesutig"), plain.rowId()}}) {
        const data::Record stored = writer().load(table, id);
        // sheetRoles lists each role's employee field; only BUCHERON1 of the apparent sheet keeps
        // the "1003" typed, and every other field reads "0000".
        for (const pay::SheetRole &role : pay::sheetRoles()) {
            SCOPED_TRACE((table + u(" ") + role.employee).toStdString());
            EXPECT_EQ(stored.text(role.employee),
                      role.employee == u("BUCHERON1") && table == u("Mesuapp") ? u("1003")
                                                                               : u("0000"));
        }
    }
}

TEST_F(SheetRules, RoleRatesComeFromTheSpeciesRateAndTheSheetsOwnCrew)
{
    data::Record sheet = newSheet(SheetKind::Apparent, u("A-1"));
    // The lowercase "sab" and "debp" still find their rates, so species and activity codes are
    // matched regardless of case.
    sheet.setValue(u("CODEARB"), u("sab"));
    sheet.setValue(u("ACT_DEBH"), u("debp"));
    sheet.setValue(u("ACT_BUC1"), u("ABAT"));
    sheet.setValue(u("ACT_BUC2"), u("PLAN"));  // no species rate
    // Expected rates per crew: with no crew the species rates apply as they are (4 and 12), EQ01
    // turns them into 1 and 6, and a crew missing from the database gives 0. Cutter 2 stays 0 in
    // every case because PLAN has no species rate.
    const struct {
        const char *name;
        const char *crew;
        double skidMan, cutter1, cutter2;
    } cases[] = {
        {"no crew: flat rates", "", 4.0, 12.0, 0.0},
        // The second crew's shares, whatever crew row a screen last showed.
        {"crew EQ02", "EQ02", 4.0, 12.0, 0.0},
        {"crew EQ01, case ignored", "eq01", 1.0, 6.0, 0.0},
        {"crew that no longer exists", "EQ99", 0.0, 0.0, 0.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The same record is reused, so each case overwrites the rates of the one before;
        // applyRoleRate runs for every role index from 0 to kRoleCount - 1.
        sheet.setValue(u("EQUIPE"), u(c.crew));
        for (int role = 0; role < pay::kRoleCount; ++role)
            pay::applyRoleRate(db_, sheet, role);
        EXPECT_EQ(sheet.number(u("PRIX_DEBH")), c.skidMan);
        EXPECT_EQ(sheet.number(u("PRIX_BUC1")), c.cutter1);
        EXPECT_EQ(sheet.number(u("PRIX_BUC2")), c.cutter2);
    }
}

TEST_F(SheetRules, ChoosingACrewOrASpeciesCopiesMembersAndPricesThem)
{
    data::Record sheet = newSheet(SheetKind::Apparent, u("A-1"));
    sheet.setValue(u("CODEARB"), u("SAB"));
    sheet.setValue(u("HAUT1"), 10.0);
    // chooseCrew finds a known crew regardless of case and returns true. It stores the code as
    // "EQ01", copies the crew's members and prices the sheet at once.
    ASSERT_TRUE(entry_->chooseCrew(db_, sheet, u("eq01")));
    EXPECT_EQ(sheet.text(u("EQUIPE")), u("EQ01"));
    EXPECT_EQ(sheet.text(u("BUCHERON2")), u("1004"));
    EXPECT_EQ(sheet.number(u("PRIX_DEBM")), 2.0);
    EXPECT_EQ(sheet.number(u("MONT_D_M")), 20.0);  // 10 m3 × 2.00
    // Changing the species prices the sheet again with the same crew: skidding drops to 0 and
    // cutter 1 becomes 6.5.
    entry_->chooseSpecies(db_, sheet, u("EPN"));
    EXPECT_EQ(sheet.number(u("PRIX_DEBM")), 0.0);  // EPN has no skidding rate
    EXPECT_EQ(sheet.number(u("PRIX_BUC1")), 6.5);
    // A crew missing from the database makes chooseCrew return false.
    EXPECT_FALSE(entry_->chooseCrew(db_, sheet, u("EQ99")));

    // Without a crew the species choice copies nothing and keeps the rates.
    data::Record alone = newSheet(SheetKind::Stems, u("T-1"));
    // The stem sheet has no crew, so the rate of 3.0 set by hand survives choosing a species.
    alone.setValue(u("PRIX_BUC1"), 3.0);
    entry_->chooseSpecies(db_, alone, u("SAB"));
    EXPECT_EQ(alone.number(u("PRIX_BUC1")), 3.0);
}

TEST_F(SheetRules, ApparentVolumesInCubicMetresOrCords)
{
    data::Record sheet = newSheet(SheetKind::Apparent, u("A-1"));
    sheet.setValue(u("LONG1"), 8.0);
    sheet.setValue(u("HAUT1"), 4.0);
    const struct {
        const char *name;
        double divisor, volume;
    } cases[] = {{"cubic metres", 1.0, 32.0}, {"cords", 32.0, 1.0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // pileVolume reads pile 1's volume before reduction; apparentTotals adds up every pile,
        // and only pile 1 is filled here.
        EXPECT_EQ(pay::pileVolume(sheet, 1, c.divisor).before, c.volume);
        EXPECT_EQ(pay::apparentTotals(sheet, c.divisor).gross, c.volume);
    }
    // APP_CORDE = "O" makes the entry context count in cords.
    data::execBound(db_, u("UPDATE CONSTANT SET APP_CORDE = ?"), {u("O")});
    // initialise rereads the constant after the UPDATE; divisor reports 32 only after it has run.
    entry_->initialise(db_);
    EXPECT_EQ(entry_->divisor(), 32.0);
}

TEST_F(SheetRules, ApparentTotalsAndAmountsToTheCent)
{
    data::Record sheet = newSheet(SheetKind::Apparent, u("A-1"));
    sheet.setValue(u("LONGEUR"), 2.44);
    // Each pile is {length, height, reduction}, and a pile's gross volume is height × (LONGEUR ×
    // length): 1.8 × (2.44 × 6.0) = 26.352 for the first.
    const double piles[][3] = {{6.0, 1.8, 0.5}, {4.5, 1.6, 0.0}, {5.2, 1.7, 0.3}};
    for (int n = 0; n < 3; ++n) {
        sheet.setValue(u("LONG%1").arg(n + 1), piles[n][0]);
        sheet.setValue(u("HAUT%1").arg(n + 1), piles[n][1]);
        sheet.setValue(u("RED%1").arg(n + 1), piles[n][2]);
    }
    sheet.setValue(u("PRIX_BUC1"), 12.75);
    sheet.setValue(u("PRIX_DEBH"), 1.0);
    // Called here with false and 0; the totals and both amounts checked below all come from this
    // one call.
    entry_->ExecuteDb25(db_, sheet, false, 0);
    // The expected sums repeat the per-pile formula with the same grouping and order, so the
    // doubles can be compared exactly with EXPECT_EQ.
    double gross = 0, reduction = 0, net = 0;
    for (const auto &p : piles) {
        gross += p[1] * (2.44 * p[0]);
        reduction += p[2];
        net += p[1] * (2.44 * p[0]) - p[2];
    }
    EXPECT_EQ(sheet.number(u("TOTAL_BRUT")), gross);
    EXPECT_EQ(sheet.number(u("TOTAL_RED")), reduction);
    EXPECT_EQ(sheet.number(u("TOTAL_NET")), net);
    // Cutter 1 is paid net × 12.75, and the skidder net × 1.0, each rounded to the cent by
    // twoDecimalRoundTrip.
    EXPECT_EQ(sheet.number(u("MONT_C_1")), money::twoDecimalRoundTrip(net * 12.75));
    EXPECT_EQ(sheet.number(u("MONT_D_H")), money::twoDecimalRoundTrip(net));

    // 2.675 is stored below the half: "%.2f" gives 2.67, not 2.68.
    data::Record tie = newSheet(SheetKind::Apparent, u("A-2"));
    tie.setValue(u("TOTAL_NET"), 2.675);
    tie.setValue(u("PRIX_BUC1"), 1.0);
    // Index 2 is cutter 1's amount, TOTAL_NET × PRIX_BUC1 = 2.675 × 1.0, rounded to two decimals.
    EXPECT_EQ(pay::apparentAmounts(tie)[2], 2.67);
    {
        // The same cents on a French desktop.
        LUMBRA_IN_FRENCH_LOCALE();
        // The rounding must give 2.67 under a comma decimal separator as well.
        EXPECT_EQ(pay::apparentAmounts(tie)[2], 2.67);
        // The first sheet, recalculated under the French locale, must reach the same MONT_C_1 as
        // before.
        entry_->ExecuteDb25(db_, sheet, false, 0);
        EXPECT_EQ(sheet.number(u("MONT_C_1")), money::twoDecimalRoundTrip(net * 12.75));
    }
}

TEST_F(SheetRules, ExecuteDb25RecalculatesOnlyTheRoleAsked)
{
    data::Record sheet = newSheet(SheetKind::Apparent, u("A-1"));
    sheet.setValue(u("CODEARB"), u("SAB"));
    sheet.setValue(u("ACT_BUC3"), u("ABAT"));
    sheet.setValue(u("ACT_BUC4"), u("ABAT"));
    // With true, only the role whose index is given is recalculated, so PRIX_BUC4 stays 0 after
    // this call even though its activity is ABAT.
    entry_->ExecuteDb25(db_, sheet, true, 4);  // Coupe 3
    EXPECT_EQ(sheet.number(u("PRIX_BUC3")), 12.0);
    EXPECT_EQ(sheet.number(u("PRIX_BUC4")), 0.0);
    entry_->ExecuteDb25(db_, sheet, true, 5);  // Coupe 4
    EXPECT_EQ(sheet.number(u("PRIX_BUC4")), 12.0);
}

TEST_F(SheetRules, StemTotalsAndAmountsWithNegativeClasses)
{
    data::Record sheet = newSheet(SheetKind::Stems, u("T-1"));
    sheet.setValue(u("CODEARB"), u("SAB"));
    sheet.setValue(u("ACT_DEBH"), u("DEBP"));
    sheet.setValue(u("ACT_BUC1"), u("ABAT"));
    sheet.setValue(u("ACT_BUC2"), u("PLAN"));  // no species rate: amount 0
    sheet.setValue(u("PRIX_DEBH"), 4.0);
    sheet.setValue(u("PRIX_BUC1"), 12.0);
    sheet.setValue(u("PRIX_BUC2"), 12.0);
    sheet.setValue(u("TIGE10"), 10.0);
    sheet.setValue(u("RED10"), 1.0);
    sheet.setValue(u("TIGE96"), 2.0);
    sheet.setValue(u("RED96"), 5.0);  // more reduced than counted: lowers the pay
    // applyStemTotals adds up counts and reductions across classes: 10 + 2 = 12 gross, 1 + 5 = 6
    // reduced, 6 net, although class 96 alone nets -3.
    pay::applyStemTotals(sheet);
    EXPECT_EQ(sheet.number(u("TOTAL_BRUT")), 12.0);
    EXPECT_EQ(sheet.number(u("TOTAL_RED")), 6.0);
    EXPECT_EQ(sheet.number(u("TOTAL_NET")), 6.0);

    // speciesRates is read once from db_ and handed to each stemAmounts call. Each class's net
    // count (9 for class 10, -3 for class 96) is multiplied by a factor and the role's rate, so
    // the negative class lowers the amount.
    const auto rates = pay::speciesRates(db_);
    const auto byCount = pay::stemAmounts(sheet, rates, false);
    EXPECT_EQ(byCount[0], 9.0 * 0.1 * 4.0 + -3.0 * 0.1 * 4.0);
    EXPECT_EQ(byCount[2], 9.0 * 0.2 * 12.0 + -3.0 * 0.2 * 12.0);
    // Index 3 is cutter 2; PLAN has no species rate, so the amount is 0 even though PRIX_BUC2 is
    // 12.
    EXPECT_EQ(byCount[3], 0.0);
    // With true, each class's term carries one more per-class factor, as the expected sum spells
    // out.
    const auto byVolume = pay::stemAmounts(sheet, rates, true);
    EXPECT_EQ(byVolume[2], 9.0 * 0.2 * 12.0 * 0.1 + -3.0 * 0.2 * 12.0 * 0.96);

    // A save through the entry context prices the sheet.
    entryWriter_->post(sheet);
    const data::Record stored = writer().load(u("Mesutig"), sheet.rowId());
    EXPECT_EQ(stored.number(u("MONT_C_1")), byCount[2]);
}

TEST_F(SheetRules, BoardFeetAreCountedInThousands)
{
    data::Record sheet = newSheet(SheetKind::BoardFeet, u("P-1"));
    sheet.setValue(u("CODEARB"), u("SAB"));
    sheet.setValue(u("ACT_BUC1"), u("ABAT"));
    sheet.setValue(u("ACT_BUC2"), u("PLAN"));
    sheet.setValue(u("PRIX_BUC1"), 30.0);
    sheet.setValue(u("PRIX_BUC2"), 30.0);
    // Length 16, column 17 is 205 board feet in both tables, stored in thousands as 0.205.
    sheet.setValue(u("TIGE_16_17"), 1.0);  // one 16-foot log of 17 inches
    entryWriter_->post(sheet);
    data::Record stored = writer().load(u("Mesupmp"), sheet.rowId());
    for (const char *total : {"TOTAL_BRUT", "TOTAL_RED", "TOTAL_NET"})
        EXPECT_EQ(stored.number(u(total)), 0.205) << total;
    // Cutter 1 gets 0.205 × 30; cutter 2's activity PLAN has no species rate, so it gets 0.
    EXPECT_EQ(stored.number(u("MONT_C_1")), 0.205 * 30.0);
    EXPECT_EQ(stored.number(u("MONT_C_2")), 0.0);

    // Logs of 5 inches (suffix 18) differ between the rules; suffix 19 weighs nothing.
    stored.setValue(u("TIGE_8_18"), 3.0);
    // Fifty logs under suffix 19 add nothing to either total.
    stored.setValue(u("TIGE_8_19"), 50.0);
    // Three 8-foot logs of 5 inches add 3 × 6 board feet under Roy and 3 × 5 under International,
    // each divided by 1000.
    EXPECT_EQ(pay::boardFeetTotal(stored, LogRule::Roy), 0.205 + 3.0 * (6 / 1000.0));
    EXPECT_EQ(pay::boardFeetTotal(stored, LogRule::International), 0.205 + 3.0 * (5 / 1000.0));
}

TEST_F(SheetRules, OnlyAnEntrySavePricesAgain)
{
    data::Record sheet = newSheet(SheetKind::BoardFeet, u("P-1"));
    sheet.setValue(u("CODEARB"), u("SAB"));
    sheet.setValue(u("ACT_BUC1"), u("ABAT"));
    sheet.setValue(u("PRIX_BUC1"), 10.0);
    sheet.setValue(u("TIGE_8_18"), 100.0);
    // Under International, 100 logs of 5 board feet make 0.5 thousand, which at rate 10 gives 5.00
    // on saving.
    entry_->setLogRule(LogRule::International);
    entryWriter_->post(sheet);
    const double international = 100.0 * (5 / 1000.0) * 10.0;
    EXPECT_EQ(writer().load(u("Mesupmp"), sheet.rowId()).number(u("MONT_C_1")), international);

    // Marking it reported (the report to pay) leaves the amounts as priced.
    data::Record marked = writer().load(u("Mesupmp"), sheet.rowId());
    // The sheet is not yet reported, so the plain writer may edit it. Its post stores REPORT_C
    // without recalculating, so amounts and totals keep the International pricing.
    writer().edit(marked);
    marked.setValue(u("REPORT_C"), true);
    writer().post(marked);
    const data::Record after = writer().load(u("Mesupmp"), sheet.rowId());
    EXPECT_EQ(after.number(u("MONT_C_1")), international);
    EXPECT_EQ(after.number(u("TOTAL_NET")), 0.5);
}

TEST_F(SheetRules, RecomputeRefusesReportedSheetsAndWritesNothing)
{
    data::Record sheet = newSheet(SheetKind::Apparent, u("A-1"));
    sheet.setValue(u("CODEARB"), u("SAB"));
    sheet.setValue(u("EQUIPE"), u("EQ01"));
    sheet.setValue(u("ACT_BUC1"), u("ABAT"));
    sheet.setValue(u("HAUT1"), 3.0);
    entryWriter_->post(sheet);

    // recomputeSheet finds the sheet by kind and number regardless of case ("a-1") and returns the
    // recalculated record.
    const data::Record done = pay::recomputeSheet(db_, *entry_, SheetKind::Apparent, u("a-1"),
                                                    true, rules_);
    EXPECT_EQ(done.number(u("PRIX_BUC1")), 6.0);   // 12.00 × share 0.5 of EQ01
    EXPECT_EQ(done.number(u("MONT_C_1")), 18.0);   // 3 m3 × 6.00

    // The raw UPDATE sets REPORT_C and a new height directly in the table, without going through
    // any writer.
    data::execBound(db_, u("UPDATE Mesuapp SET REPORT_C = 1, HAUT1 = 5"), {});
    // The reported sheet is refused and MONT_C_1 stays 18, so the new height of 5 is never priced.
    EXPECT_THROW(pay::recomputeSheet(db_, *entry_, SheetKind::Apparent, u("A-1"), true, rules_),
                 data::RuleRefusal);
    EXPECT_EQ(single(u("SELECT MONT_C_1 FROM Mesuapp")).toDouble(), 18.0);
    // A number with no sheet throws UserError, a different type from the lock refusal.
    EXPECT_THROW(pay::recomputeSheet(db_, *entry_, SheetKind::Apparent, u("A-9"), false, rules_),
                 UserError);
}

}  // namespace
}  // namespace lumbra::testing
