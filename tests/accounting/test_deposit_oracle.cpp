// Our deposit files compared line by line with an independent CPA-005 writer (see
// deposit_oracle.h for the writer and the only differences allowed). Skipped with a
// message when node or the package is absent.

#include "deposit_fixture.h"
#include "deposit_oracle.h"

#include <gtest/gtest.h>

namespace {

using namespace lumbra::accounting;
using lumbra::testing::DepositOracleRunner;
using lumbra::testing::u;

class DepositOracle : public lumbra::testing::DepositDb {
protected:
    void SetUp() override
    {
        DepositDb::SetUp();
        if (const QString why = oracle_.unavailable(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
    }

    /// Our file, written through the operation, then the generator's, compared.
    void compare(const std::vector<DepositPayee> &payees, const QDate &created,
                 const QDate &funds)
    {
        const QString file = dir_.filePath(u("Depot_four.txt"));
        writeDepositFile(db_, file, created, funds, payees);
        const DepositOriginator o = readOriginator(db_);
        DepositOracleRunner::compare(DepositOracleRunner::ours(file),
                                     oracle_.file(o, created, funds, payees),
                                     int(payees.size()), o);
    }

    lumbra::testing::DepositOracleRunner oracle_;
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
    for (int count : {1, 6, 7, 13}) {
        SCOPED_TRACE(count);
        compare(sample(count), QDate(2024, 12, 31), QDate(2025, 1, 2));
    }
}

TEST_F(DepositOracle, ShortOriginatorIdentificationIsTheOnlyOtherDifference)
{
    single(u("UPDATE VkAccesD SET NO_COMPTE = ?"), {u("123456")});
    ASSERT_EQ(u("123456"), readOriginator(db_).noCompte);
    compare(sample(7), QDate(2024, 2, 29), QDate(2026, 1, 1));
}

}  // namespace
