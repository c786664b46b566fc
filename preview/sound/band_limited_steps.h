// A 1-bit signal, given by its edges at T-states of the 3.5 MHz clock, as
// 16-bit samples at an output rate. Each edge adds a band-limited step: the
// step response of a Kaiser-windowed sinc low-pass below the output rate's
// Nyquist frequency, taken from a precomputed table of 256 sub-sample
// phases and added into a buffer of differences that a running sum turns
// into the signal. So nothing above the output band aliases into it, and
// the cost goes with the number of edges plus a few operations a sample.
// A DC blocker (a one-pole high-pass at 20 Hz) centres the sound: a signal
// that holds still gives 0. A full step, from one level held long to the
// other, overshoot and all, stays below -1 dBFS; edges that ring together
// further are held there.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine_timing.h"
constexpr int peakSample = 29204;  // -1 dBFS at 16 bits

// Takes each block of samples; false stops the rendering.
using SampleSink = std::function<bool(const std::int16_t* samples, std::size_t count)>;

// The step's table: stepTaps differences for each of stepPhases phases,
// each kept at the four shifts within a group of four samples.
constexpr int stepTaps = 24;
constexpr int stepPhases = 256;
constexpr int stepGroup = 4;
using ShiftedSteps = std::array<std::array<std::int32_t, stepTaps + stepGroup>, stepGroup>;

struct BandLimitedSteps {
    const SampleSink* sink;
    const ShiftedSteps* table;  // by phase
    double samplesPerTState;
    double blockerPole;      // the DC blocker's feedback
    std::int64_t first;      // the output sample that differences[0] stands for
    std::int64_t count;      // the samples the sink is given, from 0
    std::vector<std::int32_t> differences;
    std::vector<std::int16_t> block;
    std::int64_t sum;        // the running sum: the band-limited signal, in table units
    double lastInput;        // the DC blocker's state
    double lastOutput;
    bool high;               // the signal's level after the last edge
    bool refused;            // the sink refused a block
};

// A signal that starts low at T-state 0, rendered at rate samples a second
// into sink, which must outlive it: count samples, no more and no fewer.
BandLimitedSteps startSteps(int rate, std::int64_t count, const SampleSink& sink);

// The signal goes to level high at tState, which follows the last edge's;
// an edge to the level it already has, or past the last sample, changes
// nothing. Gives false once the sink has refused a block.
bool addEdge(BandLimitedSteps& steps, std::uint64_t tState, bool high);

// Gives the sink the samples still held, up to the count; false when the
// sink refused a block.
bool finishSteps(BandLimitedSteps& steps);

// The step's peak and trough beyond the levels it joins, as shares of the
// step: what the level of a full step leaves room for.
double stepOvershoot();
