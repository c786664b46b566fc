// The player's beeper signal computed from the largest module's song: the
// first 16 order positions, about 26 minutes of music, pulled in blocks of
// 4096 edges. "x realtime" is the music's length over the time taken, on
// one core; "edges" the edges it gives.
#include <benchmark/benchmark.h>

#include "beeper_signal.h"
#include "generated_modules.h"
#include "in_memory_runs.h"
#include "song_source_parser.h"

namespace {

void BM_BeeperEdgesLargest(benchmark::State& state) {
    const InMemoryRun run = convertInMemory(writeXmModule(largestModule()), "bench.xm", editionA);
    Song song = parseSongSource(run.output, "bench.asm").song;
    song.order.resize(16);
    song.loopPosition = 0;
    const double seconds = static_cast<double>(signalLength(song, 1)) / 3500000.0;
    std::size_t edges = 0;
    for (auto _ : state) {
        BeeperSignal signal = startSignal(song, 1);
        static BeeperEdge block[4096];
        edges = 0;
        for (std::size_t got; (got = nextEdges(signal, block, 4096)) > 0;) edges += got;
        benchmark::DoNotOptimize(block);
    }
    state.counters["x realtime"] =
        benchmark::Counter(seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["edges"] = static_cast<double>(edges);
}
BENCHMARK(BM_BeeperEdgesLargest)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
