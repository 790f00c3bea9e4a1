/*
 * Tests the reference rules: the defaults on new TAUX and Usine records, the transport-rate place
 * chosen by the cursor, the cascade that deletes an activity's rates, the rate display helpers,
 * and the program-wide registration. Several tests run the same steps with import mode off and
 * then on, because these rules must hold on both write paths. An aborting trigger checks that a
 * cascade is undone when its parent cannot be deleted.
 */
#include "reference_fixture.h"

#include "reference/activities.h"
#include "reference/transport_rate_cursor.h"
#include "reports/report_catalog.h"
#include "wiring/registration.h"

using namespace lumbra;
using lumbra::testing::u;

namespace {

class ReferenceRules : public lumbra::testing::ReferenceDb {
protected:
    // Adds one ACTIVITE row and `rates` TAUX rows under it. For rates = 3 that gives descriptions
    // "Classe 0" to "Classe 2" with TAUX_CLAS 10.0, 11.0 and 12.0.
    void addActivityWithRates(const QString &code, int rates)
    {
        insert(u("ACTIVITE"), {{u("CODE_ACT"), code}, {u("NOM_ACT"), u("Activité ") + code}});
        for (int i = 0; i < rates; ++i) {
            insert(u("TAUX"), {{u("CODE_ACT"), code},
                               {u("DESCRIP"), u("Classe %1").arg(i)},
                               {u("TAUX_CLAS"), 10.0 + i}});
        }
    }
};

// The same rule set whether a screen or an import writes: the reference rules
// are defaults and a cascade, which import mode does not skip. The activity comes
// with the record from whoever inserts it.
TEST_F(ReferenceRules, NewRateKeepsItsActivityAndTakesManTypeOnEveryWritePath)
{
    // Runs the screen path, then the import path. Each run posts one rate, so two rows with
    // CODE_ACT X and TYPE_ACT H must exist at the end.
    for (const bool import : {false, true}) {
        SCOPED_TRACE(import ? "import" : "screen");
        writer().setImportMode(import);
        data::Record rate = writer().newRecord(u("TAUX"), {{u("CODE_ACT"), u("X")}});
        EXPECT_EQ(rate.text(u("CODE_ACT")), u("X"));
        EXPECT_EQ(rate.text(u("TYPE_ACT")), u("H"));
        rate.setValue(u("TAUX_CLAS"), 12.5);
        writer().post(rate);
    }
    EXPECT_EQ(count(u("TAUX"), u("CODE_ACT"), u("X")), 2);
    EXPECT_EQ(count(u("TAUX"), u("TYPE_ACT"), u("H")), 2);
}

TEST_F(ReferenceRules, NewRateWithNoActivityGivenStillGetsManType)
{
    // The table is named in lowercase and still gets the TAUX default. With no activity given,
    // CODE_ACT is absent rather than empty.
    data::Record rate = writer().newRecord(u("taux"));
    EXPECT_FALSE(rate.contains(u("CODE_ACT")));
    EXPECT_EQ(rate.text(u("TYPE_ACT")), u("H"));
}

TEST_F(ReferenceRules, DeletingAnActivityDeletesItsRatesFirst)
{
    addActivityWithRates(u("ABAT"), 3);
    addActivityWithRates(u("DEBH"), 2);
    // A code typed in another case is the same activity (text compares without case).
    insert(u("TAUX"), {{u("CODE_ACT"), u("abat")}, {u("TAUX_CLAS"), 1.0}});

    // The 4 is ABAT's three rates plus the lowercase "abat" one. DEBH's two rates and its activity
    // row remain.
    EXPECT_EQ(reference::deleteActivity(writer(), u("ABAT")), 4);
    EXPECT_EQ(count(u("ACTIVITE"), u("CODE_ACT"), u("ABAT")), 0);
    EXPECT_EQ(count(u("TAUX"), u("CODE_ACT"), u("ABAT")), 0);
    EXPECT_EQ(count(u("TAUX"), u("CODE_ACT"), u("DEBH")), 2);
    EXPECT_EQ(count(u("ACTIVITE")), 1);
}

TEST_F(ReferenceRules, ActivityDeletedByAnImportCascadesToo)
{
    addActivityWithRates(u("ABAT"), 2);
    // In import mode a plain remove of the activity record still runs the cascade.
    writer().setImportMode(true);
    const qint64 id = single(u("SELECT rowid FROM ACTIVITE")).toLongLong();
    data::Record activity = writer().load(u("ACTIVITE"), id);
    writer().remove(activity);
    EXPECT_EQ(count(u("TAUX")), 0);
}

TEST_F(ReferenceRules, ActivityDeletionIsUndoneWhenTheActivityCannotGo)
{
    addActivityWithRates(u("ABAT"), 3);
    // The trigger lets the rates go first and then blocks the activity, so rolling back must bring
    // all three rates back. An unknown code throws too.
    ASSERT_NO_THROW(data::execBound(
        db_, u("CREATE TRIGGER keep_act BEFORE DELETE ON ACTIVITE "
               "BEGIN SELECT RAISE(ABORT, 'activité protégée'); END")));
    EXPECT_THROW(reference::deleteActivity(writer(), u("ABAT")), UserError);
    EXPECT_EQ(count(u("TAUX")), 3);
    EXPECT_THROW(reference::deleteActivity(writer(), u("NULLE")), UserError);
}

TEST_F(ReferenceRules, NewMillInvoicesNothing)
{
    data::Record mill = writer().newRecord(u("Usine"));
    EXPECT_EQ(mill.value(u("TRANS_FACT")), QVariant(false));
    EXPECT_EQ(mill.value(u("USINE_FACT")), QVariant(false));
}

// Which place a new transport rate takes, after which grid moved.
TEST_F(ReferenceRules, TransportRateTakesThePlaceWhoseGridMovedLast)
{
    struct Case {
        const char *name;
        // The moves are applied in order to the cursor.
        std::vector<std::pair<char, const char *>> moves;  // 'M' municipality, 'C' cadastre
        const char *expected;
    };
    const Case cases[] = {
        {"rien n'a bougé: le cadastre", {}, "CAD-0"},
        {"municipalité", {{'M', "MUN-1"}}, "MUN-1"},
        {"cadastre", {{'C', "CAD-2"}}, "CAD-2"},
        {"municipalité puis cadastre", {{'M', "MUN-1"}, {'C', "CAD-2"}}, "CAD-2"},
        {"cadastre puis municipalité", {{'C', "CAD-2"}, {'M', "MUN-3"}}, "MUN-3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reference::TransportRateCursor cursor;
        cursor.setMill(u("U1"));
        cursor.setTruck(u("C7"));
        // Starts at MUN-0/CAD-0. With no move the cadastre place wins; otherwise the code of the
        // grid that moved last wins, so cadastre then municipality gives MUN-3.
        cursor.setCurrentPlaces(u("MUN-0"), u("CAD-0"));
        for (const auto &[grid, code] : c.moves) {
            if (grid == 'M')
                cursor.municipalityMoved(u(code));
            else
                cursor.cadastreMoved(u(code));
        }
        // The cursor's values seed the new record. Its rates query binds mill, truck and place in
        // that order.
        data::Record rate = writer().newRecord(u("Taux_tr"), cursor.newRateValues());
        EXPECT_EQ(rate.text(u("NO_MUNICIP")), u(c.expected));
        EXPECT_EQ(rate.text(u("USINE")), u("U1"));
        EXPECT_EQ(rate.text(u("CAMION")), u("C7"));
        EXPECT_EQ(cursor.ratesQuery().values, (QVariantList{u("U1"), u("C7"), u(c.expected)}));
    }
    // Without a cursor nothing fills the place: no hidden screen state.
    EXPECT_FALSE(writer().newRecord(u("Taux_tr")).contains(u("NO_MUNICIP")));
}

TEST(RateDisplay, ThreeDecimalsAndTheEmployeeRateMark)
{
    EXPECT_EQ(reference::rateDisplay(9999.0), u("9999.000"));
    EXPECT_EQ(reference::rateDisplay(12.5), u("12.500"));
    EXPECT_TRUE(reference::usesEmployeeRate(9999.0));
    EXPECT_FALSE(reference::usesEmployeeRate(9998.5));
    // A lowercase type code still gets its caption.
    EXPECT_EQ(reference::rateTypeCaption(u("a")), u("A - Avance"));
    EXPECT_EQ(reference::editableRateColumns(),
              (QStringList{u("CODE_ACT"), u("DESCRIP"), u("TAUX_CLAS"), u("TYPE_ACT"),
                           u("CLASSE")}));
}

}  // namespace

namespace {

// The program's registry gets the reference rules from the one registration place,
// once however often the programs assemble; no rule depends on a screen's row.
TEST(ReferenceRegistration, ProgramRegistryHoldsTheReferenceRules)
{
    // Assembled twice, yet each count stays at one, so registration does not add duplicate rules.
    wiring::assembleProgram();
    wiring::assembleProgram();
    const data::RecordRules &global = data::RecordRules::global();
    // Pairs each table with its expected number of new-record rules. Taux_tr has none, because its
    // place comes only from the cursor.
    const std::pair<const char *, int> newRecordRules[] = {
        {"TAUX", 1}, {"Usine", 1}, {"Taux_cd", 0}, {"Droit_c", 0}, {"Taux_tr", 0}};
    for (const auto &[table, count] : newRecordRules)
        EXPECT_EQ(global.names(u(table), data::RecordEvent::NewRecord).size(), count) << table;
    EXPECT_EQ(global.names(u("ACTIVITE"), data::RecordEvent::BeforeDelete).size(), 1);
    for (const char *report : {"ActTrav", "Liste_essences_taux", "Liste_equipe", "Liste_projets"})
        EXPECT_NE(reports::findReport(u(report)), nullptr) << report;
}

}  // namespace
