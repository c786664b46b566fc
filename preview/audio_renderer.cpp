/*
 * Turns a song into samples by passing the beeper signal's edges, a block at a time, to the
 * band-limited steps, which hand finished samples to the sink. startRender prepares both ends,
 * renderMore moves one block across, and renderSong repeats that to the end. The state between
 * pulls sits in SongRender.
 */
#include "audio_renderer.h"

#include <algorithm>
#include <array>

#include "beeper_signal.h"
#include "song_timing.h"

namespace {

constexpr std::size_t edgesPerPull = 1024;
constexpr std::uint64_t pullsPerProgress = 64;

}  // namespace

SongRender startRender(const Song& song, int rate, int loops, const SampleSink& sink, const Listening& listening) {
    const std::int64_t count = renderedSamples(song, rate, loops, listening.from);
    // The T-state of the last sample; edges after it sound in no sample.
    // (Whole seconds apart: a thousand loops of a seven-hour song would
    // overflow count * 3500000.)
    const std::uint64_t samples = static_cast<std::uint64_t>(count), perSecond = static_cast<std::uint64_t>(rate);
    // At 44,100 Hz, 66,150 samples are one whole second, 3,500,000 T-states, plus 22,050 samples,
    // 1,750,000 more: 5,250,000.
    SongRender render{startSteps(rate, count, sink), startSignal(song, loops, listening),
                      samples / perSecond * tStatesPerSecond + samples % perSecond * tStatesPerSecond / perSecond, 0,
                      false, true};
    return render;
}

bool renderMore(SongRender& render) {
    if (render.ended) return false;
    std::array<BeeperEdge, edgesPerPull> edges;
    const std::size_t got = nextEdges(render.signal, edges.data(), edges.size());
    for (std::size_t i = 0; i < got; ++i)
        if (!addEdge(render.steps, edges[i].tstate, edges[i].level != 0)) {
            render.ended = true;
            render.accepted = false;
            return false;
        }
    if (got > 0) render.reached = edges[got - 1].tstate;
    // With no edges left, or the last one past the final sample, finishSteps gives what remains up
    // to the count, a silent tail included.
    if (got > 0 && render.reached <= render.last) return true;
    render.ended = true;
    render.accepted = finishSteps(render.steps);
    return false;
}

bool renderSong(const Song& song, int rate, int loops, const SampleSink& sink,
                const std::function<void(double done)>& progress, const Listening& listening) {
    SongRender render = startRender(song, rate, loops, sink, listening);
    // Progress comes at most once in 65,536 edges. While renderMore gives true, reached is no more
    // than last, so the share stays within 1.
    for (std::uint64_t pulls = 1; renderMore(render); ++pulls)
        if (progress && pulls % pullsPerProgress == 0 && render.last > 0)
            progress(static_cast<double>(render.reached) / static_cast<double>(render.last));
    return render.accepted;
}

std::int64_t renderedSamples(const Song& song, int rate, int loops, std::size_t from) {
    return sampleAt(playedUnits(song, loops, from), rate);
}
