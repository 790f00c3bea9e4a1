#include "data/avantage/ava_table.h"
#include "data/avantage/stand_in.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/qt_printers.h"

#include <sstream>

using namespace lumbra;
using namespace lumbra::avantage;

namespace {

class AvaPostingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        createStandInCompany(dir_.path(), QStringLiteral("01"), QStringLiteral("Essai"));
        folder_ = QDir(dir_.path()).filePath(QStringLiteral("AVA01"));
    }

    void expectConsistent(const std::string &tableName)
    {
        std::ostringstream report;
        EXPECT_EQ(verifyTable(folder_, *table(tableName), report), 0) << report.str();
    }

    QTemporaryDir dir_;
    QString folder_;
};

void addPayable(AvaTable &t, int n, const QString &date)
{
    t.append();
    t.setValue(QStringLiteral("PCOMPTE"), QString::number(n).rightJustified(6, QLatin1Char('0')));
    t.setValue(QStringLiteral("PDATE"), date);
    t.setValue(QStringLiteral("PFOUR"), QStringLiteral("0000000001"));
    t.setValue(QStringLiteral("PTOTAL"), 10.0 + n);
    t.post();
}

}  // namespace

// Regression: after each post the order was found again by walking every record of
// the key, so records sharing a key (a transfer's payables share their date) cost
// quadratic reads.
TEST_F(AvaPostingTest, PostingRecordsThatShareAKeyReadsLinearly)
{
    constexpr int kRecords = 2000;
    auto t = AvaTable::open(folder_, QStringLiteral("PYBBIL"));
    t->setOrder(QStringLiteral("PDATE"));
    const quint64 before = t->recordsReadThroughOrders();
    for (int i = 1; i <= kRecords; ++i) {
        addPayable(*t, i, QStringLiteral("2026/05/01"));
        ASSERT_EQ(t->recno(), static_cast<quint32>(i));
    }
    EXPECT_LE(t->recordsReadThroughOrders() - before, quint64(4 * kRecords));
    // The table stands on the last record in the order, and the order runs on.
    EXPECT_EQ(t->text(QStringLiteral("PCOMPTE")), QStringLiteral("002000"));
    EXPECT_FALSE(t->next());
    t.reset();
    expectConsistent("PYBBIL");
}

TEST_F(AvaPostingTest, PostedRecordOutsideTheRangeStaysCurrent)
{
    auto t = AvaTable::open(folder_, QStringLiteral("PYBBIL"));
    t->setOrder(QStringLiteral("PDATE"));
    addPayable(*t, 1, QStringLiteral("2026/05/01"));
    t->setRange({QStringLiteral("2026/01/01")}, {QStringLiteral("2026/01/31")});
    addPayable(*t, 2, QStringLiteral("2026/05/02"));
    EXPECT_FALSE(t->eof());
    EXPECT_EQ(t->recno(), 2u);
    EXPECT_EQ(t->text(QStringLiteral("PCOMPTE")), QStringLiteral("000002"));
}
