// FolderSql's first query on a 100,000-record payables table against the engine's own
// DbfScan of the same filter (target: a small factor), and a repeated query on the
// unchanged file (the copy serves again after the content check).
//
//   bench_folder_sql [--folder=/path] [benchmark options]
// The folder and its PYBBIL.DBF are made once by the engine and kept for later runs.

#include "best_times.h"
#include "data/avantage/folder_sql.h"
#include "data/dbf/dbf_scan.h"
#include "data/dbf/dbf_table.h"

#include <QCoreApplication>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

using lumbra::dbf::DbfScan;
using lumbra::dbf::DbfTable;

// makeTable reuses the file only when it holds exactly this many records, and timed passes the
// same count as the records each pass reads.
constexpr std::uint32_t kRecords = 100000;
std::string g_folder = (std::filesystem::temp_directory_path() / "lumbra_bench_folder_sql").string();
lumbra::bench::BestTimes g_best;
// Matches PFOUR for records with i % 7 == 1, which is 14,286 of the 100,000. Both the scan and the
// SQL query filter on it.
const char *kSupplier = "000000401";

std::string tablePath()
{
    return (std::filesystem::path(g_folder) / "PYBBIL.DBF").string();
}

template <typename Body>
void timed(benchmark::State &state, const std::string &name, Body body)
{
    lumbra::bench::timeBest(state, g_best, name, kRecords, body);
}

// A payables table as the transfers fill it: twenty-odd fields, one supplier in seven.
void makeTable()
{
    // Creating the directory does nothing if it already exists, so a reused folder keeps its
    // table.
    std::filesystem::create_directories(g_folder);
    if (std::filesystem::exists(tablePath())) {
        auto t = DbfTable::open(tablePath(), lumbra::dbf::OpenMode::ReadOnly);
        if (t->recordCount() == kRecords)
            return;
        t.reset();
        std::filesystem::remove(tablePath());
    }
    std::printf("Making %u records in %s…\n", kRecords, tablePath().c_str());
    lumbra::dbf::CreateOptions options;
    options.format = lumbra::dbf::TableFormat::FoxPro2;
    std::vector<lumbra::dbf::FieldSpec> fields = {
        {"PCOMPTE", 'C', 6},  {"PDATE", 'C', 10},  {"PFOUR", 'C', 10},  {"PFNOM", 'C', 40},
        {"PNOGL", 'C', 5},    {"PCALCF", 'L', 1},  {"PCALCP", 'L', 1},  {"PFCTFOUR", 'C', 15},
        {"PDESC", 'C', 40},   {"PTOTAL", 'N', 12, 2}, {"PSOLDE", 'N', 12, 2}};
    // Ten account and amount pairs follow the eleven fixed fields, giving 31 fields in all.
    for (int i = 1; i <= 10; ++i) {
        fields.push_back({"PGL" + std::to_string(i), 'C', 5});
        fields.push_back({"PMONT" + std::to_string(i), 'N', 12, 2});
    }
    auto t = DbfTable::create(tablePath(), fields, options);
    char buf[32];
    for (std::uint32_t i = 1; i <= kRecords; ++i) {
        t->beginAppend();
        std::snprintf(buf, sizeof buf, "%06u", i);
        t->setString("PCOMPTE", buf);
        std::snprintf(buf, sizeof buf, "2024/%02u/%02u", i % 12 + 1, i % 28 + 1);
        t->setString("PDATE", buf);
        std::snprintf(buf, sizeof buf, "000000%03u", 400 + i % 7);
        t->setString("PFOUR", buf);
        t->setString("PFNOM", i % 7 == 1 ? "Transport Bédard" : "Scierie Saint-Éloi");
        t->setString("PDESC", "Paie de la période");
        t->setString("PNOGL", "21100");
        t->setString("PGL1", "51000");
        t->setDouble("PMONT1", (i % 10000) / 4.0);
        t->setDouble("PTOTAL", (i % 10000) / 4.0);
        // Every third record has a zero balance, so the sum differs from the sum of PTOTAL.
        t->setDouble("PSOLDE", i % 3 == 0 ? 0.0 : (i % 10000) / 4.0);
        t->post();
    }
}

// The engine's own pass: what a report would do without SQL.
double scanTotal()
{
    auto t = DbfTable::open(tablePath(), lumbra::dbf::OpenMode::ReadOnly);
    const int four = t->fieldIndex("PFOUR"), solde = t->fieldIndex("PSOLDE");
    const std::string wanted = t->codec().fromUtf8(kSupplier);
    double sum = 0;
    DbfScan scan(*t);
    while (scan.next())
        if (scan.rawText(four) == wanted)
            sum += scan.getDouble(solde);
    return sum;
}

double sqlTotal(lumbra::avantage::FolderSql &sql)
{
    // The supplier is bound as a parameter. If the query returns no row, the result is -1, which
    // can never equal the scan's total.
    QSqlQuery q = sql.select(QStringLiteral("SELECT SUM(PSOLDE) FROM PYBBIL WHERE PFOUR = ?"),
                             {QString::fromLatin1(kSupplier)});
    return q.next() ? q.value(0).toDouble() : -1;
}

double g_expected = 0;

void BM_DbfScanFilter(benchmark::State &state)
{
    timed(state, "DbfScan", [] {
        g_expected = scanTotal();
        benchmark::DoNotOptimize(g_expected);
    });
}
BENCHMARK(BM_DbfScanFilter)->Unit(benchmark::kMillisecond);

void BM_FolderSqlFirstQuery(benchmark::State &state)
{
    timed(state, "FolderSql first query", [] {
        lumbra::avantage::FolderSql sql(QString::fromStdString(g_folder));
        // Requires exact equality with the scan's sum. Any difference aborts the run instead of
        // reporting a time.
        if (sqlTotal(sql) != g_expected)
            std::abort();
    });
}
BENCHMARK(BM_FolderSqlFirstQuery)->Unit(benchmark::kMillisecond);

void BM_FolderSqlQueryAgain(benchmark::State &state)
{
    // The first query runs outside the timing, so each timed pass measures only a repeat on the
    // unchanged file.
    lumbra::avantage::FolderSql sql(QString::fromStdString(g_folder));
    sqlTotal(sql);
    timed(state, "FolderSql again, file unchanged", [&] {
        if (sqlTotal(sql) != g_expected)
            std::abort();
    });
}
BENCHMARK(BM_FolderSqlQueryAgain)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    // The application object is created before FolderSql is used, since Qt's SQL classes are used
    // through it.
    QCoreApplication app(argc, argv);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--folder=", 9) == 0)
            g_folder = argv[i] + 9;
    benchmark::Initialize(&argc, argv);
    makeTable();
    // Set before the benchmarks run, so the FolderSql checks have a total to compare with even if
    // BM_DbfScanFilter is filtered out.
    g_expected = scanTotal();
    benchmark::RunSpecifiedBenchmarks();
    // Covers wall clock first, then processor time. Each FolderSql time is divided by the DbfScan
    // time of the same clock, so 30 ms against 10 ms prints 3.0x.
    for (const auto *times : {&g_best.wall, &g_best.cpu}) {
        const char *clock = times == &g_best.wall ? "wall clock" : "processor time";
        const auto scan = times->find("DbfScan");
        if (scan == times->end())
            continue;
        for (const auto &[name, seconds] : *times)
            if (name != "DbfScan")
                std::printf("%s, %s: %.1f ms, %.1fx the DbfScan of the same filter (%.1f ms)\n",
                            name.c_str(), clock, seconds * 1000, seconds / scan->second,
                            scan->second * 1000);
    }
    benchmark::Shutdown();
    return 0;
}
