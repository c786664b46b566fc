// The band-limited steps against what a 1-bit signal must sound like: a
// square wave's fundamental where its period puts it and its harmonics
// above the band not folded back into it (against plain point sampling),
// steps at their time, headroom, silence, and the sample count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "band_limited_steps.h"
#include "tone_amplitude.h"

namespace {

struct Edge {
    std::uint64_t tState;
    bool high;
};

std::vector<std::int16_t> render(const std::vector<Edge>& edges, int rate, std::int64_t count) {
    std::vector<std::int16_t> samples;
    const SampleSink sink = [&samples](const std::int16_t* block, std::size_t length) {
        samples.insert(samples.end(), block, block + length);
        return true;
    };
    BandLimitedSteps steps = startSteps(rate, count, sink);
    for (const Edge& edge : edges) addEdge(steps, edge.tState, edge.high);
    finishSteps(steps);
    return samples;
}

// The signal's level at each sample's instant, scaled to the same step and
// centred: what sampling without a filter gives.
std::vector<double> pointSampled(const std::vector<Edge>& edges, int rate, std::int64_t count) {
    std::vector<double> samples(static_cast<std::size_t>(count));
    std::size_t next = 0;
    bool high = false;
    for (std::int64_t n = 0; n < count; ++n) {
        const double t = static_cast<double>(n) * 3500000.0 / rate;
        while (next < edges.size() && static_cast<double>(edges[next].tState) <= t) high = edges[next++].high;
        samples[static_cast<std::size_t>(n)] = high ? 0.5 : -0.5;
    }
    return samples;
}

// A square wave of note value v, period v * 137.5 T-states, each edge at
// the T-state nearest its exact time.
std::vector<Edge> squareWave(int value, double seconds) {
    std::vector<Edge> edges;
    const double half = value * 137.5 / 2;
    for (int k = 0; k * half < seconds * 3500000.0; ++k)
        edges.push_back({static_cast<std::uint64_t>(std::llround(k * half)), k % 2 == 0});
    return edges;
}

TEST(BandLimitedSteps, SquareWaveHasItsFundamentalAndNoFoldedHarmonics) {
    const int rate = 44100;
    for (int value : {2, 3, 5, 11}) {
        SCOPED_TRACE(value);
        const std::vector<Edge> edges = squareWave(value, 1.1);
        const std::vector<std::int16_t> limited = render(edges, rate, rate);
        const std::vector<double> naive = pointSampled(edges, rate, rate);
        ASSERT_EQ(limited.size(), static_cast<std::size_t>(rate));
        const std::size_t from = 2000, length = 32768;  // past the DC blocker's settling
        const double f0 = 3500000.0 / (value * 137.5);

        // The fundamental of a square wave between 0 and the step: 2/pi of the step.
        const double step = peakSample / (1 + stepOvershoot());
        EXPECT_NEAR(amplitudeAt(limited, from, length, rate, f0) / step, 2 / M_PI, 0.03 * 2 / M_PI);
        EXPECT_LT(amplitudeAt(limited, from, length, rate, f0 * 1.02) / step, 0.001) << "the pitch is off";

        // Odd harmonics above the band fold to audible frequencies under point
        // sampling; the steps keep them out.
        double worstLimited = 0, worstNaive = 0;
        for (int n = 3; n < 200; n += 2) {
            const double harmonic = n * f0;
            if (harmonic < rate / 2.0) continue;
            double folded = std::fmod(harmonic, rate);
            folded = std::min(folded, rate - folded);
            if (folded > 20000 || folded < 200) continue;
            worstLimited = std::max(worstLimited, amplitudeAt(limited, from, length, rate, folded) / step);
            worstNaive = std::max(worstNaive, amplitudeAt(naive, from, length, rate, folded));
        }
        EXPECT_LT(decibels(worstLimited), -60) << "the worst folded harmonic";
        EXPECT_GT(decibels(worstNaive / worstLimited), 30) << "against point sampling";
    }
}

TEST(BandLimitedSteps, AStepCrossesHalfwayAtItsTime) {
    for (int rate : {8000, 44100, 192000}) {
        SCOPED_TRACE(rate);
        for (double at : {100.25, 1000.75, 12345.5}) {
            const auto tState = static_cast<std::uint64_t>(std::llround(at * 3500000.0 / rate));
            const double exact = static_cast<double>(tState) * rate / 3500000.0;
            const std::vector<std::int16_t> samples = render({{tState, true}}, rate, 20000);
            const double half = peakSample / (1 + stepOvershoot()) / 2;
            const auto before = static_cast<std::size_t>(std::floor(exact));
            EXPECT_LT(samples[before], half) << at;
            EXPECT_GT(samples[before + 1], half) << at;
            EXPECT_LT(std::abs(samples[before - 30]), 20) << "the step rings only near its time";
        }
    }
}

TEST(BandLimitedSteps, KeepsHeadroomAndSilenceIsZero) {
    const int rate = 44100;
    EXPECT_EQ(render({}, rate, 10000), std::vector<std::int16_t>(10000, 0));

    struct Case {
        const char* what;
        std::vector<Edge> edges;
    };
    const Case cases[] = {
        {"held high, then low", {{0, true}, {3500000, false}}},
        {"a full square wave at the highest note", squareWave(2, 1.0)},
        {"a slow square wave", squareWave(255, 1.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::int16_t> samples = render(c.edges, rate, 2 * rate);
        int peak = 0;
        for (std::int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
        EXPECT_LE(peak, peakSample);
        EXPECT_GT(peak, peakSample / 2) << "a full step uses the headroom";
        // A fifth of a second after the last edge the blocker has brought the level to rest at 0.
        const std::size_t rest = static_cast<std::size_t>(static_cast<double>(c.edges.back().tState) * rate / 3500000.0) +
                                 rate / 5;
        EXPECT_TRUE(std::all_of(samples.begin() + static_cast<long>(rest), samples.end(), [](std::int16_t s) { return s == 0; }));
    }
}

TEST(BandLimitedSteps, GivesExactlyTheSamplesAskedForAndStopsWhenRefused) {
    for (std::int64_t count : {0, 1, 4095, 4096, 4097, 100000}) {
        SCOPED_TRACE(count);
        // The wave goes on past the end: those edges give no samples.
        const std::vector<std::int16_t> samples = render(squareWave(7, static_cast<double>(count) / 44100 + 0.1), 44100, count);
        EXPECT_EQ(samples.size(), static_cast<std::size_t>(count));
    }
    int blocks = 0;
    const SampleSink refusing = [&blocks](const std::int16_t*, std::size_t) { return ++blocks < 2; };
    BandLimitedSteps steps = startSteps(44100, 88200, refusing);
    bool taken = true;
    for (const Edge& edge : squareWave(7, 2.0)) taken = taken && addEdge(steps, edge.tState, edge.high);
    EXPECT_FALSE(taken);
    EXPECT_FALSE(finishSteps(steps));
    EXPECT_EQ(blocks, 2);
}

}  // namespace
