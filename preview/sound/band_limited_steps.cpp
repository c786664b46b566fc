#include "band_limited_steps.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

// The windowed sinc reaches halfSpan samples either side of an edge; the
// differences of its step then fill stepTaps samples at any phase.
constexpr int halfSpan = stepTaps / 2 - 1;
// Cutoff and window, in shares of the output rate. At 44,100 Hz the band is
// flat within 0.6 dB to 16 kHz (4 dB down at 18 kHz), and from 24.1 kHz up,
// all that could fold back below 20 kHz, it is 73 dB down.
constexpr double cutoff = 0.42;
constexpr double kaiserBeta = 7.0;
constexpr int fractionBits = 6;  // the table's units below a sample's unit
// Each row is kept at the four shifts within a group of four samples, so
// every edge adds whole aligned groups: the next edge's loads then meet the
// last one's stores at the same places, which the processor forwards.
constexpr int groupLength = stepGroup;
constexpr int shiftedTaps = stepTaps + groupLength;
constexpr std::size_t blockLength = 4096;
constexpr std::size_t bufferLength = blockLength + shiftedTaps;
constexpr double blockerHertz = 20.0;

struct StepTable {
    std::array<ShiftedSteps, stepPhases> rows;  // by phase, then shift
    std::int32_t stepSize;  // a full step in table units: every row's sum
    double overshoot;
};

double besselI0(double x) {
    double term = 1.0, sum = 1.0;
    for (int k = 1; k < 40 && term > 1e-17 * sum; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

double windowedSinc(double x) {
    if (std::fabs(x) >= halfSpan) return 0.0;
    const double arg = 2.0 * M_PI * cutoff * x;
    const double sinc = x == 0.0 ? 1.0 : std::sin(arg) / arg;
    const double r = x / halfSpan;
    return 2.0 * cutoff * sinc * besselI0(kaiserBeta * std::sqrt(1.0 - r * r)) / besselI0(kaiserBeta);
}

StepTable makeStepTable() {
    // The step response on a grid of 1/stepPhases of a sample, from where
    // it starts to where it has ended, by Simpson's rule, made to end at 1.
    const int low = -(halfSpan + 2), high = halfSpan + 2;
    const int points = (high - low) * stepPhases + 1;
    std::vector<double> step(static_cast<std::size_t>(points), 0.0);
    const double h = 1.0 / stepPhases;
    for (int g = 1; g < points; ++g) {
        const double x = low + (g - 1) * h;
        step[static_cast<std::size_t>(g)] = step[static_cast<std::size_t>(g - 1)] +
                                            h / 6.0 * (windowedSinc(x) + 4.0 * windowedSinc(x + h / 2) + windowedSinc(x + h));
    }
    const double total = step.back();
    double overshoot = 0.0;
    for (double& value : step) {
        value /= total;
        overshoot = std::max(overshoot, value - 1.0);
    }
    const auto at = [&](int grid) { return step[static_cast<std::size_t>(grid - low * stepPhases)]; };

    // The level leaves room for a full step's overshoot, from one level
    // held long to the other, past the DC blocker.
    StepTable table{};
    table.overshoot = overshoot;
    const int level = static_cast<int>(std::floor((peakSample - 2) / (1.0 + overshoot)));
    table.stepSize = level << fractionBits;
    // An edge at sample whole + phase / stepPhases adds row[k] to sample
    // whole - halfSpan + k: the step's rise from the sample before to it.
    for (int phase = 0; phase < stepPhases; ++phase) {
        std::array<std::int32_t, stepTaps> row;
        std::int64_t sum = 0;
        std::size_t largest = 0;
        for (int k = 0; k < stepTaps; ++k) {
            const int grid = (k - halfSpan) * stepPhases - phase;
            const double rise = at(grid) - at(grid - stepPhases);
            row[static_cast<std::size_t>(k)] = static_cast<std::int32_t>(std::lround(rise * table.stepSize));
            sum += row[static_cast<std::size_t>(k)];
            if (std::abs(row[static_cast<std::size_t>(k)]) > std::abs(row[largest])) largest = static_cast<std::size_t>(k);
        }
        // Every row adds up to the step exactly, so the running sum comes
        // back to the level however many edges pass.
        row[largest] += static_cast<std::int32_t>(table.stepSize - sum);
        for (std::size_t shift = 0; shift < groupLength; ++shift)
            std::copy(row.begin(), row.end(), table.rows[static_cast<std::size_t>(phase)][shift].begin() + static_cast<long>(shift));
    }
    return table;
}

const StepTable& stepTable() {
    static const StepTable table = makeStepTable();
    return table;
}

// Gives the sink the samples before target, moving the buffer on by whole
// groups unless this is the end.
bool emitUpTo(BandLimitedSteps& steps, std::int64_t target, bool end) {
    constexpr double unit = 1.0 / (1 << fractionBits);
    // Rounding by truncation of a positive number: no branch on the sign.
    constexpr double offset = 32768.5;
    while (steps.first < target && !steps.refused) {
        std::size_t count = static_cast<std::size_t>(std::min<std::int64_t>(target - steps.first, blockLength));
        if (!end) count -= count % groupLength;
        if (count == 0) break;
        // The samples before the song are summed, not given.
        const std::size_t given = steps.first >= 0 ? 0 : static_cast<std::size_t>(std::min<std::int64_t>(-steps.first, static_cast<std::int64_t>(count)));
        std::int64_t sum = steps.sum;
        double lastInput = steps.lastInput, lastOutput = steps.lastOutput;
        const double pole = steps.blockerPole;
        const std::int32_t* d = steps.differences.data();
        std::int16_t* out = steps.block.data();
        for (std::size_t i = 0; i < count; ++i) {
            sum += d[i];
            const double input = static_cast<double>(sum) * unit;
            const double output = input - lastInput + pole * lastOutput;
            lastInput = input;
            lastOutput = output;
            const double clamped = std::min<double>(peakSample, std::max<double>(-peakSample, output));
            out[i] = static_cast<std::int16_t>(static_cast<int>(clamped + offset) - 32768);
        }
        steps.sum = sum;
        steps.lastInput = lastInput;
        steps.lastOutput = lastOutput;
        if (count > given && !(*steps.sink)(out + given, count - given)) steps.refused = true;
        std::int32_t* buffer = steps.differences.data();
        std::memmove(buffer, buffer + count, (bufferLength - count) * sizeof *buffer);
        std::fill(buffer + (bufferLength - count), buffer + bufferLength, 0);
        steps.first += static_cast<std::int64_t>(count);
    }
    return !steps.refused;
}

}  // namespace

BandLimitedSteps startSteps(int rate, std::int64_t count, const SampleSink& sink) {
    BandLimitedSteps steps{};
    steps.table = stepTable().rows.data();
    steps.sink = &sink;
    steps.samplesPerTState = static_cast<double>(rate) / static_cast<double>(tStatesPerSecond);
    steps.blockerPole = std::exp(-2.0 * M_PI * blockerHertz / rate);
    steps.first = -stepTaps;  // room for the steps of edges at the very start
    steps.count = count;
    steps.differences.assign(bufferLength, 0);
    steps.block.assign(blockLength, 0);
    return steps;
}

bool addEdge(BandLimitedSteps& steps, std::uint64_t tState, bool high) {
    if (high == steps.high) return !steps.refused;
    steps.high = high;
    // The edge's place to the nearest 1/stepPhases of a sample.
    const std::int64_t place =
        static_cast<std::int64_t>(static_cast<double>(tState) * steps.samplesPerTState * stepPhases + 0.5);
    // An edge before the buffer (out of order) is taken at its start.
    const std::int64_t start = std::max(place / stepPhases - halfSpan, steps.first);
    if (start >= steps.count) return !steps.refused;
    if (start - steps.first + shiftedTaps > static_cast<std::int64_t>(bufferLength) && !emitUpTo(steps, start, false))
        return false;
    const std::size_t offset = static_cast<std::size_t>(start - steps.first);
    std::int32_t* d = steps.differences.data() + (offset - offset % groupLength);
    const std::int32_t* row = steps.table[static_cast<std::size_t>(place % stepPhases)][offset % groupLength].data();
    if (high)
        for (int k = 0; k < shiftedTaps; ++k) d[k] += row[k];
    else
        for (int k = 0; k < shiftedTaps; ++k) d[k] -= row[k];
    return !steps.refused;
}

bool finishSteps(BandLimitedSteps& steps) { return emitUpTo(steps, steps.count, true); }

double stepOvershoot() { return stepTable().overshoot; }
