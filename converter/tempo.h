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

// A tempo effect (0x0F) with a parameter below 32 sets the speed, any
// other sets the BPM.
constexpr std::uint8_t setSpeedOrBpm = 0x0F;

struct TempoWord {
    std::int32_t value;  // 256 + row length in steps of 11/140000 s, its low byte never 0
    bool fits;           // fits the engine's 16 bits; false also for a BPM of 0 (value 0xFFFF)
};

TempoWord computeTempoWord(const TempoState& state);
