// The AVANTAGE document writer on its own, as a new kind of document would use it:
// numbers taken before the document, a re-run completing a distribution, and the
// checks that refuse before anything is written.

#include "accounting/avantage_documents.h"
#include "app/errors.h"

#include "stand_in_company.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace lumbra::testing;
using lumbra::accounting::AccountDocument;
using lumbra::accounting::AvantageDocuments;
using lumbra::accounting::DistributionLine;

namespace {

class Documents : public StandInCompany {
protected:
    AccountDocument receivable(double amount) const
    {
        AccountDocument doc;
        doc.kind = AccountDocument::Kind::Receivable;
        doc.party = u("000301");
        doc.partyName = u("Scierie Saint-Michel");
        doc.date = u("2026/03/10");
        doc.account = u("11000");
        doc.description = u("Bois livré");
        doc.lines = {{u("41000"), amount}};
        return doc;
    }
};

// A stop between the number and the document wastes the number: the next document
// takes the one after, never the same.
TEST_F(Documents, AStopAfterTheReservationWastesTheNumber)
{
    std::vector<std::string> stages;
    {
        AvantageDocuments docs(folder_, [&](std::string_view s) { stages.emplace_back(s); });
        EXPECT_EQ(docs.reserve({.receivable = true, .bank = true}).receivable, u("000045"));
    }
    EXPECT_EQ(stages, std::vector<std::string>{"reserved"});
    EXPECT_EQ(counter("SNEXTR"), 46);
    EXPECT_EQ(counter("SNEXTB"), 301);
    EXPECT_EQ(counter("SNEXTP"), 123);  // not asked for

    AvantageDocuments docs(folder_);
    const QString number = docs.reserve({.receivable = true}).receivable;
    EXPECT_EQ(number, u("000046"));
    // 10.125 is kept as 10.13 (half away from zero); the total is the lines as kept.
    AccountDocument doc = receivable(100);
    doc.lines.push_back({u("21500"), 10.125});
    EXPECT_DOUBLE_EQ(docs.write(doc, number), 110.13);
    docs.sync();
    auto r = find(u("RCVBIL"), u("RCOMPT"), {u("000046")});
    EXPECT_EQ(r->number(u("RSOLDE")), 110.13);
    EXPECT_EQ(rows(u("RCVBIL")), 1);
    EXPECT_EQ(problems(), "");
}

// A distribution stopped after some of its lines: writing it again adds only the
// missing ones, identical lines counted one by one.
TEST_F(Documents, ADistributionWrittenAgainAddsOnlyTheMissingLines)
{
    const std::vector<DistributionLine> lines = {{u("C-1"), u("41000"), 60},
                                                 {u("C-1"), u("41000"), 60},
                                                 {u("C-2"), u("41000"), 40.004}};
    {
        AvantageDocuments docs(folder_);
        EXPECT_EQ(docs.writeDistribution(u("R000045"), u("2026/03/10"), {lines[0]}), 1);
    }
    AvantageDocuments docs(folder_);
    EXPECT_EQ(docs.writeDistribution(u("R000045"), u("2026/03/10"), lines), 2);
    EXPECT_EQ(docs.writeDistribution(u("R000045"), u("2026/03/10"), lines), 0);
    // Another document's lines are its own.
    EXPECT_EQ(docs.writeDistribution(u("R000046"), u("2026/03/10"), {lines[0]}), 1);
    docs.sync();
    EXPECT_EQ(rows(u("TRANS")), 4);
    EXPECT_EQ(problems(), "");
}

// Names are cut to their field; keys, accounts and amounts that do not fit refuse,
// naming the field and whose record it is.
TEST_F(Documents, ChecksCutNamesAndRefuseWhatDoesNotFit)
{
    AvantageDocuments docs(folder_);
    AccountDocument named = receivable(100);
    named.partyName = QString(80, QLatin1Char('N'));
    named.description = QString(80, QLatin1Char('D'));
    EXPECT_NO_THROW(docs.check(named));

    struct Refusal {
        const char *name;
        void (*change)(AccountDocument &);
        const char *field;
    } refusals[] = {
        {"account", [](AccountDocument &d) { d.account = u("110000"); }, "RNOGL"},
        {"party", [](AccountDocument &d) { d.party = u("00000003011"); }, "RCLI"},
        {"amount", [](AccountDocument &d) { d.lines[0].amount = 1e15; }, "RMONT1"},
        {"eleven lines",
         [](AccountDocument &d) { d.lines.resize(11, {u("41000"), 1}); }, "11 lignes"},
    };
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.name);
        AccountDocument doc = receivable(100);
        r.change(doc);
        try {
            docs.check(doc, u("livraison 12"));
            ADD_FAILURE() << "not refused";
        } catch (const lumbra::UserError &e) {
            EXPECT_TRUE(e.message().contains(u(r.field))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(u("livraison 12"))) << e.message().toStdString();
        }
    }
    EXPECT_THROW(docs.check({{u("C-12345678901"), u("41000"), 1}}, u("2026/03/10")),
                 lumbra::UserError);
    EXPECT_EQ(rows(u("RCVBIL")), 0);
    EXPECT_EQ(counter("SNEXTR"), 45);
}

}  // namespace
