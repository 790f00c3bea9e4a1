// Index costs: page reads of a seek against the depth of the tree, and the cost
// of appends with six tags maintained on a small and on a large table.

#include "data/dbf/cdx_cursor.h"
#include "data/dbf/cdx_file.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <random>

namespace {

using namespace lumbra::dbf;

// Records in memory, laid out as a small accounting table.
class Table : public RecordSource {
public:
    Table()
    {
        std::uint32_t off = 1;
        for (auto [name, type, len] : {std::tuple{"PCOMPTE", 'C', 6}, std::tuple{"PFOUR", 'C', 10},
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
    std::vector<std::uint8_t> make(std::uint32_t n)
    {
        std::vector<std::uint8_t> r(layout.recordLength, ' ');
        char buf[64];
        auto put = [&](std::size_t field, const std::string &s) {
            const FieldInfo &f = layout.fields[field];
            std::memcpy(r.data() + f.offset, s.data(), std::min<std::size_t>(s.size(), f.length));
        };
        std::snprintf(buf, sizeof buf, "%06u", n % 1000000);
        put(0, buf);
        put(1, "000000" + std::to_string(rng() % 5000));
        std::snprintf(buf, sizeof buf, "20%02u/%02u/%02u", static_cast<unsigned>(rng() % 30),
                      1 + static_cast<unsigned>(rng() % 12), 1 + static_cast<unsigned>(rng() % 28));
        put(2, buf);
        put(3, "Fournisseur " + std::to_string(rng() % 100000));
        std::snprintf(buf, sizeof buf, "%12.2f", static_cast<double>(rng() % 1000000) / 100);
        put(4, buf);
        put(5, "C" + std::to_string(rng() % 3000));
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

Built &built(std::uint32_t n)
{
    static std::map<std::uint32_t, Built> cache;
    auto it = cache.find(n);
    if (it != cache.end())
        return it->second;
    Built &b = cache[n];
    for (std::uint32_t i = 1; i <= n; ++i)
        b.table.records.push_back(b.table.make(i));
    auto f = CdxFile::create(std::make_unique<MemoryIndexDevice>(), b.table.layout, kSixTags,
                             b.table, Collation::Ansi);
    b.bytes = static_cast<MemoryIndexDevice &>(f->device()).bytes();
    return b;
}

void BM_SeekNodeReads(benchmark::State &state)
{
    Built &b = built(static_cast<std::uint32_t>(state.range(0)));
    CdxOpenOptions o;
    o.collation = Collation::Ansi;
    auto f = CdxFile::open(std::make_unique<MemoryIndexDevice>(b.bytes), b.table.layout, o);
    CdxTag &tag = *f->tag("PCOMPT");
    const int depth = tag.depth();
    std::uint64_t worst = 0, seeks = 0;
    std::mt19937 rng(3);
    for (auto _ : state) {
        char key[16];
        std::snprintf(key, sizeof key, "%06u", static_cast<unsigned>(rng() % state.range(0)));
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

void BM_Append10kSixTags(benchmark::State &state)
{
    Built &b = built(static_cast<std::uint32_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        Table table = b.table;
        CdxOpenOptions o;
        o.collation = Collation::Ansi;
        o.cachePages = static_cast<std::size_t>(state.range(1));
        auto f = CdxFile::open(std::make_unique<MemoryIndexDevice>(b.bytes), table.layout, o);
        std::vector<std::vector<std::uint8_t>> extra;
        for (int i = 0; i < 10000; ++i)
            extra.push_back(table.make(static_cast<std::uint32_t>(table.records.size() + 1 + i)));
        state.ResumeTiming();
        for (auto &rec : extra) {
            table.records.push_back(rec);
            f->recordAppended(static_cast<std::uint32_t>(table.records.size()), rec.data());
        }
        f->flush();
    }
}
BENCHMARK(BM_Append10kSixTags)->Args({10000, 8192})->Args({1000000, 8192})
    ->Args({1000000, 131072})->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
