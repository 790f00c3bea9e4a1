// Posting through AvaTable, as the pay transfer does:
//  - 1,000 appends to BANQUE (six index files) inside one operation: the table is
//    opened, written and closed once; closing is the operation's sync point;
//  - N payables sharing their date, posted in the date order (should grow linearly).
// Run with and without LUMBRA_NO_SYNC=1 to see what the disk syncs cost.

#include "data/avantage/ava_table.h"
#include "data/avantage/stand_in.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace lumbra::avantage;

QString freshCompany(QTemporaryDir &dir)
{
    createStandInCompany(dir.path(), QStringLiteral("01"), QStringLiteral("Banc d'essai"));
    return QDir(dir.path()).filePath(QStringLiteral("AVA01"));
}

void BM_ThousandBankAppendsOneOperation(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const QString folder = freshCompany(dir);
        state.ResumeTiming();
        auto t = AvaTable::open(folder, QStringLiteral("BANQUE"));
        for (int i = 1; i <= 1000; ++i) {
            t->append();
            t->setValue(QStringLiteral("BNUM"), QString::number(i).rightJustified(6, QLatin1Char('0')));
            t->setValue(QStringLiteral("BGLB"), QStringLiteral("10100"));
            t->setValue(QStringLiteral("BDAT"), QStringLiteral("2026/05/01"));
            t->setValue(QStringLiteral("BTYP"), QStringLiteral("2"));
            t->setValue(QStringLiteral("BFRN"), QString::number(i % 97));
            t->setValue(QStringLiteral("BCHQ"), QString::number(5000 + i));
            t->setValue(QStringLiteral("BMNT"), 12.5 + i);
            t->post();
        }
        t.reset();
    }
}
BENCHMARK(BM_ThousandBankAppendsOneOperation)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PayablesSharingADate(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const QString folder = freshCompany(dir);
        state.ResumeTiming();
        auto t = AvaTable::open(folder, QStringLiteral("PYBBIL"));
        t->setOrder(QStringLiteral("PDATE"));
        for (int i = 1; i <= n; ++i) {
            t->append();
            t->setValue(QStringLiteral("PCOMPTE"), QString::number(i).rightJustified(6, QLatin1Char('0')));
            t->setValue(QStringLiteral("PDATE"), QStringLiteral("2026/05/01"));
            t->setValue(QStringLiteral("PFOUR"), QStringLiteral("0000000001"));
            t->setValue(QStringLiteral("PTOTAL"), 10.0 + i);
            t->post();
        }
        t.reset();
    }
    state.counters["per_record_us"] = benchmark::Counter(
        double(n) * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PayablesSharingADate)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
