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
    if (got > 0 && render.reached <= render.last) return true;
    render.ended = true;
    render.accepted = finishSteps(render.steps);
    return false;
}

namespace {

// The steps hand over the samples before target; they hold no edge later
// than those added, so the samples are those the whole render gives.
bool handOverTo(BandLimitedSteps& steps, std::int64_t target) {
    const std::int64_t end = steps.count;
    steps.count = std::min(end, target);
    const bool accepted = finishSteps(steps);
    steps.count = end;
    return accepted;
}

// Takes the signal's next edges, walking it no further than the T-state
// of sample before; false when it has none before that. The signal ends
// itself (its end moves to where its last row is over), and then the
// render finishes.
bool takeEdges(BlockRender& block, std::int64_t before) {
    SongRender& render = block.render;
    BeeperSignal& signal = render.signal;
    const std::uint64_t end = signal.end;
    if (before < render.steps.count)
        signal.end = std::min(end, static_cast<std::uint64_t>(static_cast<double>(before) / render.steps.samplesPerTState));
    const std::uint64_t walkedTo = signal.end;
    block.edgeCount = nextEdges(signal, block.edges.data(), block.edges.size());
    block.edgeAt = 0;
    if (signal.end == walkedTo) signal.end = end;
    if (block.edgeCount == 0 && signal.frameStart >= signal.end) block.finishing = true;
    return block.edgeCount > 0;
}

}  // namespace

BlockRender startBlockRender(const Song& song, int rate, int loops, const SampleSink& sink, const Listening& listening) {
    return {startRender(song, rate, loops, sink, listening), {}, 0, 0, 0, false};
}

// Adds the edges that sound within two blocks of the samples handed over,
// then hands over the block before them. As renderMore, it stops adding
// edges once a batch of edgesPerPull ends past the last sample, or the
// signal ends.
bool renderBlock(BlockRender& block) {
    SongRender& render = block.render;
    BandLimitedSteps& steps = render.steps;
    if (render.ended) return false;
    // (Adding an edge may hand over samples itself, so the bounds are those at the start.)
    const std::int64_t start = steps.first;
    const std::int64_t before = start + 2 * blockSamples;
    while (!block.finishing) {
        if (block.edgeAt == block.edgeCount && !takeEdges(block, before)) break;
        const BeeperEdge& edge = block.edges[block.edgeAt];
        // Edges past the last sample sound in none: they are all added.
        if (static_cast<double>(edge.tstate) * steps.samplesPerTState >= static_cast<double>(before) &&
            before < steps.count)
            break;
        if (!addEdge(steps, edge.tstate, edge.level != 0)) {
            render.ended = true;
            render.accepted = false;
            return false;
        }
        ++block.edgeAt;
        if (++block.added % edgesPerPull == 0 && edge.tstate > render.last) block.finishing = true;
    }
    if (!handOverTo(steps, start + blockSamples)) {
        render.ended = true;
        render.accepted = false;
        return false;
    }
    render.ended = block.finishing && steps.first >= steps.count;
    return !render.ended;
}

bool renderSong(const Song& song, int rate, int loops, const SampleSink& sink,
                const std::function<void(double done)>& progress, const Listening& listening) {
    SongRender render = startRender(song, rate, loops, sink, listening);
    for (std::uint64_t pulls = 1; renderMore(render); ++pulls)
        if (progress && pulls % pullsPerProgress == 0 && render.last > 0)
            progress(static_cast<double>(render.reached) / static_cast<double>(render.last));
    return render.accepted;
}

std::int64_t renderedSamples(const Song& song, int rate, int loops, std::size_t from) {
    return sampleAt(playedUnits(song, loops, from), rate);
}
