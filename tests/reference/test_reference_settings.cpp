/*
 * Tests the reference module on a fresh reference database in four areas. The first is posting of
 * transaction and delivery volumes into inventory rows over a date window. The second is loading
 * and saving of the single CONSTANT settings row and the stored form of the vacation slot. The
 * third is the queries behind the print sources, and the last is the fake AVANTAGE lookups. The
 * CumulativeUpdate fixture seeds two inventory rows, and its helpers insert transactions and
 * deliveries and read a volume column back, so each test only lists its rows and checks the
 * totals.
 */
#include "reference_fixture.h"

#include "reference/activities.h"
#include "reference/constant_settings.h"
#include "reference/cumulative_update.h"
#include "reference/fake_avantage_lookups.h"
#include "reference/prints.h"

#include <QSqlRecord>

using namespace lumbra;
using lumbra::testing::u;

namespace {

class CumulativeUpdate : public lumbra::testing::ReferenceDb {
protected:
    void SetUp() override
    {
        ReferenceDb::SetUp();
        // INVP starts with VOL_DEMAND at 1, so a total of 11 later shows that the update adds to
        // the column rather than replacing it.
        insert(u("Invpe"), {{u("ID_TRANSAC"), u("INVP")}, {u("PROVENANCE"), u("P")},
                            {u("VOL_DEMAND"), 1.0}});
        // INVR has provenance R; deliveries to it must not be posted, which the zero VOL_LIVRE
        // check relies on.
        insert(u("Invpe"), {{u("ID_TRANSAC"), u("INVR")}, {u("PROVENANCE"), u("R")}});
    }
    void transaction(const char *id, const char *type, double volume, const char *when)
    {
        insert(u("Transact"), {{u("ID_TRANSAC"), u(id)}, {u("TYPE_TRANS"), u(type)},
                               {u("VOLUME"), volume}, {u("DATE_TRANS"), u(when)}});
    }
    void delivery(const char *id, double volume, const char *when)
    {
        insert(u("Livraiso"), {{u("ID_TRANSAC"), u(id)}, {u("VOL_BRUT"), volume},
                               {u("DATE_LIVRE"), u(when)}});
    }
    double volume(const char *id, const char *column)
    {
        return single(u("SELECT %1 FROM Invpe WHERE ID_TRANSAC = ?").arg(u(column)), {u(id)})
            .toDouble();
    }
};

// Window 2024/03/01 – 2024/03/31.
TEST_F(CumulativeUpdate, AddsTheWindowBothEndsIncluded)
{
    transaction("INVP", "D", 10, "2024-03-01T00:00:00");   // first day
    transaction("invp", "E", 20, "2024-03-31T16:45:00");   // last day, afternoon; key in lower case
    transaction("INVP", "R", 5, "2024-03-15T00:00:00");    // cut and skidded
    transaction("INVP", "A", 99, "2024-03-15T00:00:00");   // adjustment: nothing
    transaction("NONE", "D", 99, "2024-03-15T00:00:00");   // no inventory row
    transaction("INVP", "D", 99, "2024-02-29T23:59:59");   // day before
    transaction("INVP", "D", 99, "2024-04-01T00:00:00");   // day after
    delivery("INVP", 7, "2024-03-31T10:00:00");
    delivery("INVR", 99, "2024-03-10T00:00:00");           // not bought from an owner
    delivery("INVP", 99, "2024-04-02T00:00:00");

    data::Record settings(u("CONSTANT"));
    // Setting the window writes it into the settings record, and DATE_D_MEM takes the form
    // yyyy/MM/dd, as the next check shows.
    reference::setReferenceWindow(settings, QDate(2024, 3, 1), QDate(2024, 3, 31));
    EXPECT_EQ(settings.text(u("DATE_D_MEM")), u("2024/03/01"));
    const reference::CumulativeUpdateResult r = reference::updateCumulatives(writer(), settings);

    // Of the seven transactions, the two dated outside the window are never among the four
    // counted, so exactly one of the adjustment and the NONE row is also left out.
    EXPECT_EQ(r.transactionsCounted, 4);
    // Only the 7 delivered to INVP on 03-31 counts: the INVR one fails the provenance test and the
    // 04-02 one falls after the window.
    EXPECT_EQ(r.deliveriesCounted, 1);
    // 1 already stored plus the 10 of type D on the first day gives 11.
    EXPECT_DOUBLE_EQ(volume("INVP", "VOL_DEMAND"), 11.0);  // adds to what was there
    EXPECT_DOUBLE_EQ(volume("INVP", "VOL_ACCORD"), 20.0);
    // The single R transaction of 5 feeds both the cut and the skidded totals, as the next line
    // checks.
    EXPECT_DOUBLE_EQ(volume("INVP", "VOL_COUPE"), 5.0);
    EXPECT_DOUBLE_EQ(volume("INVP", "VOL_DEBARD"), 5.0);
    EXPECT_DOUBLE_EQ(volume("INVP", "VOL_LIVRE"), 7.0);
    EXPECT_DOUBLE_EQ(volume("INVR", "VOL_LIVRE"), 0.0);

    // Twice over the same window counts it twice.
    reference::updateCumulatives(writer(), QDate(2024, 3, 1), QDate(2024, 3, 31));
    // The date overload posts the same window again: 20 + 20 = 40, since nothing records what was
    // already counted.
    EXPECT_DOUBLE_EQ(volume("INVP", "VOL_ACCORD"), 40.0);
}

TEST_F(CumulativeUpdate, EmptyOrReversedWindowUpdatesNothing)
{
    transaction("INVP", "E", 20, "2024-03-15T00:00:00");
    // The end comes before the start, so the window is empty and nothing is counted.
    EXPECT_EQ(reference::updateCumulatives(writer(), QDate(2024, 3, 31), QDate(2024, 3, 1))
                  .transactionsCounted,
              0);
    // A new CONSTANT record holds no window dates, which also counts nothing.
    EXPECT_EQ(reference::updateCumulatives(writer(), data::Record(u("CONSTANT")))
                  .transactionsCounted,
              0);
    EXPECT_DOUBLE_EQ(volume("INVP", "VOL_ACCORD"), 0.0);
}

TEST_F(CumulativeUpdate, AFailingPostLeavesTheInventoryAsItWas)
{
    transaction("INVP", "D", 10, "2024-03-01T00:00:00");
    delivery("INVP", 7, "2024-03-02T00:00:00");
    // The trigger aborts any update of VOL_LIVRE, so the delivery posting fails inside the update.
    data::execBound(db_, u("CREATE TRIGGER no_delivery BEFORE UPDATE OF VOL_LIVRE ON Invpe "
                                "BEGIN SELECT RAISE(ABORT, 'refus'); END"));
    EXPECT_THROW(reference::updateCumulatives(writer(), QDate(2024, 3, 1), QDate(2024, 3, 31)),
                 UserError);
    // VOL_DEMAND is still 1, so the transaction postings made in the same call were undone
    // together with the failed delivery posting, and the failure reached the caller as UserError.
    EXPECT_DOUBLE_EQ(volume("INVP", "VOL_DEMAND"), 1.0);
}

class Settings : public lumbra::testing::ReferenceDb {};

TEST_F(Settings, LoadCreatesTheSingleRowAndCloseSavesIt)
{
    ASSERT_EQ(count(u("CONSTANT")), 0);
    // With the table empty, loading inserts the single row and returns it.
    data::Record row = reference::loadConstante(writer());
    EXPECT_EQ(count(u("CONSTANT")), 1);

    reference::setPosVac(row, 14);  // button "14."
    reference::setYesNoSwitch(row, u("GET_NO_EMP"), true);
    reference::saveConstante(writer(), row);
    // Slot 14 is stored as the text "14", and a true switch is stored as "O".
    EXPECT_EQ(single(u("SELECT POS_VAC FROM CONSTANT")), QVariant(u("14")));
    EXPECT_EQ(single(u("SELECT GET_NO_EMP FROM CONSTANT")), QVariant(u("O")));

    data::Record again = reference::loadConstante(writer());
    EXPECT_EQ(reference::posVac(again), 14);
    EXPECT_TRUE(reference::yesNoSwitch(again, u("GET_NO_EMP")));
    reference::saveConstante(writer(), again);  // saved even when only looked at
    // Loading again reads the existing row instead of adding a second one.
    EXPECT_EQ(count(u("CONSTANT")), 1);
}

TEST(PosVac, StoredFormAndReading)
{
    const struct {
        const char *stored;
        int slot;
    } cases[] = {{"1", 1}, {"20", 20}, {" 7", 7}, {"", 0}, {"21", 0}, {"0", 0}, {"x", 0}};
    for (const auto &c : cases)
        EXPECT_EQ(reference::posVacSlot(u(c.stored)), c.slot) << c.stored;
    EXPECT_EQ(reference::posVacStoredForm(9), u("9"));
    // Only 1 to 20 have a stored form; 21 throws.
    EXPECT_THROW(reference::posVacStoredForm(21), UserError);
}

class Prints : public lumbra::testing::ReferenceDb {};

TEST_F(Prints, EveryPrintQueryRunsAndNamesItsColumns)
{
    insert(u("ACTIVITE"), {{u("CODE_ACT"), u("ABAT")}, {u("NOM_ACT"), u("Abattage")}});
    // The 9999 rate with description B is inserted before the 2 rate with description A, so an A
    // first shows ordering by description and not by insertion or by rate.
    insert(u("TAUX"), {{u("CODE_ACT"), u("ABAT")}, {u("TAUX_CLAS"), 9999.0}, {u("DESCRIP"), u("B")}});
    insert(u("TAUX"), {{u("CODE_ACT"), u("ABAT")}, {u("TAUX_CLAS"), 2.0}, {u("DESCRIP"), u("A")}});
    insert(u("Ess_inv"), {{u("CODEARB"), u("SAB")}});
    // DEBARD_H matches the employee's EPNUM, which lets the crew query resolve DH_EPNOM to the
    // employee's name.
    insert(u("EQUIPE"), {{u("EQUIPE"), u("E1")}, {u("DEBARD_H"), u("0001")}});
    insert(u("Employ"), {{u("EPNUM"), u("0001")}, {u("EPNOM"), u("Gagnon")}});
    insert(u("PROJET"), {{u("PROJET"), u("P1")}});

    const reference::PrintSource sources[] = {
        reference::activitiesAndRatesPrint(), reference::speciesAndRatesPrint(),
        reference::crewListPrint(), reference::projectListPrint(false)};
    for (const reference::PrintSource &p : sources) {
        SCOPED_TRACE(p.title.toStdString());
        QSqlQuery q = p.query.run(db_);
        // Each table gets one row so that every print query returns at least one row whose record
        // can be checked for the declared column names.
        ASSERT_TRUE(q.next());
        for (const reference::PrintColumn &c : p.columns)
            EXPECT_GE(q.record().indexOf(c.name), 0) << c.name.toStdString();
    }
    EXPECT_EQ(reference::activitiesAndRatesPrint().templateName, u("ActTrav.rtm"));
    EXPECT_EQ(reference::activitiesAndRatesPrint().title, u("LISTES DES ACTIVITÉS ET DES TAUX"));

    QSqlQuery rates = reference::activitiesAndRatesPrint().query.run(db_);
    ASSERT_TRUE(rates.next());
    EXPECT_EQ(rates.value(u("DESCRIP")).toString(), u("A"));  // by description
    ASSERT_TRUE(rates.next());
    // The second row is the 9999 rate, shown with three decimals.
    EXPECT_EQ(reference::rateDisplay(rates.value(u("TAUX_CLAS")).toDouble()), u("9999.000"));

    QSqlQuery crews = reference::crewListPrint().query.run(db_);
    ASSERT_TRUE(crews.next());
    EXPECT_EQ(crews.value(u("DH_EPNOM")).toString(), u("Gagnon"));
}

TEST(FakeAvantage, ReturnsItsListsOrItsFailure)
{
    reference::FakeAvantageLookups fake;
    fake.accountList = {{u("10100"), u("Banque"), u("A")}};
    fake.revenueNames = QStringList(20, u("Revenu"));
    // The calls go through the AvantageLookups reference, so the fake's overrides are what get
    // tested.
    reference::AvantageLookups &lookups = fake;
    EXPECT_EQ(lookups.accounts().size(), 1);
    EXPECT_EQ(lookups.otherRevenueNames().size(), 20);
    fake.failure = u("Fichier LIVRE.DBF introuvable.");
    // Once failure is set, the list call throws UserError instead of returning accountList.
    EXPECT_THROW(lookups.accounts(), UserError);
}

}  // namespace
