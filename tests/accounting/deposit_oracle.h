#pragma once

// The independent CPA-005 writer, the npm package @cityssm/eft-generator (installed by
// scripts/setup-deps.sh in tests/oracles, run through tests/oracles/cpa005.mjs), and
// the comparison of our files with its output, line by line.
//
// Differences allowed, and only these:
// - Trailer positions 61–68: the generator counts the "C" records there; the bank's
//   AccèsD layout we follow counts the credits (payments). Checked on both sides.
// - Positions 11–20 of every record and offset 141–150 of every segment (originator's
//   identification): the generator pads it with spaces on the right, we zero-pad it on
//   the left; identical when the identification has its full 10 digits.
// - The generator's text has no line end after the trailer; our file ends every record,
//   the trailer included, with CR LF (checked where the file is read).
// Everything else (header, amounts, Julian dates, institution and transit, accounts,
// names cut to their widths, return account and transit, totals, record numbers, the
// record of one segment completed with spaces) must be equal, once our Windows-1252
// file is read as text.

#include "accounting/deposit_file.h"
#include "data/dbf/code_page.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace lumbra::testing {

class DepositOracleRunner {
public:
    /// Why the comparison cannot run here; empty when it can.
    QString unavailable() const
    {
        if (node_.isEmpty())
            return QStringLiteral("node absent: comparison with the CPA-005 oracle skipped");
        if (!QFileInfo::exists(dir_ + QStringLiteral("/node_modules/@cityssm/eft-generator")))
            return QStringLiteral("@cityssm/eft-generator absent (scripts/setup-deps.sh installs "
                                  "it in tests/oracles): comparison skipped");
        return {};
    }

    /// The generator's file for the same originator, dates and payees, split in lines.
    QStringList file(const accounting::DepositOriginator &o, const QDate &created,
                     const QDate &funds, const std::vector<accounting::DepositPayee> &payees) const
    {
        QJsonArray list;
        for (const accounting::DepositPayee &p : payees) {
            list.append(QJsonObject{{QStringLiteral("cents"), double(p.cents)},
                                    {QStringLiteral("institution"), p.institution},
                                    {QStringLiteral("transit"), p.transit},
                                    {QStringLiteral("account"), p.account},
                                    {QStringLiteral("name"), p.name},
                                    {QStringLiteral("crossReference"), p.crossReference}});
        }
        const QJsonObject input{
            {QStringLiteral("originatorId"), o.noCompte},
            {QStringLiteral("shortName"), o.nomAbreg},
            {QStringLiteral("longName"), o.nomOrgan},
            {QStringLiteral("fileCreationNumber"), o.noSequent},
            {QStringLiteral("created"), created.toString(Qt::ISODate)},
            {QStringLiteral("funds"), funds.toString(Qt::ISODate)},
            {QStringLiteral("dataCentre"), QStringLiteral("81510")},
            // NO_TRANSIT is the institution for returns ("0" + 3 digits) then the transit.
            {QStringLiteral("returnInstitution"), o.noTransit.mid(1, 3)},
            {QStringLiteral("returnTransit"), o.noTransit.mid(4, 5)},
            {QStringLiteral("returnAccount"), o.noFolio},
            {QStringLiteral("payees"), list}};
        QProcess p;
        p.setWorkingDirectory(dir_);
        p.start(node_, {QStringLiteral("cpa005.mjs")});
        p.write(QJsonDocument(input).toJson(QJsonDocument::Compact));
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(0, p.exitCode()) << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput()).split(QStringLiteral("\r\n"));
    }

    /// Our file read as text, one record a line; every line must end with CR LF.
    static QStringList ours(const QString &file)
    {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
        const QByteArray bytes = f.readAll();
        EXPECT_TRUE(bytes.endsWith("\r\n"));
        QStringList lines;
        for (const QByteArray &line : bytes.split('\n')) {
            if (line.isEmpty())
                continue;
            EXPECT_TRUE(line.endsWith('\r'));
            const QByteArray record = line.chopped(1);
            lines << QString::fromStdString(dbf::codePageToUtf8(
                std::string_view(record.constData(), record.size()), 0x03));
        }
        return lines;
    }

    /// Compares line by line, allowing the known differences only.
    static void compare(const QStringList &our, const QStringList &their, int payees,
                        const accounting::DepositOriginator &o)
    {
        ASSERT_EQ(their.size(), our.size());
        const QString ourId = o.noCompte.rightJustified(10, u'0');
        const QString theirId = o.noCompte.leftJustified(10, u' ');
        for (int i = 0; i < our.size(); ++i) {
            SCOPED_TRACE(i + 1);
            QString a = our[i];
            QString b = their[i];
            ASSERT_EQ(accounting::kDepositRecordLength, a.size());
            ASSERT_EQ(accounting::kDepositRecordLength, b.size());
            // The originator's identification: zero-padded here, space-padded there.
            QList<int> idAt{10};
            if (a.startsWith(u'C')) {
                for (int s = 0; s < accounting::kSegmentsPerRecord; ++s) {
                    const int segment = 24 + s * accounting::kDepositSegmentLength;
                    if (a.mid(segment, 3) == QStringLiteral("200"))
                        idAt << segment + 140;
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

private:
    QString node_ = QStandardPaths::findExecutable(QStringLiteral("node"));
    QString dir_ = QString::fromUtf8(LUMBRA_SOURCE_DIR) + QStringLiteral("/tests/oracles");
};

}  // namespace lumbra::testing
