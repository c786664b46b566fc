// The song's sound as the player makes it: the 1-bit signal it writes to
// the beeper (beeper_signal.h), every edge at its T-state, turned into
// samples at the output rate by band-limited steps (band_limited_steps.h).
// Rendered block by block, so any length costs the same memory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "band_limited_steps.h"
#include "beeper_signal.h"
#include "listening.h"
#include "song.h"

// Renders loops passes as forEachPlayedPattern walks them at rate samples a
// second: renderedSamples samples, sample n at n / rate seconds from the
// player's first OUT. Gives false when the sink refused a block. progress,
// when given, is told the share done from time to time.
// What the listening silences plays nothing, and the first pass starts at
// its first position.
bool renderSong(const Song& song, int rate, int loops, const SampleSink& sink,
                const std::function<void(double done)>& progress = {}, const Listening& listening = {});

// The same render pulled a block of edges at a time, for a caller that
// takes the samples as it needs them (the page plays so): each renderMore
// hands the samples it completes to the sink given at the start, which
// must outlive the render, as the song must.
struct SongRender {
    BandLimitedSteps steps;
    BeeperSignal signal;
    std::uint64_t last;     // the T-state of the last sample; later edges sound in none
    std::uint64_t reached;  // the T-state of the last edge taken
    bool ended;
    bool accepted;          // every block the sink took
};

SongRender startRender(const Song& song, int rate, int loops, const SampleSink& sink, const Listening& listening = {});

// Renders on; false once the render is through (its last samples handed
// over) or the sink refused a block, which accepted then says.
bool renderMore(SongRender& render);

// The same render pulled a bounded block at a time, silence included, for
// a caller that holds what the sink is given (the page plays so): each
// renderBlock walks the signal no further than two blocks ahead and hands
// the sink at most blockSamples samples, the samples renderSong gives. A
// silent song played a thousand times costs a block's time and memory a
// call, where renderMore would walk it all and hand it all over at once.
constexpr std::int64_t blockSamples = 8192;  // a multiple of the steps' groups

struct BlockRender {
    SongRender render;
    std::array<BeeperEdge, 1024> edges;  // taken from the signal, not yet added
    std::size_t edgeCount = 0;
    std::size_t edgeAt = 0;    // the next edge to add
    std::uint64_t added = 0;   // edges added
    bool finishing = false;    // no edge is left to add: the samples to the end remain
};

BlockRender startBlockRender(const Song& song, int rate, int loops, const SampleSink& sink,
                             const Listening& listening = {});

// Renders on by a block; false once every sample is handed over.
bool renderBlock(BlockRender& block);

// The number of samples renderSong gives: the sample nearest the end of the
// song's time as song_timing.h counts it.
std::int64_t renderedSamples(const Song& song, int rate, int loops, std::size_t from = 0);
