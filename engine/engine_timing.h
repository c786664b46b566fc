// The engine's clock as the converter's tables count it: a note value is a
// period of that many note steps, a tempo word above 256 a row of that many
// row steps beyond 256; and the 48K Spectrum's clock that the player counts
// them in. Every other file takes these from here.
#pragma once

#include <cstdint>

constexpr double noteStepsPerSecond = 280000.0 / 11.0;  // a note step is 11/280000 s
constexpr double rowStepsPerMillisecond = 140.0 / 11.0;  // a row step is 11/140000 s

// Exact time: 1/560000 s, in which a row step and half a note step are
// whole numbers.
constexpr std::int64_t timeUnitsPerSecond = 560000;
constexpr std::int64_t timeUnitsPerRowStep = timeUnitsPerSecond * 11 / 140000;       // 44
constexpr std::int64_t timeUnitsPerHalfNoteStep = timeUnitsPerSecond * 11 / 560000;  // 11

// The 48K Spectrum's T-states a second.
constexpr std::int64_t tStatesPerSecond = 3500000;

// The tone channels a row holds, and the drums a drum byte chooses from.
constexpr int toneChannels = 8;
constexpr int drumCount = 8;
