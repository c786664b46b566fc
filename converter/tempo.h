// Row lengths: the speed and BPM in force for each pattern, and the tempo
// word that the engine takes for them.
#pragma once

#include <cstdint>

#include "module_reader.h"

struct TempoState {
    std::int32_t speed;  // ticks per row
    std::int32_t bpm;
};

TempoState initialTempo(const ModuleHeader& header);

constexpr std::uint8_t setSpeedOrBpm = 0x0F;

// A tempo effect (0x0F) with a parameter below 32 sets the speed, any
// other sets the BPM; other cells change nothing.
inline void applyTempoEffect(TempoState& state, const PatternCell& cell) {
    if (cell.effectType != setSpeedOrBpm) return;
    if (cell.effectParam < 32)
        state.speed = cell.effectParam;
    else
        state.bpm = cell.effectParam;
}

// Applies the pattern's tempo effects in row-major order, every channel
// included, so that the last one wins.
void scanPatternTempo(const ModuleImage& image, const PatternLocation& location, int channelCount,
                      TempoState& state);

struct TempoWord {
    std::int32_t value;  // 256 + row length in steps of 11/140000 s, its low byte never 0
    bool fits;           // fits the engine's 16 bits; false also for a BPM of 0 (value 0xFFFF)
};

TempoWord computeTempoWord(const TempoState& state);
