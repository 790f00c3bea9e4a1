// Our deposit files compared line by line with an independent CPA-005 writer, the npm
// package @cityssm/eft-generator (installed by scripts/setup-deps.sh in tests/oracles,
// run through tests/oracles/cpa005.mjs). Skipped with a message when node or the
// package is absent.
//
// Differences allowed, and only these:
// - Trailer positions 61–68: the generator counts the "C" records there; the bank's
//   AccèsD layout we follow counts the credits (payments). Checked on both sides.
// - Positions 11–20 of every record and offset 141–150 of every segment (originator's
//   identification): the generator pads it with spaces on the right, we zero-pad it on
//   the left; identical when the identification has its full 10 digits.
// - The generator's text has no line end after the trailer; our file ends every record,
//   the trailer included, with CR LF.
// Everything else (header, amounts, Julian dates, institution and transit, accounts,
// names cut to their widths, return account and transit, totals, record numbers, the
// record of one segment completed with spaces) must be equal, byte for byte once our
// Windows-1252 file is read as text.

#include "deposit_fixture.h"

#include "data/dbf/code_page.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

using namespace lumbra::accounting;
using lumbra::testing::u;

class DepositOracle : public lumbra::testing::DepositDb {
protected:
    void SetUp() override
    {
        DepositDb::SetUp();
        node_ = QStandardPaths::findExecutable(u("node"));
        oracleDir_ = QString::fromUtf8(LUMBRA_SOURCE_DIR) + u("/tests/oracles");
        if (node_.isEmpty())
            GTEST_SKIP() << "node absent: comparison with the CPA-005 oracle skipped";
        if (!QFileInfo::exists(oracleDir_ + u("/node_modules/@cityssm/eft-generator")))
            GTEST_SKIP() << "@cityssm/eft-generator absent (scripts/setup-deps.sh installs "
                            "it in tests/oracles): comparison skipped";
    }

    /// The generator's file for the same originator, dates and payees, split in lines.
    QStringList oracle(const DepositOriginator &o, const QDate &created, const QDate &funds,
                       const std::vector<DepositPayee> &payees)
    {
        QJsonArray list;
        for (const DepositPayee &p : payees) {
            list.append(QJsonObject{{u("cents"), double(p.cents)},
                                    {u("institution"), p.institution},
                                    {u("transit"), p.transit},
                                    {u("account"), p.account},
                                    {u("name"), p.name},
                                    {u("crossReference"), p.crossReference}});
        }
        const QJsonObject input{
            {u("originatorId"), o.noCompte},
            {u("shortName"), o.nomAbreg},
            {u("longName"), o.nomOrgan},
            {u("fileCreationNumber"), o.noSequent},
            {u("created"), created.toString(Qt::ISODate)},
            {u("funds"), funds.toString(Qt::ISODate)},
            {u("dataCentre"), u("81510")},
            // NO_TRANSIT is the institution for returns ("0" + 3 digits) then the transit.
            {u("returnInstitution"), o.noTransit.mid(1, 3)},
            {u("returnTransit"), o.noTransit.mid(4, 5)},
            {u("returnAccount"), o.noFolio},
            {u("payees"), list}};
        QProcess p;
        p.setWorkingDirectory(oracleDir_);
        p.start(node_, {u("cpa005.mjs")});
        p.write(QJsonDocument(input).toJson(QJsonDocument::Compact));
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(0, p.exitCode()) << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput()).split(u("\r\n"));
    }

    /// Our file, written through the operation, read back as text.
    QStringList ours(const std::vector<DepositPayee> &payees, const QDate &created,
                     const QDate &funds)
    {
        const QString file = dir_.filePath(u("Depot_four.txt"));
        writeDepositFile(db_, file, created, funds, payees);
        QStringList lines;
        for (const QByteArray &r : fileRecords(file)) {
            lines << QString::fromStdString(
                lumbra::dbf::codePageToUtf8(std::string_view(r.constData(), r.size()), 0x03));
        }
        return lines;
    }

    /// Compares line by line, allowing the known differences only.
    void compare(const QStringList &our, const QStringList &their, int payees,
                 const DepositOriginator &o)
    {
        ASSERT_EQ(their.size(), our.size());
        const QString ourId = o.noCompte.rightJustified(10, u'0');
        const QString theirId = o.noCompte.leftJustified(10, u' ');
        for (int i = 0; i < our.size(); ++i) {
            SCOPED_TRACE(i + 1);
            QString a = our[i];
            QString b = their[i];
            ASSERT_EQ(kDepositRecordLength, a.size());
            ASSERT_EQ(kDepositRecordLength, b.size());
            // The originator's identification: zero-padded here, space-padded there.
            QList<int> idAt{10};
            if (a.startsWith(u'C')) {
                for (int s = 0; s < kSegmentsPerRecord; ++s) {
                    if (a.mid(24 + s * kDepositSegmentLength, 3) == u("200"))
                        idAt << 24 + s * kDepositSegmentLength + 140;
                }
            }
            for (int at : idAt) {
                EXPECT_EQ(ourId, a.mid(at, 10));
                EXPECT_EQ(theirId, b.mid(at, 10));
                a.replace(at, 10, QString(10, u'#'));
                b.replace(at, 10, QString(10, u'#'));
            }
            if (i == our.size() - 1) {
                // The trailer: credits counted here, "C" records there.
                EXPECT_EQ(QString::number(payees).rightJustified(8, u'0'), a.mid(60, 8));
                EXPECT_EQ(QString::number(our.size() - 2).rightJustified(8, u'0'), b.mid(60, 8));
                a.replace(60, 8, QString(8, u'#'));
                b.replace(60, 8, QString(8, u'#'));
            }
            EXPECT_EQ(b, a);
        }
    }

    QString node_;
    QString oracleDir_;
};

std::vector<DepositPayee> sample(int count)
{
    const char *const names[] = {"Côté, Émile", "Bélanger, Anne-Frédérique de la Montagne",
                                 "Gagnon, Paul", "O'Neil, Seán", "Lévesque, Chloé",
                                 "Tremblay, Œdipe", "Roy, Luc"};
    std::vector<DepositPayee> out;
    for (int n = 0; n < count; ++n) {
        // Amounts of every size, cents that a double times 100 does not hold exactly.
        const double amount = (n + 1) * 1111.11 + 0.29 * n;
        out.push_back({QString::number(n), u(names[n % 7]), u("815"),
                       QString::number(20217 + n), QString::number(4500000 + n * 1311),
                       u("123 456 %1").arg(700 + n), amountCents(amount)});
    }
    out.front().account = u("123456789012");  // an account of the full 12 digits
    out.front().institution = u("6");         // zero-padded on both sides
    return out;
}

TEST_F(DepositOracle, SameFileAsTheIndependentWriter)
{
    const DepositOriginator o = readOriginator(db_);
    for (int count : {1, 6, 7, 13}) {
        SCOPED_TRACE(count);
        const std::vector<DepositPayee> payees = sample(count);
        const QDate created(2024, 12, 31);
        const QDate funds(2025, 1, 2);
        compare(ours(payees, created, funds), oracle(o, created, funds, payees), count, o);
    }
}

TEST_F(DepositOracle, ShortOriginatorIdentificationIsTheOnlyOtherDifference)
{
    single(u("UPDATE VkAccesD SET NO_COMPTE = ?"), {u("123456")});
    const DepositOriginator o = readOriginator(db_);
    ASSERT_EQ(u("123456"), o.noCompte);
    const std::vector<DepositPayee> payees = sample(7);
    const QDate created(2024, 2, 29);
    const QDate funds(2026, 1, 1);
    compare(ours(payees, created, funds), oracle(o, created, funds, payees), 7, o);
}

}  // namespace
