// Index costs: page reads of a seek against the depth of the tree, and the cost
// of appends with six tags maintained on a small and on a large table (target: at
// most twice as long on 1,000,000 records as on 10,000), for three kinds of keys:
//  - increasing: every key grows with the record (journal numbers, entry dates);
//  - mixed: account number and date grow, supplier, name and amount are random (the
//    common accounting table);
//  - random: every key random, the worst case for a B-tree, where each insert lands
//    in a page no earlier insert touched and must read, split and write it.

#include "data/dbf/cdx_cursor.h"
#include "data/dbf/cdx_file.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>

namespace {

using namespace lumbra::dbf;

// Records in memory, laid out as a small accounting table.
class Table : public RecordSource {
public:
    Table()
    {
        std::uint32_t off = 1;
        for (auto [name, type, len] : {std::tuple{"PCOMPTE", 'C', 7}, std::tuple{"PFOUR", 'C', 10},
                                       std::tuple{"PDATE", 'C', 10}, std::tuple{"PFNOM", 'C', 30},
                                       std::tuple{"PSOLDE", 'N', 12}, std::tuple{"PCONUM", 'C', 10}}) {
            FieldInfo f;
            f.name = name;
            f.type = type;
            f.length = static_cast<std::uint16_t>(len);
            f.offset = off;
            off += f.length;
            layout.fields.push_back(f);
        }
        layout.recordLength = static_cast<std::uint16_t>(off);
        layout.codePageByte = 0x03;
    }
    // Record n of a table whose keys follow the pattern.
    std::vector<std::uint8_t> make(std::uint32_t n)
    {
        std::vector<std::uint8_t> r(layout.recordLength, ' ');
        char buf[64];
        auto put = [&](std::size_t field, const std::string &s) {
            const FieldInfo &f = layout.fields[field];
            std::memcpy(r.data() + f.offset, s.data(), std::min<std::size_t>(s.size(), f.length));
        };
        const bool grows = pattern != Pattern::Random;
        const bool allGrow = pattern == Pattern::Increasing;
        std::snprintf(buf, sizeof buf, "%07u", grows ? n : static_cast<unsigned>(rng() % 9999999));
        put(0, buf);
        put(1, allGrow ? std::to_string(1000000000 + n) : "000000" + std::to_string(rng() % 5000));
        // A day every 400 records (months of 28 days), or any day of 30 years.
        const unsigned day = grows ? n / 400 : static_cast<unsigned>(rng() % (30 * 12 * 28));
        std::snprintf(buf, sizeof buf, "%04u/%02u/%02u", 2000 + day / (12 * 28),
                      1 + day / 28 % 12, 1 + day % 28);
        put(2, buf);
        put(3, "Fournisseur " + std::to_string(allGrow ? n : rng() % 100000));
        std::snprintf(buf, sizeof buf, "%12.2f",
                      allGrow ? n / 100.0 : static_cast<double>(rng() % 1000000) / 100);
        put(4, buf);
        put(5, "C" + std::to_string(allGrow ? n : rng() % 3000));
        return r;
    }
    std::uint32_t recordCount() const override { return static_cast<std::uint32_t>(records.size()); }
    bool readRecord(std::uint32_t r, std::vector<std::uint8_t> &out) const override
    {
        if (r == 0 || r > records.size())
            return false;
        out = records[r - 1];
        return true;
    }

    enum class Pattern { Increasing, Mixed, Random };
    Pattern pattern = Pattern::Mixed;
    RecordLayout layout;
    std::vector<std::vector<std::uint8_t>> records;
    std::mt19937 rng{7};
};

const std::vector<CdxTagSpec> kSixTags = {
    {"PCOMPT", "PCOMPTE", "", false, false},
    {"PFOUR", "PFOUR+PDATE", "", false, false},
    {"PDATE", "PDATE", "", false, false},
    {"PFNOM", "UPPER(PFNOM)", "", false, false},
    {"PSOLDE", "PSOLDE", ".NOT.DELETED()", false, false},
    {"PCONUM", "PCONUM+PCOMPTE", "", true, false},
};

struct Built {
    Table table;
    std::vector<std::uint8_t> bytes;
};

Built &built(std::uint32_t n, Table::Pattern pattern = Table::Pattern::Mixed)
{
    // Large tables take hundreds of megabytes: only the last one asked for is kept.
    static std::map<std::pair<std::uint32_t, Table::Pattern>, Built> cache;
    const auto key = std::pair(n, pattern);
    auto it = cache.find(key);
    if (it != cache.end())
        return it->second;
    for (auto i = cache.begin(); i != cache.end();)
        i = i->first.first >= 100000 ? cache.erase(i) : std::next(i);
    Built &b = cache[key];
    b.table.pattern = pattern;
    for (std::uint32_t i = 1; i <= n; ++i)
        b.table.records.push_back(b.table.make(i));
    auto f = CdxFile::create(std::make_unique<MemoryDevice>(), b.table.layout, kSixTags,
                             b.table, Collation::Ansi);
    b.bytes = static_cast<MemoryDevice &>(f->device()).bytes();
    return b;
}

void BM_SeekNodeReads(benchmark::State &state)
{
    Built &b = built(static_cast<std::uint32_t>(state.range(0)));
    CdxOpenOptions o;
    o.collation = Collation::Ansi;
    auto f = CdxFile::open(std::make_unique<MemoryDevice>(b.bytes), b.table.layout, o);
    CdxTag &tag = *f->tag("PCOMPT");
    const int depth = tag.depth();
    std::uint64_t worst = 0, seeks = 0;
    std::mt19937 rng(3);
    for (auto _ : state) {
        char key[16];
        std::snprintf(key, sizeof key, "%07u", 1 + static_cast<unsigned>(rng() % state.range(0)));
        f->dropCache();
        const std::uint64_t before = f->stats().diskReads;
        CdxCursor c(tag);
        benchmark::DoNotOptimize(c.seek(tag.searchKey(key)));
        worst = std::max(worst, f->stats().diskReads - before);
        ++seeks;
    }
    state.counters["depth"] = depth;
    state.counters["worst_node_reads"] = static_cast<double>(worst);
    if (worst > static_cast<std::uint64_t>(depth))
        state.SkipWithError("a seek read more pages than the tree is deep");
}
BENCHMARK(BM_SeekNodeReads)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// Best time of the appends per (pattern, records, cache pages), for the ratios.
std::map<std::tuple<int, std::int64_t, std::int64_t>, double> g_appendSeconds;
const char *const kPatternNames[] = {"increasing", "mixed", "random"};

void BM_Append10kSixTags(benchmark::State &state)
{
    const auto pattern = static_cast<Table::Pattern>(state.range(0));
    Built &b = built(static_cast<std::uint32_t>(state.range(1)), pattern);
    std::unique_ptr<Table> table;
    double best = 0;
    const std::string cdxPath =
        (std::filesystem::temp_directory_path() / "lumbra_bench_append.cdx").string();
    for (auto _ : state) {
        state.PauseTiming();
        table.reset();  // the copy of the table is not the index's cost
        table = std::make_unique<Table>(b.table);
        CdxOpenOptions o;
        o.collation = Collation::Ansi;
        o.cachePages = static_cast<std::size_t>(state.range(2));
        // On a file, as the program works: a memory buffer would copy the whole index
        // the first time it grows, a cost no disk file has.
        std::FILE *out = std::fopen(cdxPath.c_str(), "wb");
        if (!out || std::fwrite(b.bytes.data(), 1, b.bytes.size(), out) != b.bytes.size()) {
            state.SkipWithError("cannot write the index file");
            break;
        }
        std::fclose(out);
        auto f = CdxFile::open(
            std::make_unique<FileDevice>(cdxPath, FileDevice::Mode::ReadWrite),
            table->layout, o);
        std::vector<std::vector<std::uint8_t>> extra;
        for (int i = 0; i < 10000; ++i)
            extra.push_back(table->make(static_cast<std::uint32_t>(table->records.size() + 1 + i)));
        table->records.reserve(table->records.size() + extra.size());
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        for (auto &rec : extra) {
            table->records.push_back(rec);
            f->recordAppended(static_cast<std::uint32_t>(table->records.size()), rec.data());
        }
        f->flush();
        f.reset();
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = best == 0 ? s : std::min(best, s);
    }
    std::filesystem::remove(cdxPath);
    state.SetLabel(kPatternNames[state.range(0)]);
    g_appendSeconds[{static_cast<int>(state.range(0)), state.range(1), state.range(2)}] = best;
}
BENCHMARK(BM_Append10kSixTags)
    ->ArgNames({"keys", "records", "cache"})
    ->Args({0, 10000, 8192})->Args({0, 1000000, 8192})
    ->Args({1, 10000, 8192})->Args({1, 1000000, 8192})->Args({1, 1000000, 131072})
    ->Args({2, 10000, 8192})->Args({2, 1000000, 8192})->Args({2, 1000000, 131072})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    for (int p = 0; p < 3; ++p)
        for (std::int64_t cache : {8192, 131072}) {
            const auto small = g_appendSeconds.find({p, 10000, 8192});
            const auto large = g_appendSeconds.find({p, 1000000, cache});
            if (small == g_appendSeconds.end() || large == g_appendSeconds.end())
                continue;
            std::printf("10,000 appends, six tags, %s keys, cache %lld pages: %.1f ms on "
                        "10,000 records, %.1f ms on 1,000,000: ratio %.2f (target <= 2)\n",
                        kPatternNames[p], static_cast<long long>(cache), small->second * 1000,
                        large->second * 1000, large->second / small->second);
        }
    benchmark::Shutdown();
    return 0;
}
