// Benchmarks of the converter and the tape tool, run in memory.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "cell_tally.h"
#include "generated_modules.h"
#include "in_memory_runs.h"
#include "module_check.h"
#include "song_decoder.h"
#include "song_source_text.h"
#include "tape_blocks.h"

#ifdef KORVEL_BENCH_PREVIEW
#include "audio_renderer.h"
#include "song_source_parser.h"
#include "tracker_timing.h"
#include "tracker_walk.h"
#endif

namespace {

const EditionProfile& edition(const benchmark::State& state) { return state.range(1) == 0 ? editionA : editionB; }

std::int64_t rowsOf(const XmModule& module) {
    std::int64_t rows = 0;
    for (const XmPattern& p : module.patterns) rows += p.rows;
    return rows;
}

void convertModule(benchmark::State& state, const XmModule& module) {
    const std::vector<std::uint8_t> bytes = writeXmModule(module);
    std::size_t text = 0;
    for (auto _ : state) {
        const InMemoryRun run = convertInMemory(bytes, "bench.xm", edition(state));
        if (run.status != 0) state.SkipWithError("the conversion failed");
        text = run.output.size();
        benchmark::DoNotOptimize(run.output.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
    state.counters["rows/s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * rowsOf(module)), benchmark::Counter::kIsRate);
    state.counters["text_bytes"] = static_cast<double>(text);
}

// The largest module, or the given number of its patterns: arguments
// patterns, edition (0 A, 1 B).
void BM_ConvertLargest(benchmark::State& state) { convertModule(state, largestModule(static_cast<int>(state.range(0)))); }
BENCHMARK(BM_ConvertLargest)
    ->ArgsProduct({{64, 128, 256}, {0, 1}})
    ->ArgNames({"patterns", "edition"})
    ->Unit(benchmark::kMillisecond);

void BM_ConvertTypical(benchmark::State& state) { convertModule(state, typicalModule()); }
BENCHMARK(BM_ConvertTypical)->ArgsProduct({{20}, {0, 1}})->ArgNames({"patterns", "edition"})->Unit(benchmark::kMicrosecond);

// Decoding every cell of the largest module, as each pass over a pattern does.
void BM_DecodeCells(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = writeXmModule(largestModule());
    const ModuleImage image{bytes.data(), bytes.size()};
    const ModuleLayout layout = checkModule(image).layout;
    std::int64_t cells = 0;
    for (auto _ : state) {
        unsigned notes = 0;
        for (const PatternLocation& location : layout.patterns) {
            std::uint64_t offset = location.dataOffset;
            for (int i = 0; i < location.rowCount * layout.header.channelCount; ++i)
                notes += decodeCell(image, offset, location.dataEnd).note;
            cells += location.rowCount * layout.header.channelCount;
        }
        benchmark::DoNotOptimize(notes);
    }
    state.SetItemsProcessed(cells);
    state.SetLabel("items are cells");
}
BENCHMARK(BM_DecodeCells)->Unit(benchmark::kMillisecond);

// The module checks' counting of every cell of the largest module, which
// korvelplay runs beside the conversion, for edition A (0) or B (1).
void BM_TallyCells(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = writeXmModule(largestModule());
    const ModuleImage image{bytes.data(), bytes.size()};
    const ModuleLayout layout = checkModule(image).layout;
    const CellRules rules = cellRulesOf(state.range(0) == 0 ? editionA : editionB, buildNoteValueTable());
    std::int64_t cells = 0;
    for (auto _ : state) {
        CellTally tally = emptyTally();
        tallyCells(tally, image, layout, rules);
        benchmark::DoNotOptimize(tally.counts.data());
        for (const PatternLocation& location : layout.patterns) cells += location.rowCount * layout.header.channelCount;
    }
    state.SetItemsProcessed(cells);
    state.SetLabel("items are cells");
}
BENCHMARK(BM_TallyCells)->Arg(0)->Arg(1)->ArgName("edition")->Unit(benchmark::kMillisecond);

// Formatting 65,536 row lines alone, a quarter of them with a drum byte,
// into a buffer.
void BM_FormatRows(benchmark::State& state) {
    static char text[65536 * rowLineLength];
    std::int64_t bytes = 0;
    SongRow line{};
    for (auto _ : state) {
        char* at = text;
        for (int row = 0; row < 65536; ++row) {
            line.values[static_cast<std::size_t>(row & 7)] = static_cast<std::uint8_t>(row * 7);
            line.hasDrum = (row & 3) == 0;
            line.drum = line.hasDrum ? 0xF0 : 0;
            at = formatRowLine(at, line);
        }
        benchmark::DoNotOptimize(text);
        bytes += at - text;
        if (at - text != 65536 * static_cast<std::ptrdiff_t>(rowLineLength)) state.SkipWithError("a row line is not 40 bytes");
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_FormatRows)->Unit(benchmark::kMillisecond);

// A code file of the largest payload, built in memory.
void BM_CodeFileImage(benchmark::State& state) {
    static BlockBuffer buffer;
    for (std::size_t i = 0; i < dataBlockPayloadLimit; ++i) buffer.bytes[i + 1] = static_cast<std::uint8_t>(i * 13);
    char* image = nullptr;
    std::size_t size = 0;
    for (auto _ : state) {
        std::FILE* out = open_memstream(&image, &size);
        const bool written = writeTapeImage(out, ImageKind::Code, "bench", 32768, buffer, dataBlockPayloadLimit);
        std::fclose(out);
        if (!written || size != dataBlockPayloadLimit + 25) state.SkipWithError("the image is wrong");
        std::free(image);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(dataBlockPayloadLimit + 25));
}
BENCHMARK(BM_CodeFileImage)->Unit(benchmark::kMicrosecond);

#ifdef KORVEL_BENCH_PREVIEW
// Rendering the largest module's song at 44,100 Hz into a sink that only
// reads the samples: the first 16 order positions, about 26 minutes of
// music (the whole song plays for almost seven hours). "x realtime" is the
// music's length over the time taken, on one core.
void BM_RenderLargest(benchmark::State& state) {
    const InMemoryRun run = convertInMemory(writeXmModule(largestModule()), "bench.xm", editionA);
    Song song = parseSongSource(run.output, "bench.asm").song;
    song.order.resize(16);
    song.loopPosition = 0;
    const double seconds = static_cast<double>(renderedSamples(song, 44100, 1)) / 44100.0;
    for (auto _ : state) {
        long sum = 0;
        renderSong(song, 44100, 1, [&sum](const std::int16_t* samples, std::size_t count) {
            for (std::size_t i = 0; i < count; i += 64) sum += samples[i];
            return true;
        });
        benchmark::DoNotOptimize(sum);
    }
    state.counters["x realtime"] =
        benchmark::Counter(seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderLargest)->Unit(benchmark::kMillisecond)->Iterations(3);

// The walk through the largest module as a tracker plays it: its pattern
// loops keep it in the first pattern until the walk's limit, 1,048,576
// rows for the walk alone. With "timing", the module checks' reading of
// the walk, which korvelplay runs beside the conversion, to their limit
// of 65,536 rows.
void walkLargest(benchmark::State& state, bool timing) {
    const std::vector<std::uint8_t> bytes = writeXmModule(largestModule());
    const ModuleImage image{bytes.data(), bytes.size()};
    const ModuleLayout layout = checkModule(image).layout;
    std::int64_t rows = 0;
    for (auto _ : state) {
        if (timing) {
            benchmark::DoNotOptimize(timeAsTracker(image, layout, CellTally::placesKept).seconds);
            rows += static_cast<std::int64_t>(timedRowLimit);
            continue;
        }
        walkTrackerRows(image, layout, [&rows](const TrackerRow*, std::size_t count) { rows += static_cast<std::int64_t>(count); });
    }
    state.SetItemsProcessed(rows);
    state.SetLabel("items are rows");
}
void BM_WalkAsTracker(benchmark::State& state) { walkLargest(state, false); }
BENCHMARK(BM_WalkAsTracker)->Unit(benchmark::kMillisecond);
void BM_TrackerTiming(benchmark::State& state) { walkLargest(state, true); }
BENCHMARK(BM_TrackerTiming)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
