// Full scan of a 1,000,000-record table against reading the same file with no parsing
// (target: at least half its speed) and against Python's dbf module (python3-dbf;
// target: 20 times faster). Scans measured:
//  - a report's total: the sum of an amount over the records of one supplier (DbfScan,
//    the filter comparing the name's bytes, the amount parsed only when it matches);
//  - every field converted (text in UTF-8, numbers, dates, logical), with DbfScan and
//    with the table's navigation (first/next and getters);
//  - one numeric field per record (as a filter "RSOLDE <> 0" reads it), both ways.
//
//   bench_dbf_scan [--table=/path/scan.dbf] [benchmark options]
// The table is made once by the engine (a minute at most) and kept for later runs.

#include "best_times.h"
#include "data/dbf/dbf_scan.h"
#include "data/dbf/dbf_table.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>
#include <vector>

namespace {

using lumbra::dbf::DbfScan;
using lumbra::dbf::DbfTable;

constexpr std::uint32_t kRecords = 1000000;
// Kept under the temporary directory unless main replaces it from --table= before makeTable runs,
// so the table survives between runs and is made only once.
std::string g_table = (std::filesystem::temp_directory_path() / "lumbra_bench_scan.dbf").string();
// Zero means no run yet. Each pass keeps the smaller time, and main prints a ratio only when both
// of its times are above zero.
double g_rawSeconds = 0;   // best time of one raw read
double g_scanSeconds = 0;  // best time of one full scan, every field, navigation API
lumbra::bench::BestTimes g_best;  // best times of each DbfScan variant
// The same for the two above in processor time (the raw read's is mostly the kernel's copying).
double g_rawCpu = 0, g_scanCpu = 0;
using lumbra::bench::cpuSeconds;
using lumbra::bench::keepBest;

// Each DbfScan variant is timed under its own name. main later finds its best wall and processor
// times in g_best.wall and g_best.cpu by that name, and kRecords is the count of records each body
// reads.
template <typename Body>
void timed(benchmark::State &state, const std::string &name, Body body)
{
    lumbra::bench::timeBest(state, g_best, name, kRecords, body);
}

// An existing file is reused only if it holds exactly kRecords records. Any other count deletes
// the file and builds it again through the engine's own append path.
void makeTable()
{
    if (std::filesystem::exists(g_table)) {
        auto t = DbfTable::open(g_table, lumbra::dbf::OpenMode::ReadOnly);
        if (t->recordCount() == kRecords)
            return;
        // The open table is released before the file is removed, so the deletion does not act on a
        // file the engine still holds.
        t.reset();
        std::filesystem::remove(g_table);
    }
    std::printf("Making %u records in %s…\n", kRecords, g_table.c_str());
    const auto start = std::chrono::steady_clock::now();
    lumbra::dbf::CreateOptions options;
    options.format = lumbra::dbf::TableFormat::FoxPro2;
    auto t = DbfTable::create(g_table,
                              {{"PCOMPTE", 'C', 6}, {"PFNOM", 'C', 30}, {"PDATE", 'C', 10},
                               {"PMONT1", 'N', 12, 2}, {"PTOTAL", 'N', 12, 2},
                               {"PPAYE", 'D', 8}, {"PCALCF", 'L', 1}},
                              options);
    // Field indexes are resolved once, so the million appends don't look up names per record.
    const int compte = t->fieldIndex("PCOMPTE"), nom = t->fieldIndex("PFNOM"),
              date = t->fieldIndex("PDATE"), mont = t->fieldIndex("PMONT1"),
              total = t->fieldIndex("PTOTAL"), paye = t->fieldIndex("PPAYE"),
              calc = t->fieldIndex("PCALCF");
    char buf[32];
    for (std::uint32_t i = 1; i <= kRecords; ++i) {
        t->beginAppend();
        // The modulo keeps the account within six digits: record 1,000,000 gets "000000".
        std::snprintf(buf, sizeof buf, "%06u", i % 1000000);
        t->setString(compte, buf);
        // Every third record carries the name that BM_ScanSumWhereName looks for, giving 333,333
        // matches among 1,000,000 records, which that benchmark checks.
        t->setString(nom, i % 3 == 0 ? "Scierie Saint-Éloi" : "Transport Bédard");
        // Month runs from 1 to 12 and day from 1 to 28, so every date is valid. For example, i =
        // 13 gives 2024/02/14.
        std::snprintf(buf, sizeof buf, "2024/%02u/%02u", i % 12 + 1, i % 28 + 1);
        t->setString(date, buf);
        t->setDouble(mont, (i % 100000) / 100.0);
        t->setDouble(total, (i % 7777) * 1.25);
        // PPAYE is a 'D' field, stored as YYYYMMDD with no separators, unlike the text date in
        // PDATE.
        std::snprintf(buf, sizeof buf, "2024%02u%02u", i % 12 + 1, i % 28 + 1);
        t->setString(paye, buf);
        t->setBool(calc, i % 2 == 0);
        t->post();
    }
    t->close();
    const double s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("Appended %u records in %.1f s (%.0f records/s)\n", kRecords, s, kRecords / s);
}

// Sets the baseline: the whole file is read in 128 KiB chunks and only the bytes are counted. main
// divides this best time by each scan's time to get a speed ratio.
void BM_ReadFileNoParsing(benchmark::State &state)
{
    std::vector<char> buf(128 * 1024);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = cpuSeconds();
        const int fd = ::open(g_table.c_str(), O_RDONLY);
        std::size_t total = 0;
        ssize_t n = 0;
        // The loop stops at end of file (0) or on an error (-1).
        while ((n = ::read(fd, buf.data(), buf.size())) > 0)
            total += static_cast<std::size_t>(n);
        ::close(fd);
        benchmark::DoNotOptimize(total);
        keepBest(g_rawCpu, cpuSeconds() - cpuStart);
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (g_rawSeconds == 0 || s < g_rawSeconds)
            g_rawSeconds = s;
    }
    // The counter gives kRecords per iteration divided by the time, so the figure reads as records
    // per second, the same way for every benchmark here.
    state.counters["records/s"] =
        benchmark::Counter(kRecords, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ReadFileNoParsing)->Unit(benchmark::kMillisecond);

// Uses the navigation API: the table is opened inside each pass, so opening cost counts. All seven
// fields are converted through first/next and the getters, and the sums and character counts are
// kept so the reads can't be optimised away.
void BM_ScanReadingEveryField(benchmark::State &state)
{
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = cpuSeconds();
        auto t = DbfTable::open(g_table, lumbra::dbf::OpenMode::ReadOnly);
        const int compte = t->fieldIndex("PCOMPTE"), nom = t->fieldIndex("PFNOM"),
                  date = t->fieldIndex("PDATE"), mont = t->fieldIndex("PMONT1"),
                  total = t->fieldIndex("PTOTAL"), paye = t->fieldIndex("PPAYE"),
                  calc = t->fieldIndex("PCALCF");
        std::string text;
        double sum = 0;
        std::size_t chars = 0;
        for (t->first(); !t->eof(); t->next()) {
            t->getString(compte, text);
            chars += text.size();
            t->getString(nom, text);
            chars += text.size();
            t->getString(date, text);
            chars += text.size();
            sum += t->getDouble(mont);
            sum += t->getDouble(total);
            t->getString(paye, text);
            chars += text.size();
            sum += t->getBool(calc) ? 1 : 0;
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(chars);
        keepBest(g_scanCpu, cpuSeconds() - cpuStart);
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (g_scanSeconds == 0 || s < g_scanSeconds)
            g_scanSeconds = s;
    }
    state.counters["records/s"] =
        benchmark::Counter(kRecords, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ScanReadingEveryField)->Unit(benchmark::kMillisecond);

// A filter's scan: one numeric field per record (as "RSOLDE <> 0" reads it).
double g_oneFieldSeconds = 0;
// Same loop as above, but it converts only PTOTAL. This shows how much of a scan's cost is
// conversion rather than walking the records.
void BM_ScanReadingOneField(benchmark::State &state)
{
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto t = DbfTable::open(g_table, lumbra::dbf::OpenMode::ReadOnly);
        const int total = t->fieldIndex("PTOTAL");
        std::uint32_t nonZero = 0;
        for (t->first(); !t->eof(); t->next())
            nonZero += t->getDouble(total) != 0 ? 1 : 0;
        benchmark::DoNotOptimize(nonZero);
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (g_oneFieldSeconds == 0 || s < g_oneFieldSeconds)
            g_oneFieldSeconds = s;
    }
    state.counters["records/s"] =
        benchmark::Counter(kRecords, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ScanReadingOneField)->Unit(benchmark::kMillisecond);

// A report's total: the amounts of one supplier. The name sought is put in the table's
// code page once; each record's name is compared as stored.
void BM_ScanSumWhereName(benchmark::State &state)
{
    timed(state, "sum where name", [] {
        auto t = DbfTable::open(g_table, lumbra::dbf::OpenMode::ReadOnly);
        const int nom = t->fieldIndex("PFNOM"), mont = t->fieldIndex("PMONT1");
        // The name is converted to the table's code page once, so each record is matched by a byte
        // comparison of rawText with no decoding. The amount is parsed only for the records that
        // match.
        const std::string wanted = t->codec().fromUtf8("Scierie Saint-Éloi");
        double sum = 0;
        std::uint32_t matches = 0;
        DbfScan scan(*t);
        while (scan.next())
            if (scan.rawText(nom) == wanted) {
                sum += scan.getDouble(mont);
                ++matches;
            }
        benchmark::DoNotOptimize(sum);
        // Any count other than 333,333 means the byte comparison missed or over-matched. The run
        // then stops rather than report a time for a wrong result.
        if (matches != kRecords / 3)
            std::abort();
    });
}
BENCHMARK(BM_ScanSumWhereName)->Unit(benchmark::kMillisecond);

// Every field converted, as a listing or an export reads them.
void BM_ScanEveryFieldDbfScan(benchmark::State &state)
{
    // Timed under a name that main looks up for the Python comparison, so the two must stay
    // identical.
    timed(state, "every field (DbfScan)", [] {
        auto t = DbfTable::open(g_table, lumbra::dbf::OpenMode::ReadOnly);
        const int compte = t->fieldIndex("PCOMPTE"), nom = t->fieldIndex("PFNOM"),
                  date = t->fieldIndex("PDATE"), mont = t->fieldIndex("PMONT1"),
                  total = t->fieldIndex("PTOTAL"), paye = t->fieldIndex("PPAYE"),
                  calc = t->fieldIndex("PCALCF");
        std::string text;
        double sum = 0;
        std::size_t chars = 0;
        DbfScan scan(*t);
        while (scan.next()) {
            scan.getString(compte, text);
            chars += text.size();
            scan.getString(nom, text);
            chars += text.size();
            scan.getString(date, text);
            chars += text.size();
            sum += scan.getDouble(mont);
            sum += scan.getDouble(total);
            scan.getString(paye, text);
            chars += text.size();
            sum += scan.getBool(calc) ? 1 : 0;
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(chars);
    });
}
BENCHMARK(BM_ScanEveryFieldDbfScan)->Unit(benchmark::kMillisecond);

void BM_ScanOneFieldDbfScan(benchmark::State &state)
{
    timed(state, "one numeric field (DbfScan)", [] {
        auto t = DbfTable::open(g_table, lumbra::dbf::OpenMode::ReadOnly);
        const int total = t->fieldIndex("PTOTAL");
        std::uint32_t nonZero = 0;
        DbfScan scan(*t);
        while (scan.next())
            nonZero += scan.getDouble(total) != 0 ? 1 : 0;
        benchmark::DoNotOptimize(nonZero);
    });
}
BENCHMARK(BM_ScanOneFieldDbfScan)->Unit(benchmark::kMillisecond);

// Python's dbf reads the first `records` records, every field; returns seconds or -1.
double pythonScanSeconds(std::uint32_t records)
{
    // The script opens the table read-only and starts its clock after opening. It reads each field
    // of each record by position, stops after n records and prints only the elapsed seconds, which
    // is the one value fscanf expects.
    const char *script = R"PY(
import sys, time, dbf
t = dbf.Table(sys.argv[1]); t.open(dbf.READ_ONLY)
n = int(sys.argv[2]); start = time.perf_counter(); count = 0
for r in t:
    for i in range(len(r)):
        r[i]
    count += 1
    if count >= n:
        break
print(time.perf_counter() - start)
)PY";
    const std::string path =
        (std::filesystem::temp_directory_path() / "lumbra_bench_scan.py").string();
    std::ofstream(path) << script;
    // First tries python3 on the PATH, then /usr/bin/python3. An interpreter whose "import dbf"
    // probe exits non-zero is skipped.
    for (const char *python : {"python3", "/usr/bin/python3"}) {
        const std::string probe = std::string(python) + " -c \"import dbf\" >/dev/null 2>&1";
        if (std::system(probe.c_str()) != 0)
            continue;
        // stderr is discarded. If the pipe cannot open or no number can be parsed from its output,
        // the result is -1.
        const std::string cmd = std::string(python) + " " + path + " " + g_table + " "
                                + std::to_string(records) + " 2>/dev/null";
        FILE *pipe = popen(cmd.c_str(), "r");
        double seconds = -1;
        if (pipe != nullptr) {
            if (std::fscanf(pipe, "%lf", &seconds) != 1)
                seconds = -1;
            pclose(pipe);
        }
        // Returns after the first interpreter that has the module, even if that run failed, so the
        // other path is not tried.
        return seconds;
    }
    return -1;
}

}  // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--table=", 8) == 0)
            g_table = argv[i] + 8;
    benchmark::Initialize(&argc, argv);
    // The table is made before RunSpecifiedBenchmarks, so building it, which takes up to a minute,
    // is never timed.
    makeTable();
    benchmark::RunSpecifiedBenchmarks();

    // Speed is the inverse of time, so raw over scan is the speed ratio. For example, a raw read
    // of 200 ms and a scan of 400 ms give 0.50.
    if (g_rawSeconds > 0 && g_scanSeconds > 0)
        std::printf("\nScan speed / raw read speed: %.2f (target >= 0.5); scan %.1f ms, "
                    "raw %.1f ms\n",
                    g_rawSeconds / g_scanSeconds, g_scanSeconds * 1000, g_rawSeconds * 1000);
    if (g_rawSeconds > 0 && g_oneFieldSeconds > 0)
        std::printf("One-field scan speed / raw read speed: %.2f; scan %.1f ms\n",
                    g_rawSeconds / g_oneFieldSeconds, g_oneFieldSeconds * 1000);
    for (const auto &[name, seconds] : g_best.wall)
        if (g_rawSeconds > 0)
            std::printf("DbfScan, %s: speed / raw read speed %.2f (target >= 0.5); "
                        "scan %.1f ms\n",
                        name.c_str(), g_rawSeconds / seconds, seconds * 1000);
    if (g_rawCpu > 0 && g_scanCpu > 0)
        std::printf("In processor time: every field, navigation %.2f (%.1f ms, raw %.1f ms)\n",
                    g_rawCpu / g_scanCpu, g_scanCpu * 1000, g_rawCpu * 1000);
    for (const auto &[name, seconds] : g_best.cpu)
        if (g_rawCpu > 0)
            std::printf("In processor time: DbfScan, %s %.2f (%.1f ms)\n", name.c_str(),
                        g_rawCpu / seconds, seconds * 1000);
    // Python reads a tenth of the table (it takes minutes for all of it); rates compared.
    const std::uint32_t pythonRecords = kRecords / 10;
    const double py = pythonScanSeconds(pythonRecords);
    // The rates are compared per record because Python reads 100,000 records and the engine
    // 1,000,000. Python at 10 s gives 100 µs a record; an engine scan of 0.5 s gives 0.5 µs, a
    // ratio of 200x.
    if (py > 0 && g_scanSeconds > 0) {
        // Like for like: Python reads every field of every record.
        const double pyPerRecord = py / pythonRecords;
        auto compare = [&](const char *what, double seconds) {
            const double perRecord = seconds / kRecords;
            std::printf("python3-dbf: %u records in %.2f s (%.0f records/s); engine, %s, "
                        "%.0f records/s; ratio %.0fx (target >= 20x)\n",
                        pythonRecords, py, 1 / pyPerRecord, what, 1 / perRecord,
                        pyPerRecord / perRecord);
        };
        compare("every field, navigation", g_scanSeconds);
        if (auto it = g_best.wall.find("every field (DbfScan)"); it != g_best.wall.end())
            compare("every field, DbfScan", it->second);
    } else {
        std::printf("python3 with the dbf module (python3-dbf) not found: no Python comparison\n");
    }
    benchmark::Shutdown();
    return 0;
}
