// The rendered song against the player's signal it comes from: a held note
// at its pitch, the signal's components above the band kept out of it
// (against point sampling the same edges), headroom, silence and the
// sample count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "audio_renderer.h"
#include "beeper_signal.h"
#include "song_source_parser.h"
#include "tone_amplitude.h"

namespace {

// One pattern of the given rows (eight values each, a drum byte first when
// given) at the given tempo word, edition A.
std::string songOf(const std::vector<std::string>& rows, int tempoWord) {
    // The precision in %4.4x keeps leading zeros, so 0x06f7 is written as #06f7 and tempo words
    // have four digits throughout.
    char word[32];
    std::snprintf(word, sizeof word, "\tdw #%4.4x\n", tempoWord);
    // The order list holds one pattern, then a 0 word and the address to go on from. Since .loop
    // stands before the only entry, a further pass plays the same pattern again.
    std::string text = std::string("module\n.loop\n\tdw .p00\n\tdw 0\n\tdw .loop\n.p00\n") + word;
    for (const std::string& row : rows) text += "\tdb " + row + "\n";
    return text + "\tdb #ff\n";
}

Song parsed(const std::string& text) {
    // A parse error is reported here but does not stop the test, so the caller goes on with
    // whatever song came back.
    const ParsedSong song = parseSongSource(text, "test.asm");
    EXPECT_EQ(song.error, "");
    return song.song;
}

std::vector<std::int16_t> render(const Song& song, int rate, int loops = 1) {
    std::vector<std::int16_t> samples;
    // The sink appends each block in the order it arrives and returns true to ask for more; a
    // refusal would make the render end early.
    const bool rendered = renderSong(song, rate, loops, [&samples](const std::int16_t* block, std::size_t count) {
        samples.insert(samples.end(), block, block + count);
        return true;
    });
    EXPECT_TRUE(rendered);
    return samples;
}

// The player's signal sampled at each sample's instant, without a filter.
std::vector<double> pointSampled(const Song& song, int rate, std::size_t count) {
    std::vector<double> samples(count);
    // One pass, as render plays by default, so both sample vectors cover the same stretch of the
    // song.
    BeeperSignal signal = startSignal(song, 1);
    std::vector<BeeperEdge> edges(256);
    std::size_t got = 0, next = 0;
    int level = 0;
    for (std::size_t n = 0; n < count; ++n) {
        // The sample's instant in T-states of the 3.5 MHz clock: at 44,100 Hz sample 1 falls at
        // about 79.4.
        const double t = static_cast<double>(n) * 3500000.0 / rate;
        for (;;) {
            // The block of edges is used up, so fetch the next. When none come, the signal has
            // ended and the last level holds for the remaining samples.
            if (next == got) {
                got = nextEdges(signal, edges.data(), edges.size());
                next = 0;
                if (got == 0) break;
            }
            // An edge later than this instant is left unconsumed for a later sample; one exactly
            // on it already counts.
            if (static_cast<double>(edges[next].tstate) > t) break;
            level = edges[next++].level;
        }
        samples[n] = level;
    }
    return samples;
}

TEST(AudioRenderer, AHeldNoteSoundsAtItsPitch) {
    const int rate = 44100;
    for (int value : {16, 24, 97, 231}) {
        SCOPED_TRACE(value);
        char row[64];
        std::snprintf(row, sizeof row, "#%2.2x,0,0,0,0,0,0,0", value);
        const std::vector<std::int16_t> samples = render(parsed(songOf({row}, 0xffff)), rate);
        // The first 4410 samples, a tenth of a second, are skipped, and 65,536 are measured. That
        // window of about 1.5 s resolves under 1 Hz, enough to tell 3% apart even at the lowest
        // note, near 110 Hz.
        ASSERT_GE(samples.size(), 4410u + 65536u);
        // A note's period is its value times 137.5 T: value 16 gives 2200 T, about 1591 Hz.
        const double pitch = 3500000.0 / (value * 137.5);
        const double at = amplitudeAt(samples, 4410, 65536, rate, pitch);
        EXPECT_GT(at, 1000);
        // Must be ten times weaker 3% to either side, so a note slightly out of tune fails as well
        // as a missing one.
        for (double off : {0.97, 1.03})
            EXPECT_GT(decibels(at / amplitudeAt(samples, 4410, 65536, rate, pitch * off)), 20) << off;
    }
}

// Value 16 turns every frame of 1100 T: the signal repeats every 2200 T,
// and its lines above 22,050 Hz fold, under point sampling, to places
// between its own lines.
TEST(AudioRenderer, WhatLiesAboveTheBandStaysOutOfIt) {
    const int rate = 44100;
    const Song song = parsed(songOf({"#10,#10,#10,#10,#10,#10,#10,#10"}, 0xffff));
    const std::vector<std::int16_t> limited = render(song, rate);
    ASSERT_GE(limited.size(), 4410u + 32768u);
    const std::vector<double> naive = pointSampled(song, rate, limited.size());
    const double line = 3500000.0 / 2200;
    // The height of one level step in output samples, leaving room for its overshoot below
    // peakSample. Dividing by it puts the rendered song on the scale of the unscaled point
    // samples.
    const double step = peakSample / (1 + stepOvershoot());
    double worstLimited = 0, worstNaive = 0;
    for (int k = 14; k < 400; ++k) {
        double folded = std::fmod(k * line, rate);
        folded = std::min(folded, rate - folded);
        const double fromLine = std::fabs(folded - line * std::round(folded / line));
        if (k * line < rate / 2.0 || folded > 20000 || folded < 100 || fromLine < 100) continue;
        worstLimited = std::max(worstLimited, amplitudeAt(limited, 4410, 32768, rate, folded) / step);
        worstNaive = std::max(worstNaive, amplitudeAt(naive, 4410, 32768, rate, folded));
    }
    EXPECT_LT(decibels(worstLimited), -60);
    EXPECT_GT(decibels(worstNaive / worstLimited), 30);
}

TEST(AudioRenderer, KeepsHeadroomAndSilenceIsZero) {
    const int rate = 44100;
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        bool silent;
    };
    const Case cases[] = {
        {"silence", {"0,0,0,0,0,0,0,0", "0,0,0,0,0,0,0,0"}, true},
        {"all eight in phase, low", {"#e0,#e0,#e0,#e0,#e0,#e0,#e0,#e0"}, false},
        {"all eight in phase, high", {"#10,#10,#10,#10,#10,#10,#10,#10"}, false},
        {"drums under all eight", {"#f0,#40,#40,#40,#40,#40,#40,#40,#40", "#f7,#40,#40,#40,#40,#40,#40,#40,#40",
                                   "#f3,#40,#40,#40,#40,#40,#40,#40,#40"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::int16_t> samples = render(parsed(songOf(c.rows, 0x1000)), rate);
        // Without samples the peak would stay 0 and the silent case would pass unearned.
        ASSERT_FALSE(samples.empty());
        int peak = 0;
        for (std::int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
        if (c.silent) {
            EXPECT_EQ(peak, 0);
        } else {
            EXPECT_LE(peak, peakSample);
            // The lower bound catches a render that keeps its headroom merely by being far too
            // quiet.
            EXPECT_GT(peak, peakSample / 4);
        }
    }
}

TEST(AudioRenderer, GivesTheSamplesTheTimingSays) {
    struct Case {
        const char* what;
        std::string song;
        int rate, loops;
    };
    // The first pattern stands before .loop and so is not returned to. The two tempo words differ,
    // so counting the wrong pattern as the repeated one changes the total.
    const std::string twoPatterns =
        "module\n\tdw .p00\n.loop\n\tdw .p01\n\tdw 0\n\tdw .loop\n"
        ".p00\n\tdw #0400\n\tdb #30,0,0,0,0,0,0,0\n\tdb #ff\n"
        ".p01\n\tdw #0a00\n\tdb #18,0,0,0,0,0,0,0\n\tdb #f2,#19,0,0,0,0,0,0,0\n\tdb #ff\n";
    const Case cases[] = {
        {"one row", songOf({"#18,0,0,0,0,0,0,0"}, 0x06f7), 44100, 1},
        {"a loop, thrice", twoPatterns, 8000, 3},
        {"a loop, at 192 kHz", twoPatterns, 192000, 2},
        {"rows shorter than the player's apply frame", songOf({"#18,0,0,0,0,0,0,0", "#19,0,0,0,0,0,0,0"}, 0x0105), 44100, 1},
        {"a pattern without rows", "module\n.loop\n\tdw .p00\n\tdw 0\n\tdw .loop\n.p00\n\tdw #0400\n\tdb #ff\n", 44100, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Song song = parsed(c.song);
        // The rendered count must equal the predicted one exactly, with no tolerance for rounding
        // at any rate or number of loops.
        EXPECT_EQ(static_cast<std::int64_t>(render(song, c.rate, c.loops).size()), renderedSamples(song, c.rate, c.loops));
    }
}

}  // namespace

namespace {

// Pulled a bounded block at a time, the render gives renderSong's samples,
// and no pull hands over more than the blocks it walks ahead, silence and
// a thousand loops included.
TEST(AudioRenderer, BlocksGiveTheWholeRendersSamplesInBoundedPulls) {
    const Song tune = parsed(songOf({"#f1,#18,#30,#00,#00,#00,#00,#00,#00", "#24,#00,#61,#00,#00,#00,#00,#90",
                                     "#f3,#00,#00,#00,#00,#00,#00,#00,#00"},
                                    0x1000));
    const Song silent = parsed(songOf({"#00,#00,#00,#00,#00,#00,#00,#00"}, 0xffff));
    for (const auto& [song, loops] : {std::pair<const Song*, int>{&tune, 3}, {&silent, 1}}) {
        std::vector<std::int16_t> pulled;
        std::size_t most = 0;
        std::size_t before = 0;
        // The render holds its sink by reference: it must outlive the render.
        const SampleSink sink = [&](const std::int16_t* samples, std::size_t count) {
            pulled.insert(pulled.end(), samples, samples + count);
            return true;
        };
        BlockRender block = startBlockRender(*song, 44100, loops, sink);
        while (renderBlock(block)) {
            most = std::max(most, pulled.size() - before);
            before = pulled.size();
        }
        EXPECT_TRUE(block.render.accepted);
        EXPECT_TRUE(pulled == render(*song, 44100, loops));
        EXPECT_LE(most, static_cast<std::size_t>(3 * blockSamples));
    }
    // A silent song's thousand loops: a few pulls take a few blocks.
    std::size_t taken = 0;
    const SampleSink counting = [&](const std::int16_t*, std::size_t count) {
        taken += count;
        return true;
    };
    BlockRender block = startBlockRender(silent, 44100, 1000, counting);
    for (int pull = 0; pull < 4; ++pull) ASSERT_TRUE(renderBlock(block));
    EXPECT_LE(taken, static_cast<std::size_t>(12 * blockSamples));
    EXPECT_GT(renderedSamples(silent, 44100, 1000), static_cast<std::int64_t>(1000 * blockSamples));
}

}  // namespace
