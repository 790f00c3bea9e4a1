// The report of measurement sheets and skidding records to the inventory and the pay.
#include "pay/report_fixture.h"

namespace lumbra::testing {
namespace {

using pay::ReportSource;

// Gives the measurement report tests their own suite name; the data and helpers all come from
// ReportDb.
class MeasurementReport : public ReportDb {};

TEST_F(MeasurementReport, ARunOfSheetsMakesOneInventoryRowAndOneTransaction)
{
    // Three sheets of P1/SAB in a row, then one of P1/EPN, then one of P1/SAB again:
    // three runs, so three transactions; two inventory rows.
    sheet(u("Mesuapp"), u("F-1"), u("P1"), u("SAB"), 10);
    // Lower-case p1/sab still continues the run, so the first transaction sums F-1 to F-3: 10 +
    // 5.5 + 4.5 = 20.
    sheet(u("Mesuapp"), u("F-2"), u("p1"), u("sab"), 5.5);
    sheet(u("Mesuapp"), u("F-3"), u("P1"), u("SAB"), 4.5);
    sheet(u("Mesuapp"), u("F-4"), u("P1"), u("EPN"), 7);
    // F-5 starts the third run but adds to the same SAB inventory row as F-1 to F-3, giving 21
    // cut.
    sheet(u("Mesuapp"), u("F-5"), u("P1"), u("SAB"), 1);
    // The callback receives each sheet's number as it is reported, in the order the sheets were
    // entered.
    QStringList shown;
    const pay::ReportCounts counts =
        pay::reportMeasurements(writer(), ReportSource::Apparent, avantage_,
                                [&](const QString &number) { shown << number; });
    EXPECT_EQ(shown, (QStringList{u("F-1"), u("F-2"), u("F-3"), u("F-4"), u("F-5")}));
    EXPECT_EQ(counts.records, 5);
    EXPECT_EQ(counts.transactions, 3);
    // Two paid roles per sheet (machine skidder and cutter 1), two members enrolled.
    EXPECT_EQ(counts.lines, 10);
    // Both members are new to Emp_pay, so each is enrolled once even though they work on every
    // sheet.
    EXPECT_EQ(counts.employeesAdded, 2);

    EXPECT_EQ(count(u("INVPE")), 2);
    // SAB: 10 + 5.5 + 4.5 + 1 cut; skidded by the machine, so skidded as much.
    EXPECT_DOUBLE_EQ(single(u("SELECT VOL_COUPE FROM INVPE WHERE CODEARB = 'SAB'")).toDouble(), 21);
    EXPECT_DOUBLE_EQ(single(u("SELECT VOL_DEBARD FROM INVPE WHERE CODEARB = 'SAB'")).toDouble(), 21);
    EXPECT_EQ(single(u("SELECT ID_PROP FROM INVPE WHERE CODEARB = 'SAB'")).toString(), u("PROP1"));
    EXPECT_EQ(single(u("SELECT PROVENANCE FROM INVPE WHERE CODEARB = 'SAB'")).toString(), u("R"));
    // The first run's transaction carries the run's sum, dated at the period end.
    QSqlQuery t = data::BoundSql{u("SELECT TYPE_TRANS, VOLUME, REMARQUE, DATE_TRANS, LIVREE "
                                        "FROM Transact ORDER BY rowid"),
                                      {}}
                      .run(db_);
    // Rows come back in rowid order, the order of insertion: the SAB run of 20 as a 'P'
    // transaction not delivered, then EPN's 7, then the last SAB run's 1.
    ASSERT_TRUE(t.next());
    EXPECT_EQ(t.value(0).toString(), u("P"));
    EXPECT_DOUBLE_EQ(t.value(1).toDouble(), 20);
    EXPECT_EQ(t.value(2).toString(), u("paie finissant le 2026/12/12"));
    EXPECT_TRUE(t.value(3).toString().startsWith(u("2026-12-12")));
    EXPECT_EQ(t.value(4).toInt(), 0);
    ASSERT_TRUE(t.next());
    EXPECT_DOUBLE_EQ(t.value(1).toDouble(), 7);
    ASSERT_TRUE(t.next());
    EXPECT_DOUBLE_EQ(t.value(1).toDouble(), 1);

    // Every reported sheet gets REPORT_C = 1, which is what lets ASecondPressChangesNothing find
    // nothing left to report.
    EXPECT_EQ(count(u("Mesuapp"), u("REPORT_C"), 1), 5);
}

// One sheet is reported, then the cutter's and the skidder's pay lines, their pay rows and their
// enrolment are read back.
TEST_F(MeasurementReport, WorkLinesAndEnrolmentFollowTheSheet)
{
    sheet(u("Mesuapp"), u("F-1"), u("P1"), u("SAB"), 10);
    report(ReportSource::Apparent);

    // The cutter's line: rate and quantity from the sheet, type from the activity's
    // first rate, contract of the project (it replaces the activity's).
    QSqlQuery l = data::BoundSql{u("SELECT EPNUM, DATE_FIN, PROJET, NO_FEUILLE, EQUIPE, CODEARB, "
                                        "CODE_ACT, TAUX, QUANTITE, VOLUME, TYPE_ACT, CONTRAT "
                                        "FROM Tra_real WHERE EPNUM = '0101'"),
                                      {}}
                      .run(db_);
    ASSERT_TRUE(l.next());
    // Column by column: TAUX 2 and QUANTITE 10 come from the sheet, VOLUME equals the sheet's 10,
    // and the type is C and the contract C-100 as described above.
    const QStringList expected{u("0101"), u("2026/12/12"), u("P1"), u("F-1"), u("EQ1"), u("SAB"),
                               u("ABAT"), u("2"), u("10"), u("10"), u("C"), u("C-100")};
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(l.value(i).toString(), expected[i]) << "colonne " << i;
    // The machine skidder's line is typed M.
    EXPECT_EQ(single(u("SELECT TYPE_ACT FROM Tra_real WHERE EPNUM = '0102'")).toString(), u("M"));

    // Each line is priced by the pay rules (quantity × rate to the cent) and lands in
    // the member's pay row of the contract: 10 × 2 = 20.00 of contract work for the
    // cutter, 10 × 1.5 = 15.00 of machine work for the skidder.
    EXPECT_DOUBLE_EQ(single(u("SELECT MONTANT FROM Tra_real WHERE EPNUM = '0101'")).toDouble(), 20);
    // Each amount lands in the gross of its type: contract work in GBRUTCON and machine work in
    // GBRUTMAC, of the pay row for that contract and period end.
    EXPECT_DOUBLE_EQ(single(u("SELECT MONTANT FROM Tra_real WHERE EPNUM = '0102'")).toDouble(), 15);
    EXPECT_DOUBLE_EQ(single(u("SELECT GBRUTCON FROM SDERP WHERE EPNUM = '0101' AND CONTRAT = 'C-100' "
                              "AND DATE_FIN = '2026/12/12'"))
                         .toDouble(),
                     20);
    EXPECT_DOUBLE_EQ(single(u("SELECT GBRUTMAC FROM SDERP WHERE EPNUM = '0102' AND CONTRAT = 'C-100'"))
                         .toDouble(),
                     15);

    // The enrolment copies AVANTAGE: name, address, rates, standing deductions and
    // revenues in their slots, and the supplier's tax numbers.
    QSqlQuery e = data::BoundSql{u("SELECT EPNOM, EADR, EVIL, ECOD, EPOURVAC, EPNAS, TAUX, "
                                        "EFLAGREV, EFLAGDED, NB_HRS_ASS, NB_SEMAINE, VAC_ACC_PR, "
                                        "EFIXEMP2, EPRCEMP2, EFIXREV5, TPS, TVQ "
                                        "FROM Emp_pay WHERE EPNUM = '0101'"),
                                      {}}
                      .run(db_);
    // Values are compared as text, so numbers are checked in their stored form, such as 0.04 and
    // 310.25.
    ASSERT_TRUE(e.next());
    const QStringList enrolled{u("Tremblay, Jean"), u("12 rue des Érables"), u("Amqui"), u("G5J 1A1"),
                               u("0.04"), u("123 456 789"), u("21.5"), u("N"), u("O"), u("40"),
                               u("3"), u("310.25"), u("15"), u("0.015"), u("30"), u("1"), u("0")};
    for (int i = 0; i < enrolled.size(); ++i)
        EXPECT_EQ(e.value(i).toString(), enrolled[i]) << "colonne " << i;
    // A member missing from AVANTAGE is still enrolled, with his number.
    EXPECT_EQ(count(u("Emp_pay"), u("EPNUM"), u("0102")), 1);

    // Already enrolled: not again.
    sheet(u("Mesuapp"), u("F-2"), u("P1"), u("SAB"), 3);
    EXPECT_EQ(report(ReportSource::Apparent).employeesAdded, 0);
    EXPECT_EQ(count(u("Emp_pay")), 2);
}

// Checks the cut and skidded volumes on the inventory row according to which roles the sheet pays.
TEST_F(MeasurementReport, InventoryFollowsWhoSkidded)
{
    struct Case {
        const char *name;
        QVariantMap members;
        double cut, skidded;
    };
    // Member 0000 with a rate of 0 empties a role. With the skidder emptied, nothing is counted as
    // skidded. With the machine skidder, or with both skidder and cutter 1 emptied, the skidded
    // volume equals the 8 cut.
    const Case cases[] = {
        {"coupe sans débardeur", {{u("DEBARD_M"), u("0000")}, {u("PRIX_DEBM"), 0}}, 8, 0},
        {"débardeur", {}, 8, 8},
        {"personne", {{u("DEBARD_M"), u("0000")}, {u("PRIX_DEBM"), 0}, {u("BUCHERON1"), u("0000")},
                      {u("PRIX_BUC1"), 0}}, 8, 8},
    };
    // n numbers both the sheets and the species. Each case therefore reports one new sheet onto
    // its own inventory row (E1, E2, E3), while the earlier sheets are already flagged.
    int n = 0;
    for (const Case &c : cases) {
        const QString species = u("E%1").arg(++n);
        sheet(u("Mesuapp"), u("S-%1").arg(n), u("P1"), species, 8, c.members);
        report(ReportSource::Apparent);
        EXPECT_DOUBLE_EQ(single(u("SELECT VOL_COUPE FROM INVPE WHERE CODEARB = ?"), {species}).toDouble(),
                         c.cut)
            << c.name;
        EXPECT_DOUBLE_EQ(single(u("SELECT VOL_DEBARD FROM INVPE WHERE CODEARB = ?"), {species}).toDouble(),
                         c.skidded)
            << c.name;
    }
}

// P2 is outside the inventory. The sheet is still flagged and both pay lines are written, but no
// transaction or inventory row is made.
TEST_F(MeasurementReport, AProjectOutOfInventoryStillPays)
{
    // P2 has REPORT_I "N" (and no contract: the activities' contracts apply).
    sheet(u("Mesuapp"), u("F-1"), u("P2"), u("SAB"), 10);
    const pay::ReportCounts counts = report(ReportSource::Apparent);
    EXPECT_EQ(counts.transactions, 0);
    EXPECT_EQ(count(u("INVPE")), 0);
    EXPECT_EQ(count(u("Mesuapp"), u("REPORT_C"), 1), 1);
    EXPECT_EQ(count(u("Tra_real")), 2);
    // With no contract on P2, the cutter's line keeps its activity's contract, C-ACT.
    EXPECT_EQ(single(u("SELECT CONTRAT FROM Tra_real WHERE EPNUM = '0101'")).toString(), u("C-ACT"));
}

// Stem sheets give each role an amount rather than a rate. The rate is derived as amount over
// volume, 47.123 / 30 ≈ 1.5708, and the quantity is the volume.
TEST_F(MeasurementReport, AStemLineCarriesTheRoleAmount)
{
    sheet(u("Mesutig"), u("T-1"), u("P1"), u("SAB"), 30,
          {{u("MONT_C_1"), 47.123}, {u("MONT_D_M"), 0.0}});
    report(ReportSource::Stems);
    EXPECT_DOUBLE_EQ(single(u("SELECT TAUX FROM Tra_real WHERE EPNUM = '0101'")).toDouble(), 47.123 / 30);
    EXPECT_DOUBLE_EQ(single(u("SELECT QUANTITE FROM Tra_real WHERE EPNUM = '0101'")).toDouble(), 30);
    // 30 × (47.123 / 30) to the cent: the role's amount.
    EXPECT_DOUBLE_EQ(single(u("SELECT MONTANT FROM Tra_real WHERE EPNUM = '0101'")).toDouble(), 47.12);
}

// Quotes in the project and species codes are carried as values: the report runs, one transaction
// is written and PROJET reads back as D'AB.
TEST_F(MeasurementReport, ProjectCodesWithQuotesWork)
{
    sheet(u("Mesupmp"), u("B-1"), u("D'AB"), u("PIN'S"), 0.205);
    const pay::ReportCounts counts = report(ReportSource::BoardFeet);
    EXPECT_EQ(counts.transactions, 1);
    EXPECT_EQ(single(u("SELECT PROJET FROM INVPE")).toString(), u("D'AB"));
    // The cutter's contract is C-200, the contract of project D'AB.
    EXPECT_EQ(single(u("SELECT CONTRAT FROM Tra_real WHERE EPNUM = '0101'")).toString(), u("C-200"));
}

// Reports the same sheet twice. The second run finds no unreported sheet, writes no line and
// leaves the whole dump as it was.
TEST_F(MeasurementReport, ASecondPressChangesNothing)
{
    sheet(u("Mesuapp"), u("F-1"), u("P1"), u("SAB"), 10);
    report(ReportSource::Apparent);
    const QString after = dump();
    const pay::ReportCounts again = report(ReportSource::Apparent);
    EXPECT_EQ(again.records, 0);
    EXPECT_EQ(again.lines, 0);
    EXPECT_EQ(dump(), after);
}

// Two runs, SAB then EPN. The trigger aborts only the insert with VOLUME 4, the EPN run's
// transaction, after the SAB run has been written.
TEST_F(MeasurementReport, AFailureHalfWayLeavesEverythingAsItWas)
{
    sheet(u("Mesuapp"), u("F-1"), u("P1"), u("SAB"), 10);
    sheet(u("Mesuapp"), u("F-2"), u("P1"), u("EPN"), 4);
    // The second run's transaction fails, after the first run was written.
    data::execBound(db_, u("CREATE TRIGGER casse BEFORE INSERT ON Transact "
                                "WHEN NEW.VOLUME = 4 BEGIN SELECT RAISE(ABORT, 'panne'); END"));
    const QString before = dump();
    EXPECT_THROW(report(ReportSource::Apparent), UserError);
    // The whole report is undone, the first run included, and the abort surfaces as a UserError.
    EXPECT_EQ(dump(), before);
}

// checkReport lists every sheet that nobody could be paid for, and the report itself then refuses
// to write anything.
TEST_F(MeasurementReport, ChecksRefuseWhatNobodyWouldBePaidFor)
{
    sheet(u("Mesuapp"), u("F-1"), u("NULLE"), u("SAB"), 1);
    // P2 has no contract: an activity without contract, or missing, fails.
    insert(u("ACTIVITE"), {{u("CODE_ACT"), u("SANS")}, {u("CONTRAT"), u("")}});
    sheet(u("Mesuapp"), u("F-2"), u("P2"), u("SAB"), 1, {{u("ACT_BUC1"), u("SANS")}});
    sheet(u("Mesuapp"), u("F-3"), u("P2"), u("SAB"), 1, {{u("ACT_BUC1"), u("XYZ")}});
    // A rate on member "0000".
    sheet(u("Mesuapp"), u("F-4"), u("P1"), u("SAB"), 1, {{u("BUCHERON1"), u("0000")}});
    // F-5 is valid: it counts among the five unreported sheets but gives no failure.
    sheet(u("Mesuapp"), u("F-5"), u("P1"), u("SAB"), 1);
    const pay::ReportCheck check = pay::checkReport(db_, ReportSource::Apparent);
    EXPECT_EQ(check.unreported, 5);
    // The messages follow the sheets' order and keep their trailing space.
    EXPECT_EQ(check.failures,
              (QStringList{u("La feuille no. F-1 n'a pas de projet valide "),
                           u("La feuille no. F-2 n'a pas de contrat valide "),
                           u("La feuille no. F-3 n'a pas de contrat valide (activité « XYZ » inexistante) "),
                           u("La feuille no. F-4 a un taux sans employé (« Coupe 1 »). ")}));
    const QString before = dump();
    // One bad sheet stops them all: F-5 is not reported either, and the dump is unchanged.
    EXPECT_THROW(report(ReportSource::Apparent), data::RuleRefusal);
    EXPECT_EQ(dump(), before);
}

TEST_F(MeasurementReport, SkiddingWithoutCutting)
{
    // An inventory row of P1/SAB exists: the skidding run's "B" transaction goes on it
    // and counts nowhere in its volumes.
    sheet(u("Mesuapp"), u("F-1"), u("P1"), u("SAB"), 10);
    report(ReportSource::Apparent);
    // Machine 0102 at rate 3 and man 0101 at rate 0 skid a volume of 6. REPORT_I 0 leaves the
    // record unreported.
    insert(u("Debardsc"), {{u("PROJET"), u("P1")}, {u("CODEARB"), u("SAB")}, {u("MACHINE"), u("0102")},
                           {u("ACT_M"), u("DEBM")}, {u("TAUX_M"), 3.0}, {u("HOMME"), u("0101")},
                           {u("ACT_H"), u("DEBH")}, {u("TAUX_H"), 0.0}, {u("VOLUME"), 6.0},
                           {u("REPORT_I"), 0}});
    const pay::ReportCounts counts = report(ReportSource::Skidding);
    EXPECT_EQ(counts.records, 1);
    EXPECT_EQ(counts.lines, 1);  // the skidder's rate is 0
    EXPECT_EQ(counts.transactions, 1);
    // After the report, the record is flagged as reported.
    EXPECT_EQ(count(u("Debardsc"), u("REPORT_I"), 1), 1);
    EXPECT_EQ(single(u("SELECT TYPE_TRANS FROM Transact ORDER BY rowid DESC")).toString(), u("B"));
    EXPECT_DOUBLE_EQ(single(u("SELECT VOL_COUPE FROM INVPE")).toDouble(), 10);
    QSqlQuery l = data::BoundSql{u("SELECT TYPE_ACT, QUANTITE, VOLUME, NO_FEUILLE FROM Tra_real "
                                        "WHERE CODE_ACT = 'DEBM' AND EPNUM = '0102' ORDER BY rowid DESC"),
                                      {}}
                      .run(db_);
    // The machine's line is typed M, with quantity and volume 6, and has no sheet number.
    ASSERT_TRUE(l.next());
    EXPECT_EQ(l.value(0).toString(), u("M"));
    EXPECT_DOUBLE_EQ(l.value(1).toDouble(), 6);
    EXPECT_DOUBLE_EQ(l.value(2).toDouble(), 6);
    EXPECT_TRUE(l.value(3).toString().isEmpty());
}

// ID_PROP is taken from the geo.Inf_pres row whose No_presc matches the project code P1, giving
// PRESC9.
TEST_F(MeasurementReport, TheOwnerComesFromThePrescription)
{
    QSqlQuery q(db_);
    ASSERT_TRUE(q.prepare(u("INSERT INTO geo.Inf_pres (id_prop, No_presc) VALUES (?, ?)")));
    q.addBindValue(u("PRESC9"));
    q.addBindValue(u("P1"));
    ASSERT_TRUE(q.exec());
    sheet(u("Mesuapp"), u("F-1"), u("P1"), u("SAB"), 10);
    report(ReportSource::Apparent);
    EXPECT_EQ(single(u("SELECT ID_PROP FROM INVPE")).toString(), u("PRESC9"));
}

// --- Transactions recompute their inventory row ---------------------------------

class InventoryTransactions : public ReportDb {
protected:
    // Posts a Transact row carrying the ID_TRANSAC of the test's INVPE row. The tests then read
    // how the post recomputes that inventory row.
    void post(const QString &type, double volume)
    {
        data::Record t = writer().newRecord(u("Transact"), {{u("ID_TRANSAC"), u("ABCDEFGHIJ")}});
        t.setValue(u("ID_TRANSAC"), u("ABCDEFGHIJ"));
        t.setValue(u("TYPE_TRANS"), type);
        t.setValue(u("VOLUME"), volume);
        writer().post(t);
    }
    // Reads one column of the single INVPE row. The column name goes into the SQL text, so only
    // the literals these tests pass are used.
    double volume(const char *column)
    {
        return single(u("SELECT %1 FROM INVPE").arg(u(column))).toDouble();
    }
};

// Each transaction type feeds one inventory column: A to VOL_AJUST, D to VOL_DEMAND, E to
// VOL_ACCORD, R and P to VOL_COUPE (10 + 1 = 11), and B to none. VOL_DEBARD, left at 0, follows
// the cut volume to 11.
TEST_F(InventoryTransactions, SumsByType)
{
    insert(u("INVPE"), {{u("ID_TRANSAC"), u("ABCDEFGHIJ")}, {u("VOL_COUPE"), 0}, {u("VOL_DEBARD"), 0}});
    post(u("A"), 5);
    EXPECT_DOUBLE_EQ(volume("VOL_AJUST"), 5);
    EXPECT_DOUBLE_EQ(volume("VOL_DEMAND"), 0);
    EXPECT_DOUBLE_EQ(volume("VOL_COUPE"), 0);
    post(u("D"), 3);
    post(u("E"), 2);
    post(u("R"), 10);
    post(u("P"), 1);
    post(u("B"), 100);  // skidding: counts nowhere
    EXPECT_DOUBLE_EQ(volume("VOL_DEMAND"), 3);
    EXPECT_DOUBLE_EQ(volume("VOL_ACCORD"), 2);
    EXPECT_DOUBLE_EQ(volume("VOL_COUPE"), 11);
    EXPECT_DOUBLE_EQ(volume("VOL_DEBARD"), 11);
    // The R transaction is stored with LIVREE 0.
    EXPECT_EQ(single(u("SELECT LIVREE FROM Transact WHERE TYPE_TRANS = 'R'")).toInt(), 0);
}

// A skidded volume of 4 already on the row is kept when an R of 10 raises the cut volume.
TEST_F(InventoryTransactions, SkiddingEnteredApartStays)
{
    insert(u("INVPE"), {{u("ID_TRANSAC"), u("ABCDEFGHIJ")}, {u("VOL_COUPE"), 0}, {u("VOL_DEBARD"), 4}});
    post(u("R"), 10);
    EXPECT_DOUBLE_EQ(volume("VOL_COUPE"), 10);
    EXPECT_DOUBLE_EQ(volume("VOL_DEBARD"), 4);
}

}  // namespace
}  // namespace lumbra::testing
