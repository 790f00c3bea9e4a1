// The record rules of work lines, pay rows and cumulatives, and the pay operations,
// on a scratch pay database: what reaches the database.

#include "pay/pay_entry.h"
#include "pay/pay_rules_work.h"
#include "pay_fixture.h"

#include "data/avantage/ava_table.h"
#include "data/transaction.h"
#include "demo/demo_avantage.h"

#include <QDir>
#include <QSqlRecord>

namespace lumbra::testing {
namespace {

using pay::WorkLineInput;

WorkLineInput line(const char *contract, double quantity, double rate, const char *type = "H")
{
    WorkLineInput in;
    in.epnum = u("1001");
    in.contrat = u(contract);
    in.codeAct = u("ABAT");
    in.quantite = quantity;
    in.taux = rate;
    in.typeAct = u(type);
    return in;
}

using PayRules = PayDb;

TEST_F(PayRules, NewLinesGetUniqueIdsThePeriodAndTheirAmountToTheEvenCent)
{
    const data::Record a = pay::addWorkLine(writer(), line("C100", 0.5, 0.25));
    const data::Record b = pay::addWorkLine(writer(), line("C100", 1.5, 0.25));
    EXPECT_EQ(a.value(u("ID")).toLongLong(), 1);
    EXPECT_EQ(b.value(u("ID")).toLongLong(), 2);
    EXPECT_EQ(a.number(u("MONTANT")), 0.12);
    EXPECT_EQ(b.number(u("MONTANT")), 0.38);
    EXPECT_EQ(single(u("SELECT DATE_FIN FROM Tra_real WHERE ID = 2")).toString(), u("2026/12/12"));
    EXPECT_EQ(single(u("SELECT RETARDE FROM Tra_real WHERE ID = 2")).toInt(), 0);

    // Two lines started before either is saved do not share an ID.
    data::Record c = writer().newRecord(u("Tra_real"), {{u("EPNUM"), u("1001")}});
    data::Record d = writer().newRecord(u("Tra_real"), {{u("EPNUM"), u("1001")}});
    writer().post(c);
    writer().post(d);
    EXPECT_EQ(single(u("SELECT COUNT(DISTINCT ID) FROM Tra_real")).toInt(), 4);
}

TEST_F(PayRules, ASavedLineLeavesItsPayRowAsThePayScreenComputesIt)
{
    pay::addWorkLine(writer(), line("C100", 8, 18.5));
    pay::addWorkLine(writer(), line("C100", 2.5, 20.8));
    pay::addWorkLine(writer(), line("C100", 5, 30.5, "M"));
    WorkLineInput postponed = line("C100", 10, 10);
    postponed.retarde = true;
    pay::addWorkLine(writer(), postponed);

    ASSERT_EQ(count(u("SDERP")), 1);
    EXPECT_EQ(payValue(u("GBRUTHOM"), u("C100")), 200);
    EXPECT_EQ(payValue(u("GBRUTMAC"), u("C100")), 152.5);
    EXPECT_EQ(payValue(u("VACACC"), u("C100")), 8);
    EXPECT_EQ(payValue(u("AUTRD4"), u("C100")), 8);
    EXPECT_EQ(payValue(u("AUTRD2"), u("C100")), 7.9872);  // 0.04 × (208 − 8.32)
    EXPECT_EQ(payValue(u("AUTD2"), u("C100")), 7.25);    // fixed deduction, first row
    EXPECT_EQ(payValue(u("NB_HRE_CHO"), u("C100")), 40);
    EXPECT_EQ(single(u("SELECT DATE_FIN FROM SDERP")).toString(), u("2026/12/12"));

    // A second contract: a row of its own, without the fixed deduction.
    pay::addWorkLine(writer(), line("C200", 1, 100));
    EXPECT_EQ(payValue(u("GBRUTHOM"), u("C200")), 100);
    EXPECT_EQ(payValue(u("AUTD2"), u("C200")), 0);
}

TEST_F(PayRules, ALineWithoutContractMakesNoPayRowOutsideAnImport)
{
    pay::addWorkLine(writer(), line("", 1, 10));
    EXPECT_EQ(count(u("Tra_real")), 1);
    EXPECT_EQ(count(u("SDERP")), 0);

    writer().setImportMode(true);
    pay::addWorkLine(writer(), line("", 1, 10));
    EXPECT_EQ(count(u("SDERP")), 1);
}

TEST_F(PayRules, MovingOrDeletingALineRecomputesTheRowItLeft)
{
    const data::Record a = pay::addWorkLine(writer(), line("C100", 10, 10));
    pay::addWorkLine(writer(), line("C100", 1, 5));
    data::Record moved = pay::loadWorkLine(writer(), a.value(u("ID")).toLongLong());
    writer().edit(moved);
    moved.setValue(u("CONTRAT"), u("C200"));
    writer().post(moved);
    EXPECT_EQ(payValue(u("GBRUTHOM"), u("C100")), 5);
    EXPECT_EQ(payValue(u("GBRUTHOM"), u("C200")), 100);

    pay::deleteWorkLine(writer(), a.value(u("ID")).toLongLong());
    EXPECT_EQ(payValue(u("GBRUTHOM"), u("C200")), 0);  // the row stays, its gross is 0
    EXPECT_EQ(count(u("SDERP")), 2);
}

TEST_F(PayRules, ANewPayRowStartsFromTheCumulatives)
{
    data::Record cumulative = writer().newRecord(
        u("CUMULE"), {{u("EPNUM"), u("1001")}, {u("NO_CONTRAT"), u("C100")}});
    EXPECT_EQ(cumulative.number(u("VAC_ACC_C")), 0);
    cumulative.setValue(u("AVANCE_H"), 100.0);
    cumulative.setValue(u("VAC_ACC_C"), 500.0);
    cumulative.setValue(u("VAC_PAYE_C"), 120.0);
    writer().post(cumulative);

    pay::addWorkLine(writer(), line("c100", 1, 10));  // the contract matched without case
    EXPECT_EQ(payValue(u("CUM_AV_H"), u("C100")), 100);
    EXPECT_EQ(payValue(u("CUM_VAC_AC"), u("C100")), 380);
}

TEST_F(PayRules, RecomputingTwiceLeavesTheDatabaseByteIdentical)
{
    pay::PayContext context = context_;
    context.vacation[1] = true;  // revenue 2 counts for vacation: the circle
    setContext(context);
    pay::addWorkLine(writer(), line("C100", 8, 18.5));
    pay::addWorkLine(writer(), line("C200", 3, 33.3));
    pay::recomputeEmployee(writer(), u("1001"));
    const QByteArray before = fileBytes();
    EXPECT_EQ(pay::recomputeEmployee(writer(), u("1001")), 0);
    EXPECT_EQ(pay::recomputeEmployee(writer(), u("1001")), 0);
    EXPECT_EQ(fileBytes(), before);
}

TEST_F(PayRules, ALineIsForAnEmployeeOfThePeriodAtTheRateTheListGives)
{
    // 9999 in the rate list is the employee's own wage rate (19.50).
    const data::Record own = pay::addWorkLine(writer(), line("C100", 2, 9999));
    EXPECT_EQ(own.number(u("TAUX")), 19.5);
    EXPECT_EQ(payValue(u("GBRUTHOM"), u("C100")), 39);

    WorkLineInput stranger = line("C100", 1, 10);
    stranger.epnum = u("7777");
    EXPECT_THROW(pay::addWorkLine(writer(), stranger), UserError);
    EXPECT_THROW(pay::recomputeEmployee(writer(), u("7777")), UserError);
    EXPECT_EQ(count(u("Tra_real")), 1);
}

// Regression: a line saved without a type (by the grid, by keyboard) counted in no
// gross. Whatever writes it, the rule gives it the type its rate implies.
TEST_F(PayRules, ALineSavedWithoutTypeTakesTheTypeOfItsRate)
{
    insert(u("TAUX"), {{u("CODE_ACT"), u("DEBP")}, {u("DESCRIP"), u("Opérateur")},
                       {u("TAUX_CLAS"), 3.1}, {u("TYPE_ACT"), u("H")}});
    insert(u("TAUX"), {{u("CODE_ACT"), u("DEBP")}, {u("DESCRIP"), u("Machine")},
                       {u("TAUX_CLAS"), 4.25}, {u("TYPE_ACT"), u("M")}});
    const struct {
        const char *name;
        const char *activity;
        double rate;
        const char *type;  // given; empty for none
        const char *stored;
    } cases[] = {
        {"the rate typed is the machine rate", "DEBP", 4.25, "", "M"},
        {"a rate not in the list: the first rate", "DEBP", 5, "", "H"},
        {"an activity without rates", "NONE", 5, "", "H"},
        {"a type given stays", "DEBP", 4.25, "C", "C"},
        {"lower case", "DEBP", 1, "m", "M"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        data::Record l = writer().newRecord(u("Tra_real"), {{u("EPNUM"), u("1001")}});
        l.setValue(u("CONTRAT"), u("C100"));
        l.setValue(u("CODE_ACT"), u(c.activity));
        l.setValue(u("QUANTITE"), 10.0);
        l.setValue(u("TAUX"), c.rate);
        l.setValue(u("TYPE_ACT"), u(c.type));
        writer().post(l);
        EXPECT_EQ(single(u("SELECT TYPE_ACT FROM Tra_real WHERE ID = ?"), {l.value(u("ID"))})
                      .toString(),
                  u(c.stored));
    }
    // Every line counted: 10 × (5 + 5 + 1) in H, 10 × 4.25 in M and in C.
    EXPECT_DOUBLE_EQ(payValue(u("GBRUTHOM"), u("C100")), 100);
    EXPECT_DOUBLE_EQ(payValue(u("GBRUTMAC"), u("C100")), 52.5);
    EXPECT_DOUBLE_EQ(payValue(u("GBRUTCON"), u("C100")), 42.5);

    // An unknown letter or contract is refused, nothing written.
    EXPECT_THROW(pay::addWorkLine(writer(), line("C100", 1, 1, "Z")), data::RuleRefusal);
    EXPECT_THROW(pay::addWorkLine(writer(), line("C999", 1, 1)), UserError);
    EXPECT_EQ(count(u("Tra_real")), 5);
}

TEST_F(PayRules, DesiredAmountAndVacationPayout)
{
    pay::addWorkLine(writer(), line("C100", 65, 10));
    const qint64 id = pay::payRowOf(db_, u("1001"), u("C100"));
    pay::applyDesired(writer(), id, pay::DesiredFor::Worker, 500);
    EXPECT_EQ(payValue(u("AVANCE_H"), u("C100")), -150);
    EXPECT_EQ(payValue(u("VACACC"), u("C100")), 20);  // 0.04 × (650 − 150)

    // No cumulative: the current-year balance is 0; the previous year's is 80.
    EXPECT_TRUE(pay::setPayRowEntries(writer(), id, {{u("VACPAY"), 50.0}}));
    EXPECT_EQ(interaction_.shown, QStringList{u("Montant de vacance désiré trop élevé")});
    EXPECT_EQ(payValue(u("VACPAY"), u("C100")), 0);
    EXPECT_FALSE(pay::setPayRowEntries(writer(), id, {{u("VACPAY_P"), 60.0}}));
    EXPECT_EQ(payValue(u("VACPAY_P"), u("C100")), 60);
    // VACACC = 0.04 × (500 + 60); revenue 4 = VACACC + 60.
    EXPECT_DOUBLE_EQ(payValue(u("AUTRD4"), u("C100")), 22.4 + 60);

    EXPECT_THROW(pay::setPayRowEntries(writer(), id, {{u("AUTRD4"), 1.0}}), UserError);
    EXPECT_THROW(pay::setPayRowEntries(writer(), id, {{u("GBRUTHOM"), 1.0}}), UserError);
}

// What the recomputation sets cannot be typed (it would go back without a word):
// the vacation, the percentages and, on the first row only, the standing amounts.
TEST_F(PayRules, TheRecomputationsOwnColumnsAreRefusedTheOthersStay)
{
    pay::addWorkLine(writer(), line("C100", 10, 10));
    pay::addWorkLine(writer(), line("C200", 10, 10));
    const qint64 first = pay::payRowOf(db_, u("1001"), u("C100"));
    const qint64 second = pay::payRowOf(db_, u("1001"), u("C200"));
    const QMap<QString, QString> owned = pay::ownedPayColumns(writer(), first);
    EXPECT_EQ(owned.keys(), (QStringList{u("AUTD2"), u("AUTRD2"), u("AUTRD4")}));
    EXPECT_EQ(owned.value(u("AUTD2")), u("montant fixe de la fiche de l'employé"));
    // Revenue 2 is a percentage on every row; the fixed deduction only on the first.
    EXPECT_EQ(pay::ownedPayColumns(writer(), second).keys(),
              (QStringList{u("AUTRD2"), u("AUTRD4")}));
    for (const char *column : {"AUTD2", "AUTRD2", "AUTRD4"})
        EXPECT_THROW(pay::setPayRowEntries(writer(), first, {{u(column), 30.0}}), UserError)
            << column;
    pay::setPayRowEntries(writer(), second, {{u("AUTD2"), 10.5}, {u("AUTRD5"), 30.0}});
    pay::recomputeEmployee(writer(), u("1001"));
    EXPECT_EQ(payValue(u("AUTD2"), u("C200")), 10.5);
    EXPECT_EQ(payValue(u("AUTRD5"), u("C200")), 30);
    EXPECT_EQ(payValue(u("AUTD2"), u("C100")), 7.25);
}

TEST_F(PayRules, DeletingAnEmployeeTakesHisPayLinesAndRowTogether)
{
    insertEmployee(u("1002"), 0.04, u("NNNNNNNNNNNNNNNNNNNN"), u("NNNNNNNNNNNNNNNNNNNN"));
    pay::addWorkLine(writer(), line("C100", 1, 10));
    WorkLineInput other = line("C100", 1, 10);
    other.epnum = u("1002");
    pay::addWorkLine(writer(), other);
    EXPECT_EQ(pay::payCount(db_), 2);

    EXPECT_TRUE(pay::deleteEmployee(writer(), u("1001")));
    EXPECT_EQ(pay::payCount(db_), 1);
    EXPECT_EQ(count(u("SDERP")), 1);
    EXPECT_EQ(count(u("Tra_real")), 1);
    EXPECT_FALSE(pay::deleteEmployee(writer(), u("1001")));
}

TEST_F(PayRules, FootersSumTheRowsOfTheEmployee)
{
    pay::addWorkLine(writer(), line("C100", 10, 10));
    pay::addWorkLine(writer(), line("C200", 4, 25, "M"));
    pay::PayContext context = context_;
    const pay::PayFooter f = pay::payFooter(db_, u("1001"), context);
    EXPECT_EQ(f.gbrutHom, 100);
    EXPECT_EQ(f.gbrutMac, 100);
    // Salary: gross H + vacation slot (revenue 2 counts only with both flags).
    EXPECT_DOUBLE_EQ(f.salaireHomme, 100 + 4);
    EXPECT_EQ(f.machine, 100);
}

TEST_F(PayRules, InsuredHoursGoToEveryPayRowUnlessTheHoursOptionIsSet)
{
    pay::addWorkLine(writer(), line("C100", 1, 10));
    pay::addWorkLine(writer(), line("C200", 1, 10));
    pay::setInsuredHours(writer(), u("1001"), 32);
    EXPECT_EQ(single(u("SELECT NB_HRS_ASS FROM Emp_pay WHERE EPNUM = '1001'")).toDouble(), 32);
    EXPECT_EQ(payValue(u("NB_HRE_CHO"), u("C100")), 32);
    EXPECT_EQ(payValue(u("NB_HRE_CHO"), u("C200")), 32);

    // Without the option a pay row's hours are the employee's: not typed on the row.
    const qint64 c200 = pay::payRowOf(db_, u("1001"), u("C200"));
    EXPECT_THROW(pay::setPayRowEntries(writer(), c200, {{u("NB_HRE_CHO"), 12.0}}), UserError);

    pay::PayContext hours = context_;
    hours.hoursOption = true;  // the rows keep the hours typed on them
    setContext(hours);
    pay::setInsuredHours(writer(), u("1001"), 20);
    EXPECT_EQ(payValue(u("NB_HRE_CHO"), u("C100")), 32);
    pay::setPayRowEntries(writer(), c200, {{u("NB_HRE_CHO"), 12.0}});
    EXPECT_EQ(payValue(u("NB_HRE_CHO"), u("C200")), 12);
}

TEST_F(PayRules, EmptyingVacationPaysWhatEachContractAccrued)
{
    data::Record cumulative = writer().newRecord(
        u("CUMULE"), {{u("EPNUM"), u("1001")}, {u("NO_CONTRAT"), u("C300")}});
    cumulative.setValue(u("VAC_ACC_C"), 100.0);
    writer().post(cumulative);
    EXPECT_EQ(pay::emptyVacation(writer(), u("1001")), 1);
    EXPECT_EQ(single(u("SELECT MONTANT FROM Tra_real WHERE CONTRAT = 'C300'")).toDouble(), 0);
    EXPECT_EQ(payValue(u("VACPAY"), u("C300")), 100);
    EXPECT_EQ(payValue(u("VACACC"), u("C300")), 4);   // 0.04 × 100
    EXPECT_EQ(payValue(u("AUTRD4"), u("C300")), 104);  // accrued + paid
}

/// Every pay row, every column, in ID order: what two runs must agree on.
QStringList payRows(QSqlDatabase db)
{
    QStringList rows;
    QSqlQuery q = pay::runSql(db, u("SELECT * FROM SDERP ORDER BY ID"));
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < q.record().count(); ++i)
            values << q.record().fieldName(i) + u("=") + q.value(i).toString();
        rows << values.join(u(" "));
    }
    return rows;
}

// A batch recomputes each pay row once at its end; the rows must be the ones the
// line-by-line updates leave, first rows, the percentage circle and moved lines included.
TEST_F(PayRules, ABatchLeavesThePayRowsTheLineByLineUpdatesLeave)
{
    pay::PayContext context = context_;
    context.vacation[1] = true;  // revenue 2 counts for vacation: the circle
    setContext(context);
    insertEmployee(u("1002"), 0.06, u("NONONNNNNNNNNNNNNNNN"), u("NONNNNNNNNNNNNNNNNNN"), true);
    const auto lines = [&] {
        const qint64 first = pay::addWorkLine(writer(), line("C100", 8, 18.5)).value(u("ID"))
                                 .toLongLong();
        pay::addWorkLine(writer(), line("C200", 3, 33.3));
        pay::addWorkLine(writer(), line("C100", 5, 30.5, "M"));
        WorkLineInput other = line("C100", 7.25, 21.15);
        other.epnum = u("1002");
        pay::addWorkLine(writer(), other);
        other.typeAct = u("C");
        const qint64 contract = pay::addWorkLine(writer(), other).value(u("ID")).toLongLong();
        pay::addWorkLine(writer(), line("", 1, 10));  // no contract: no row
        // A line moved to a new contract, and one deleted: both rows they leave change.
        data::Record moved = pay::loadWorkLine(writer(), first);
        writer().edit(moved);
        moved.setValue(u("CONTRAT"), u("C300"));
        writer().post(moved);
        pay::deleteWorkLine(writer(), contract);
    };

    lines();
    const QStringList lineByLine = payRows(db_);
    ASSERT_EQ(lineByLine.size(), 4);
    for (const char *table : {"Tra_real", "SDERP"})
        pay::runSql(db_, u("DELETE FROM %1").arg(u(table)));
    pay::runSql(db_, u("DELETE FROM sqlite_sequence"));

    data::Transaction tx(db_);
    pay::PayBatch batch(writer());
    lines();
    EXPECT_EQ(count(u("SDERP")), 0);  // nothing recomputed before the end
    EXPECT_EQ(batch.finish(), 4);
    tx.commit();
    EXPECT_EQ(payRows(db_), lineByLine);
}

/// A demo AVANTAGE company to enrol from, in a folder of the test.
class PayEnrolment : public PayDb {
protected:
    void SetUp() override
    {
        PayDb::SetUp();
        demo::createDemoAvantage(dir_.filePath(u("AVANTAGE")), 2026);
        avantage_ = dir_.filePath(u("AVANTAGE/AVA01"));
        pay::runSql(db_, u("DELETE FROM Emp_pay"));
    }
    QString avantage_;
};

TEST_F(PayEnrolment, FlagsAreRebuiltFromTheEmployeesRevenuesAndDeductions)
{
    // A code outside 1 to 20 is ignored, never a failing column name.
    {
        auto ded = avantage::AvaTable::open(avantage_, u("EMPDED"));
        ded->append();
        ded->setValue(u("EPNUM"), u("1003"));
        ded->setValue(u("ECODDED"), u("25"));
        ded->setValue(u("EFIXEMP"), 3.0);
        ded->post();
    }
    EXPECT_EQ(pay::enrolEmployee(writer(), avantage_, u("1003")), pay::Enrolment::Enrolled);
    const auto text = [&](const char *column) {
        return single(u("SELECT %1 FROM Emp_pay WHERE EPNUM = '1003'").arg(u(column))).toString();
    };
    EXPECT_EQ(text("EPNOM"), u("Roy, Sylvain"));
    EXPECT_EQ(text("EFLAGREV"), u("NONONNNNNNNNNNNNNNNN"));
    EXPECT_EQ(text("EFLAGDED"), u("NOONNNNNNNNNNNNNNNNN"));
    EXPECT_EQ(text("EFIXEMP2").toDouble(), 7.25);
    EXPECT_EQ(text("EFIXREV2").toDouble(), 25);
    EXPECT_EQ(pay::enrolEmployee(writer(), avantage_, u("1003")),
              pay::Enrolment::AlreadyEnrolled);
    EXPECT_EQ(pay::payCount(db_), 1);
    EXPECT_THROW(pay::enrolEmployee(writer(), avantage_, u("9999")), UserError);
}

TEST_F(PayEnrolment, AnEmployeeWithPayAlreadyIsEnrolledOnlyWhenTheClerkSaysYes)
{
    // His pay row of the period, from a line saved through the rules (addWorkLine
    // takes employees of the period only).
    data::Record paid = writer().newRecord(u("Tra_real"), {{u("EPNUM"), u("1001")}});
    paid.setValue(u("CONTRAT"), u("C100"));
    paid.setValue(u("QUANTITE"), 1.0);
    paid.setValue(u("TAUX"), 10.0);
    paid.setValue(u("TYPE_ACT"), u("H"));
    writer().post(paid);
    ASSERT_EQ(count(u("SDERP")), 1);
    interaction_.answer = false;
    EXPECT_EQ(pay::enrolEmployee(writer(), avantage_, u("1001")), pay::Enrolment::Declined);
    EXPECT_EQ(interaction_.asked, QStringList{pay::alreadyPaidQuestion()});
    EXPECT_EQ(pay::payCount(db_), 0);
    interaction_.answer = true;
    EXPECT_EQ(pay::enrolEmployee(writer(), avantage_, u("1001")), pay::Enrolment::Enrolled);
    EXPECT_EQ(pay::payCount(db_), 1);
}

TEST_F(PayEnrolment, ALongNameIsCutToTheColumnWhoeverEnrols)
{
    // "Gagnon-Beauchemin-Laroche, Marie-Josée-Émilienne" is 48 characters; EPNOM
    // holds 30. The number identifies the employee: never a refusal.
    {
        auto employ = avantage::AvaTable::open(avantage_, u("EMPLOY"));
        employ->setOrder(u("EPNUM"));
        for (const char *epnum : {"1002", "1003"}) {
            ASSERT_TRUE(employ->findKey({u(epnum)}));
            employ->edit();
            employ->setValue(u("EPNOM"), u("Gagnon-Beauchemin-Laroche"));
            employ->setValue(u("EPNOM2"), u("Marie-Josée-Émilienne"));
            employ->post();
        }
    }
    const QString cut = u("Gagnon-Beauchemin-Laroche, Mar");
    EXPECT_EQ(pay::enrolEmployee(writer(), avantage_, u("1003")), pay::Enrolment::Enrolled);
    pay::AvantageFilesEnrolment files(avantage_);
    EXPECT_EQ(pay::enrolEmployee(writer(), files, u("1002"), pay::EnrolmentForm::Sheets),
              pay::Enrolment::Enrolled);
    for (const char *epnum : {"1002", "1003"}) {
        SCOPED_TRACE(epnum);
        EXPECT_EQ(single(u("SELECT EPNOM FROM Emp_pay WHERE EPNUM = ?"), {u(epnum)}).toString(),
                  cut);
    }
}

TEST_F(PayEnrolment, MachineIsWrittenToTheEmployeeFoundByNumber)
{
    EXPECT_THROW(pay::setMachine(avantage_, u("1001"), u("7777")), UserError);
    pay::setMachine(avantage_, u("1002"), u("1001"));
    auto employ = avantage::AvaTable::open(avantage_, u("EMPLOY"), true);
    employ->setOrder(u("EPNUM"));
    ASSERT_TRUE(employ->findKey({u("1002")}));
    EXPECT_EQ(employ->text(u("Eunion")), u("1001"));
    ASSERT_TRUE(employ->findKey({u("1001")}));
    EXPECT_EQ(employ->text(u("Eunion")), QString());
}

}  // namespace
}  // namespace lumbra::testing
