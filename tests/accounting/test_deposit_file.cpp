// The AccèsD deposit files: the layout's vectors (cents, Julian dates, record counts,
// positions), the refusals that write nothing, the salary and supplier credits read
// from a stand-in AVANTAGE company, the detail rebuilt from the file, and the final
// validation of the supplier payments.

#include "deposit_fixture.h"

#include "accounting/pay_bank_records.h"
#include "app/output_file.h"
#include "support/french_locale.h"

#include <QDirIterator>

#include <gtest/gtest.h>

namespace {

using namespace lumbra::accounting;
using lumbra::testing::DepositDb;
using lumbra::testing::u;

// The seven values feed the header and every credit segment: "0000123456" and "0007" open each A
// and C record, the short and long names land at segment offsets 66 and 111, and "081520123" and
// "004567812345" at offsets 170 and 179, as HeaderAndSegmentPositions checks.
DepositOriginator originator()
{
    return {u("01"),          u("Groupement forestier de Portneuf"), u("GF PORTNEUF"),
            u("081520123"),   u("0000123456"),
            u("004567812345"), u("0007")};
}

// Payee n gets an account "4501n" and a cross-reference whose last digit is n % 10, so it stays
// eleven characters for any n. The name holds an É, which the writer must accept and encode.
DepositPayee payee(int n, qint64 cents = 10000)
{
    return {QString::number(n), u("Tremblay, Émile %1").arg(n), u("815"), u("20217"),
            u("4501%1").arg(n), u("123 456 78%1").arg(n % 10), cents};
}

// Payee n carries 1000 * n + n cents, so every amount is distinct and nonzero and a dropped or
// doubled segment changes the total. For example, count 2 gives 1001 + 2002 = 3003 cents.
std::vector<DepositPayee> payees(int count)
{
    std::vector<DepositPayee> out;
    for (int n = 1; n <= count; ++n)
        out.push_back(payee(n, 1000 * n + n));
    return out;
}

// amountCents rounds to the nearest cent rather than truncating, and centsField zero-pads to ten
// digits; 99999999.99 fills all ten. julianDate gives three digits of year then three of day:
// 2025-02-01 is 31 days of January plus 1, so "025032".
TEST(DepositLayout, CentsAndJulianDates)
{
    struct Amount {
        double value;
        const char *field;
    };
    const Amount amounts[] = {
        {1234.50, "0000123450"},
        {0.01, "0000000001"},
        {99999999.99, "9999999999"},
        {1.15, "0000000115"},   // 1.15 * 100 is 114.999…: still 115 cents
        {0.29, "0000000029"},   // 0.29 * 100 is 28.999…
    };
    for (const Amount &a : amounts)
        EXPECT_EQ(u(a.field), centsField(amountCents(a.value), 10)) << a.value;

    struct Julian {
        QDate date;
        const char *text;
    };
    // 2000-03-01 is 31 + 29 + 1 = day 61, which is correct only if February 2000 has 29 days.
    const Julian dates[] = {
        {QDate(2024, 12, 31), "024366"},  // leap year: 366th day
        {QDate(2024, 2, 29), "024060"},
        {QDate(2026, 1, 1), "026001"},
        {QDate(2025, 2, 1), "025032"},
        {QDate(2025, 12, 31), "025365"},
        {QDate(2000, 3, 1), "000061"},    // 2000 is a leap year
    };
    for (const Julian &j : dates)
        EXPECT_EQ(u(j.text), julianDate(j.date)) << j.date.toString(Qt::ISODate).toStdString();
}

// A file is one A header, one C record per group of up to six credit segments, and one Z trailer,
// so 0 payees still give 2 records and 13 payees give 1 + 3 + 1 = 5. Every record has the same
// length: the header is 35 characters plus 1429 spaces, and the trailer is 112 plus 1352.
TEST(DepositLayout, RecordCountsAndTrailer)
{
    struct Case {
        int payees;
        int records;         // A, C…, Z
        const char *count;   // trailer positions 61–68: credit segments
    };
    const Case cases[] = {{0, 2, "00000000"}, {1, 3, "00000001"}, {6, 3, "00000006"},
                          {7, 4, "00000007"}, {12, 4, "00000012"}, {13, 5, "00000013"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.payees);
        const std::vector<DepositPayee> list = payees(c.payees);
        const QStringList records =
            depositRecords(originator(), QDate(2024, 3, 14), QDate(2024, 3, 15), list);
        ASSERT_EQ(c.records, records.size());
        for (const QString &r : records)
            EXPECT_EQ(kDepositRecordLength, r.size());
        qint64 total = 0;
        for (const DepositPayee &p : list)
            total += p.cents;
        const QString trailer = records.last();
        // The trailer opens with Z and the record count on nine digits, so its number equals the
        // size of the file.
        EXPECT_EQ(u("Z") + QString::number(c.records).rightJustified(9, u'0'), trailer.left(10));
        // Positions 25–46 of the trailer hold only zeros, whatever the payees.
        EXPECT_EQ(u("00000000000000") + u("00000000"), trailer.mid(24, 22));
        // The total is the plain sum of the payees' cents on 14 digits, e.g. 3 payees give 1001 +
        // 2002 + 3003 = 6006.
        EXPECT_EQ(QString::number(total).rightJustified(14, u'0'), trailer.mid(46, 14));
        EXPECT_EQ(u(c.count), trailer.mid(60, 8));
        EXPECT_EQ(QString(44, u'0'), trailer.mid(68, 44));
        EXPECT_EQ(QString(1352, u' '), trailer.mid(112));
        // C records are numbered from 2 because the header is record 1.
        for (int r = 1; r < records.size() - 1; ++r)
            EXPECT_EQ(u("C") + QString::number(r + 1).rightJustified(9, u'0'), records[r].left(10));
    }
}

// With seven payees the first C record is full: its sixth segment starts at 24 + 5 × 240. The
// seventh segment opens a second C record, which is padded with five blank segments of 240 spaces.
TEST(DepositLayout, SevenPayeesGiveASecondRecordOfOneSegmentAndSpaces)
{
    const QStringList records =
        depositRecords(originator(), QDate(2024, 3, 14), QDate(2024, 3, 15), payees(7));
    ASSERT_EQ(4, records.size());
    EXPECT_EQ(u("200"), records[1].mid(24 + 5 * 240, 3));  // the sixth segment
    EXPECT_EQ(u("C000000003"), records[2].left(10));
    EXPECT_EQ(u("200"), records[2].mid(24, 3));
    EXPECT_EQ(QString(1200, u' '), records[2].mid(24 + 240));
    EXPECT_EQ(u("Z000000004"), records[3].left(10));
}

// The creation date 2024-12-31 goes to the header as "024366". The funds date 2026-01-01 goes to
// each segment as "026001", so the two dates are not interchangeable.
TEST(DepositLayout, HeaderAndSegmentPositions)
{
    const DepositPayee p{u("0001"), u("Côté, Marie-Ève de la Rivière-aux-Saumons"), u("815"),
                         u("217"), u("4501"), u("987 654 321"), 123450};
    const QStringList records =
        depositRecords(originator(), QDate(2024, 12, 31), QDate(2026, 1, 1), {p});
    const QString a = records[0];
    EXPECT_EQ(u("A000000001") + u("0000123456") + u("0007") + u("024366") + u("81510"),
              a.left(35));
    EXPECT_EQ(QString(1429, u' '), a.mid(35));

    const QString c = records[1];
    EXPECT_EQ(u("C000000002") + u("0000123456") + u("0007"), c.left(24));
    // A C record has a 24-character prefix, then segments of 240 characters each.
    const QString s = c.mid(24, 240);
    // Offsets of the layout, counted from 1.
    const auto at = [&](int offset, int width) { return s.mid(offset - 1, width); };
    EXPECT_EQ(u("200"), at(1, 3));
    EXPECT_EQ(u("0000123450"), at(4, 10));
    EXPECT_EQ(u("026001"), at(14, 6));
    // The institution "815" is zero-padded to four digits.
    EXPECT_EQ(u("0815"), at(20, 4));
    // The transit "217" is zero-padded to five digits.
    EXPECT_EQ(u("00217"), at(24, 5));
    // The account, by contrast, is left-justified and padded with spaces to twelve characters.
    EXPECT_EQ(u("4501        "), at(29, 12));
    EXPECT_EQ(QString(22, u'0') + u("000"), at(41, 25));
    EXPECT_EQ(u("GF PORTNEUF    "), at(66, 15));
    EXPECT_EQ(u("Côté, Marie-Ève de la Rivière-"), at(81, 30));  // cut to 30
    EXPECT_EQ(u("Groupement forestier de Portne"), at(111, 30));
    EXPECT_EQ(u("0000123456"), at(141, 10));
    EXPECT_EQ(u("987 654 321        "), at(151, 19));
    EXPECT_EQ(u("081520123"), at(170, 9));
    EXPECT_EQ(u("004567812345"), at(179, 12));
    EXPECT_EQ(QString(39, u' '), at(191, 39));
    EXPECT_EQ(QString(11, u'0'), at(230, 11));
    // A single payee leaves the other five segment slots of the record blank.
    EXPECT_EQ(QString(5 * 240, u' '), c.mid(264));
}

// The spoiled payee is the middle one of three valid payees, so exactly one problem proves the
// check is per payee. Each message must begin with that payee's trimmed name, which for the name
// cases is the spoiled name itself. The limits shown are 9 999 999 999 cents, 12 account digits, 5
// transit digits and 19 cross-reference characters.
TEST(DepositLayout, RefusalsNameThePayee)
{
    struct Case {
        const char *what;
        void (*spoil)(DepositPayee &);
        const char *expected;  // part of the message
    };
    const Case cases[] = {
        {"zero", [](DepositPayee &p) { p.cents = 0; }, "nul ou négatif"},
        {"negative", [](DepositPayee &p) { p.cents = -500; }, "nul ou négatif"},
        {"amount too large", [](DepositPayee &p) { p.cents = 10'000'000'000; }, "dépasse"},
        {"account too long", [](DepositPayee &p) { p.account = u("1234567890123"); },
         "numéro de compte"},
        {"account with a dash", [](DepositPayee &p) { p.account = u("45-01"); },
         "numéro de compte"},
        {"transit too long", [](DepositPayee &p) { p.transit = u("202170"); },
         "numéro de transit"},
        {"institution not digits", [](DepositPayee &p) { p.institution = u("8A5"); },
         "numéro d'institution"},
        {"institution empty", [](DepositPayee &p) { p.institution.clear(); },
         "numéro d'institution"},
        {"name the code page lacks", [](DepositPayee &p) { p.name = u("Łukasz, Adam"); },
         "caractère"},
        {"name with a line end", [](DepositPayee &p) { p.name = u("Roy\r\nLuc"); }, "caractère"},
        {"cross-reference too long", [](DepositPayee &p) { p.crossReference = QString(20, u'9'); },
         "dépasse 19"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<DepositPayee> list = payees(3);
        // A fixed, plain name makes the start of each message predictable for the non-name cases.
        list[1].name = u("Gagnon, Paul");
        c.spoil(list[1]);
        const QStringList problems = depositProblems(originator(), list);
        ASSERT_EQ(1, problems.size());
        EXPECT_TRUE(problems[0].startsWith(list[1].name.trimmed())) << problems[0].toStdString();
        EXPECT_TRUE(problems[0].contains(u(c.expected))) << problems[0].toStdString();
    }

    // An eleven-character noCompte and the noSequent "A1" are reported as two separate problems,
    // one each, and no payee problem is added.
    DepositOriginator bad = originator();
    bad.noCompte = u("12345678901");
    bad.noSequent = u("A1");
    EXPECT_EQ(2, depositProblems(bad, payees(1)).size());
}

// The refusal comes before anything is written: the folder stays empty and the old VkAccesD_liste
// row survives, so the detail table is not cleared either. The message names the payee and quotes
// the rejected account.
TEST_F(DepositDb, RefusedFileWritesNothing)
{
    insert(u("VkAccesD_liste"), {{u("ID"), 1}, {u("NOM_EMPL"), u("ancien dépôt")}});
    std::vector<DepositPayee> list = payees(2);
    list[0].account = u("12-345");
    const QString file = dir_.filePath(u("depot/Depot_four.txt"));
    // The folder exists beforehand, so an empty listing shows that no file, final or temporary,
    // was left in it.
    QDir().mkpath(dir_.filePath(u("depot")));
    try {
        writeDepositFile(db_, file, QDate(2024, 3, 14), QDate(2024, 3, 15), list);
        // FAIL returns from the test, which is acceptable here because nothing needs resetting
        // afterwards.
        FAIL() << "refusal expected";
    } catch (const lumbra::UserError &e) {
        EXPECT_TRUE(e.message().contains(list[0].name)) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(u("12-345")));
    }
    EXPECT_TRUE(QDir(dir_.filePath(u("depot"))).isEmpty());
    EXPECT_EQ(u("ancien dépôt"), single(u("SELECT NOM_EMPL FROM VkAccesD_liste")).toString());
}

// A full disk must not leave a short deposit file nor a detail that no file holds.
TEST_F(DepositDb, FullDiskWritesNothing)
{
    insert(u("VkAccesD_liste"), {{u("ID"), 1}, {u("NOM_EMPL"), u("ancien dépôt")}});
    const QString file = dir_.filePath(u("Depot_sal.txt"));
    // The simulated full disk must be reset below. ADD_FAILURE, unlike FAIL, does not return, so
    // that reset always runs and later tests write normally.
    lumbra::OutputFile::simulateFullDiskAfter(100);
    try {
        writeDepositFile(db_, file, QDate(2024, 3, 14), QDate(2024, 3, 15), payees(2));
        ADD_FAILURE() << "error expected";
    } catch (const lumbra::UserError &e) {
        // The message starts with the file path in native separators.
        EXPECT_TRUE(e.message().startsWith(u("Le disque est plein : le fichier « %1 »")
                                               .arg(QDir::toNativeSeparators(file))))
            << e.message().toStdString();
    }
    lumbra::OutputFile::simulateFullDiskAfter(-1);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(u("ancien dépôt"), single(u("SELECT NOM_EMPL FROM VkAccesD_liste")).toString());
}

// Only the employees with an account and something to pay are kept. Each one's net pay for the
// period is added to its type-3 bank records of 2024/03/14 that name it as machine rental or
// contract. The other bank records are each excluded by description, type or date, and so is the
// earlier net pay of 900.00.
TEST_F(DepositDb, SalaryFileFromNetPayAndTransferPayments)
{
    employee("0001", "Côté", "Émile", "4501311");      // net pay and a machine payment
    employee("0002", "Roy", "Luc", "");                 // paid by cheque
    employee("0003", "Gagnon", "Paul", "4503933");      // contract payment only
    employee("0004", "Bélanger", "Anne", "4505244");    // nothing this period
    employee("0005", "Lavoie", "Guy", "4506555");       // not in this pay
    for (auto [epnum, name] : {std::pair{"0001", "Côté, Émile"}, {"0002", "Roy, Luc"},
                               {"0003", "Gagnon, Paul"}, {"0004", "Bélanger, Anne"}})
        paid(epnum, name);
    netPay("0001", 812.37);
    netPay("0001", 900.00, "2024/03/02");  // an earlier period
    netPay("0002", 640.10);
    netPay("0005", 100.00);
    bankRecord("003301", "2024/03/14", "3", "0000000001", "LOCATION MACH. EMPL.: 0001", 1150.25);
    bankRecord("003302", "2024/03/14", "3", "0000000003", "CONTRAT EMPL. :0003", 2000.10);
    bankRecord("003303", "2024/03/14", "3", "0000000001", "AUTRE DEPOT", 5.00);
    bankRecord("003304", "2024/03/14", "2", "0000000001", "LOCATION MACH. EMPL.: 0001", 7.00);
    bankRecord("003305", "2024/03/07", "3", "0000000001", "LOCATION MACH. EMPL.: 0001", 9.00);

    const std::vector<DepositPayee> list = salaryPayees(db_, folder_);
    // Côté gets 812.37 + 1150.25 = 1962.62 dollars, that is 196262 cents; Gagnon gets 200010. The
    // file total is 396272 cents.
    ASSERT_EQ(2u, list.size());  // by name: Côté, then Gagnon
    EXPECT_EQ(u("Côté, Émile"), list[0].name);
    EXPECT_EQ(196262, list[0].cents);  // 812.37 + 1150.25 in one segment
    EXPECT_EQ(u("4501311"), list[0].account);
    EXPECT_EQ(u("123 456 789"), list[0].crossReference);
    EXPECT_EQ(u("Gagnon, Paul"), list[1].name);
    EXPECT_EQ(200010, list[1].cents);

    // An older file of the same name is replaced whole.
    const QString file = dir_.filePath(u("Depot_sal.txt"));
    {
        // 5000 bytes is more than three records, so any leftover bytes of the old file would show
        // up as an extra or longer record.
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(5000, 'x'));
    }
    const DepositFileResult r =
        createSalaryDepositFile(db_, folder_, file, QDate(2024, 3, 14), QDate(2024, 3, 15));
    EXPECT_EQ(2, r.payees);
    EXPECT_EQ(396272, r.totalCents);
    EXPECT_EQ(QDir::toNativeSeparators(file), r.file);

    const QList<QByteArray> records = fileRecords(file);
    ASSERT_EQ(3, records.size());
    for (const QByteArray &rec : records)
        EXPECT_EQ(kDepositRecordLength, rec.size());  // one byte per character
    // Windows-1252: "Côté, Émile" is written with the bytes 0xF4, 0xE9, 0xC9.
    EXPECT_EQ(QByteArray("C\xF4t\xE9, \xC9mile"), records[1].mid(24 + 80, 11));
    // The trailer total, 00000000396272, is the sum of the two payees.
    EXPECT_EQ(QByteArray("00000000396272"), records[2].mid(46, 14));
    // No temporary file is left beside it.
    EXPECT_EQ(QStringList{u("Depot_sal.txt")},
              QDir(dir_.path()).entryList({u("Depot*")}, QDir::Files));

    // The detail, read back from the file.
    QSqlQuery q = lumbra::data::BoundSql{
        u("SELECT ID, NOM_EMPL, TRANSIT, FOLIO, MONTANT, NAS FROM VkAccesD_liste ORDER BY ID"),
        {}}.run(db_);
    // The detail is rebuilt from the written file, one row per payee in ID order. TRANSIT joins
    // the padded institution "0815" and the transit "20217", and MONTANT comes back in dollars,
    // not cents.
    ASSERT_TRUE(q.next());
    EXPECT_EQ(1, q.value(0).toInt());
    EXPECT_EQ(u("Côté, Émile"), q.value(1).toString());
    EXPECT_EQ(u("081520217"), q.value(2).toString());
    EXPECT_EQ(u("4501311"), q.value(3).toString());
    EXPECT_DOUBLE_EQ(1962.62, q.value(4).toDouble());
    EXPECT_EQ(u("123 456 789"), q.value(5).toString());
    ASSERT_TRUE(q.next());
    EXPECT_DOUBLE_EQ(2000.10, q.value(4).toDouble());
    EXPECT_FALSE(q.next());
}

// A locale with a decimal comma must not change the cents nor the dates. The funds date 2024-03-01
// is day 31 + 29 + 1 = 61, so the segment reads "200", then "0000123450", then "024061".
TEST_F(DepositDb, SalaryFileInTheFrenchLocale)
{
    LUMBRA_IN_FRENCH_LOCALE();
    employee("0001", "Côté", "Émile", "4501311");
    paid("0001", "Côté, Émile");
    netPay("0001", 1234.50);
    const QString file = dir_.filePath(u("Depot_sal.txt"));
    createSalaryDepositFile(db_, folder_, file, QDate(2024, 2, 29), QDate(2024, 3, 1));
    const QList<QByteArray> records = fileRecords(file);
    ASSERT_EQ(3, records.size());
    EXPECT_EQ(QByteArray("2000000123450024061"), records[1].mid(24, 19));
    EXPECT_EQ(QByteArray("024060"), records[0].mid(24, 6));
    EXPECT_DOUBLE_EQ(1234.5, single(u("SELECT MONTANT FROM VkAccesD_liste")).toDouble());
}

// Only records of the asked date and type whose description names employee 0001 as machine rental
// or contract are returned, in bank-number order. "AVANCE", employee 0012, type 2 and 2024/03/15
// are excluded; asking for type "2" finds 003305 alone.
TEST_F(DepositDb, PayTransferPaymentsOfAnEmployee)
{
    bankRecord("003301", "2024/03/14", "3", "0000000001", "LOCATION MACH. EMPL.: 0001", 11.0);
    bankRecord("003302", "2024/03/14", "3", "0000000001", "CONTRAT EMPL. :0001", 22.0);
    bankRecord("003303", "2024/03/14", "3", "0000000001", "AVANCE", 33.0);
    bankRecord("003304", "2024/03/14", "3", "0000000012", "CONTRAT EMPL. :0012", 44.0);
    bankRecord("003305", "2024/03/14", "2", "0000000001", "CONTRAT EMPL. :0001", 55.0);
    bankRecord("003306", "2024/03/15", "3", "0000000001", "CONTRAT EMPL. :0001", 66.0);
    auto banque = lumbra::avantage::AvaTable::open(folder_, u("BANQUE"), true);
    const auto found = payTransferPayments(*banque, u("2024/03/14"), u("3"), u("0001"));
    ASSERT_EQ(2u, found.size());
    EXPECT_EQ(u("003301"), found[0].bnum);
    EXPECT_EQ(11.0, found[0].amount);
    EXPECT_EQ(u("003302"), found[1].bnum);
    EXPECT_EQ(u("0000000001"), found[1].supplier);
    EXPECT_TRUE(payTransferPayments(*banque, u("2024/03/13"), u("3"), u("0001")).empty());
    EXPECT_EQ(1u, payTransferPayments(*banque, u("2024/03/14"), u("2"), u("0001")).size());
}

// Waiting payments are the type-4 records with no Bfact: 003403 already carries "0006" and 003404
// is type 2. Each is joined with its supplier's name, account and cross-reference.
TEST_F(DepositDb, SupplierFileInSelectionOrderThenValidation)
{
    supplier("000401", "Transport Paquet et fils", "7700123", "NE 1144");
    supplier("000402", "Camionnage Genest", "7700456", "NE 2255");
    bankRecord("003401", "2024/03/10", "4", "000401", "Transport mars", 1500.00);
    bankRecord("003402", "2024/03/11", "4", "000402", "Transport mars", 725.40);
    bankRecord("003403", "2024/03/11", "4", "000402", "Déjà déposé", 99.00, "0006");
    bankRecord("003404", "2024/03/11", "2", "000402", "Chèque", 88.00);

    const std::vector<WaitingPayment> waiting = waitingSupplierPayments(folder_);
    ASSERT_EQ(2u, waiting.size());
    EXPECT_EQ(u("003401"), waiting[0].bnum);
    EXPECT_EQ(u("Transport Paquet et fils"), waiting[0].supplierName);
    EXPECT_EQ(u("7700123"), waiting[0].account);
    EXPECT_EQ(u("NE 1144"), waiting[0].crossReference);
    EXPECT_DOUBLE_EQ(725.40, waiting[1].amount);

    // A payment that is not waiting is refused before any file is written.
    EXPECT_THROW(supplierPayees(waiting, {u("003403")}), lumbra::UserError);
    // Regression: a payment chosen twice was paid twice.
    EXPECT_THROW(supplierPayees(waiting, {u("003401"), u("003402"), u("003401")}),
                 lumbra::UserError);

    const QString file = dir_.filePath(u("Depot_four.txt"));
    // Segments follow the order of the selection, not the bank numbers: 003402 comes first. The
    // total is 725.40 + 1500.00 = 2225.40 dollars, that is 222540 cents.
    const DepositFileResult r = createSupplierDepositFile(
        db_, folder_, file, QDate(2024, 3, 14), QDate(2024, 3, 15), {u("003402"), u("003401")});
    EXPECT_EQ(2, r.payees);
    EXPECT_EQ(222540, r.totalCents);
    const QList<QByteArray> records = fileRecords(file);
    ASSERT_EQ(3, records.size());
    EXPECT_EQ(QByteArray("Camionnage Genest"), records[1].mid(24 + 80, 17));
    EXPECT_EQ(QByteArray("Transport Paquet"), records[1].mid(24 + 240 + 80, 16));
    // The supplier's cross-reference fills the 19-character field at segment offset 151.
    EXPECT_EQ(QByteArray("NE 2255            "), records[1].mid(24 + 150, 19));

    // A reference longer than BCHQ is refused before anything is marked.
    EXPECT_THROW(validateDeposit(db_, folder_, {u("003401")}, u("REFERENCE-TROP-LONGUE")),
                 lumbra::UserError);
    EXPECT_EQ(2u, waitingSupplierPayments(folder_).size());

    // Regression: a cheque (003404) got the reference in place of its number, and a
    // payment validated already (003403) had its first reference overwritten. Any
    // number that is not a payment waiting for deposit refuses the whole validation.
    for (const QStringList &bnums :
         {QStringList{u("003402"), u("009999")}, QStringList{u("003402"), u("003403")},
          QStringList{u("003404")}, QStringList{u("003401"), u("003401")}}) {
        SCOPED_TRACE(bnums.join(u(",")).toStdString());
        EXPECT_THROW(validateDeposit(db_, folder_, bnums, u("DEP-0007")), lumbra::UserError);
        EXPECT_EQ(2u, waitingSupplierPayments(folder_).size());
    }

    // Validation writes "0007" into Bfact and the reference into BCHQ of every chosen payment,
    // which takes both of them off the waiting list.
    const DepositValidation v =
        validateDeposit(db_, folder_, {u("003402"), u("003401")}, u("DEP-0007"));
    EXPECT_EQ(2, v.marked);
    EXPECT_TRUE(waitingSupplierPayments(folder_).empty());
    // Once validated, a payment is no longer waiting, so a second validation with another
    // reference is refused.
    EXPECT_THROW(validateDeposit(db_, folder_, {u("003401")}, u("DEP-0008")), lumbra::UserError);
    auto banque = lumbra::avantage::AvaTable::open(folder_, u("BANQUE"), true);
    banque->setOrder(u("BNUM"));
    ASSERT_TRUE(banque->findKey({u("003402")}));
    EXPECT_EQ(u("0007"), banque->text(u("Bfact")));
    EXPECT_EQ(u("DEP-0007"), banque->text(u("BCHQ")));
    ASSERT_TRUE(banque->findKey({u("003401")}));
    EXPECT_EQ(u("DEP-0007"), banque->text(u("BCHQ")));
    ASSERT_TRUE(banque->findKey({u("003403")}));
    EXPECT_EQ(u("0006"), banque->text(u("Bfact")));
    ASSERT_TRUE(banque->findKey({u("003404")}));
    // The cheque's BCHQ stays blank after all the refused attempts.
    EXPECT_EQ(QString(), banque->text(u("BCHQ")).trimmed());
    // The table is closed before tableProblems checks the BANQUE file.
    banque.reset();
    EXPECT_EQ("", tableProblems("BANQUE"));
}

}  // namespace
