#pragma once

// Best wall-clock and processor times of benchmark bodies, kept by name for the ratios a
// benchmark prints after its run. Processor time is the steadier of the two on a machine
// shared with other work.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <map>
#include <string>

namespace lumbra::bench {

inline double cpuSeconds()
{
    timespec ts {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

inline void keepBest(double &best, double seconds)
{
    if (best == 0 || seconds < best)
        best = seconds;
}

struct BestTimes {
    std::map<std::string, double> wall;
    std::map<std::string, double> cpu;
};

/// Times body once per iteration and keeps its best times under name.
template <typename Body>
void timeBest(benchmark::State &state, BestTimes &times, const std::string &name,
              std::uint32_t records, Body body)
{
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = cpuSeconds();
        body();
        keepBest(times.cpu[name], cpuSeconds() - cpuStart);
        keepBest(times.wall[name],
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["records/s"] =
        benchmark::Counter(records, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace lumbra::bench
