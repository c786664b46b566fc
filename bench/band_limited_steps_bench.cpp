// The band-limited steps alone: a minute of a 1-bit signal with a given
// number of edges a second, rendered at 44,100 Hz into a sink that only
// reads the samples. "x realtime" is seconds of sound per second taken,
// on one core; "edges/s" the edges taken per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "band_limited_steps.h"

namespace {

void BM_BandLimitedSteps(benchmark::State& state) {
    const int rate = 44100, seconds = 60;
    const std::int64_t edgesPerSecond = state.range(0);
    // Edges a little uneven, as eight channels mixed give them.
    std::vector<std::uint64_t> edges;
    if (edgesPerSecond > 0) {
        const std::uint64_t gap = static_cast<std::uint64_t>(tStatesPerSecond / edgesPerSecond);
        for (std::uint64_t t = 0; t < static_cast<std::uint64_t>(seconds * tStatesPerSecond); t += gap - 3 + edges.size() % 7)
            edges.push_back(t);
    }
    for (auto _ : state) {
        long sum = 0;
        const SampleSink sink = [&sum](const std::int16_t* samples, std::size_t count) {
            for (std::size_t i = 0; i < count; i += 64) sum += samples[i];
            return true;
        };
        BandLimitedSteps steps = startSteps(rate, std::int64_t{rate} * seconds, sink);
        bool high = false;
        for (std::uint64_t t : edges) addEdge(steps, t, high = !high);
        finishSteps(steps);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["x realtime"] = benchmark::Counter(seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["edges/s"] =
        benchmark::Counter(static_cast<double>(edges.size()) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BandLimitedSteps)->Arg(0)->Arg(10000)->Arg(28636)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
