#include "audio_renderer.h"

#include <algorithm>
#include <array>

#include "beeper_signal.h"
#include "song_timing.h"

namespace {

constexpr std::size_t edgesPerPull = 1024;
constexpr std::uint64_t pullsPerProgress = 64;

}  // namespace

bool renderSong(const Song& song, int rate, int loops, const SampleSink& sink,
                const std::function<void(double done)>& progress, const Listening& listening) {
    const std::int64_t count = renderedSamples(song, rate, loops, listening.from);
    // The T-state of the last sample; edges after it sound in no sample.
    // (Whole seconds apart: a thousand loops of a seven-hour song would
    // overflow count * 3500000.)
    const std::uint64_t samples = static_cast<std::uint64_t>(count), perSecond = static_cast<std::uint64_t>(rate);
    const std::uint64_t last = samples / perSecond * tStatesPerSecond + samples % perSecond * tStatesPerSecond / perSecond;
    BandLimitedSteps steps = startSteps(rate, count, sink);
    BeeperSignal signal = startSignal(song, loops, listening);
    std::array<BeeperEdge, edgesPerPull> edges;
    std::uint64_t pulls = 0;
    for (std::size_t got; (got = nextEdges(signal, edges.data(), edges.size())) > 0;) {
        for (std::size_t i = 0; i < got; ++i)
            if (!addEdge(steps, edges[i].tstate, edges[i].level != 0)) return false;
        const std::uint64_t reached = edges[got - 1].tstate;
        if (reached > last) break;
        if (progress && ++pulls % pullsPerProgress == 0 && last > 0)
            progress(static_cast<double>(reached) / static_cast<double>(last));
    }
    return finishSteps(steps);
}

std::int64_t renderedSamples(const Song& song, int rate, int loops, std::size_t from) {
    return sampleAt(playedUnits(song, loops, from), rate);
}
