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

// What a pattern's tempo effects do to the tempo it starts with: the last
// speed and the last BPM it sets, -1 where it sets none. The tempo carries
// from pattern to pattern through these.
struct TempoChange {
    std::int32_t speed = -1;
    std::int32_t bpm = -1;
};

// Takes a cell's tempo effect, if it has one, without a branch: the cells
// of a pattern follow no pattern a branch predictor could learn.
inline void takeTempoEffect(TempoChange& change, const PatternCell& cell) {
    const std::int32_t param = cell.effectParam;
    const std::int32_t isTempo = cell.effectType == xm::setSpeedOrBpm;
    change.speed ^= (change.speed ^ param) & -(isTempo & (param < xm::firstBpm));
    change.bpm ^= (change.bpm ^ param) & -(isTempo & (param >= xm::firstBpm));
}

inline TempoState afterPattern(TempoState state, const TempoChange& change) {
    if (change.speed >= 0) state.speed = change.speed;
    if (change.bpm >= 0) state.bpm = change.bpm;
    return state;
}

struct TempoWord {
    std::int32_t value;  // 256 + row length in steps of 11/140000 s, its low byte never 0
    bool fits;           // fits the engine's 16 bits; false also for a BPM of 0 (value 0xFFFF)
};

TempoWord computeTempoWord(const TempoState& state);
