// Row lengths: the speed and BPM in force for each pattern, and the tempo
// word that the engine takes for them.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "module_reader.h"

struct TempoState {
    std::int32_t speed;  // ticks per row
    std::int32_t bpm;
};

TempoState initialTempo(const ModuleHeader& header);

// What a pattern's tempo effects do to the tempo it starts with: the last
// speed and the last BPM it sets, -1 where it sets none. The tempo carries
// from pattern to pattern through these.
enum TempoSlot : std::size_t { NoTempo, Speed, Bpm };

struct TempoChange {
    std::array<std::int32_t, 3> slot{-1, -1, -1};  // by TempoSlot; NoTempo's takes what sets neither
};

// Which slot a cell's effect parameter goes to.
inline TempoSlot tempoSlotOf(const PatternCell& cell) {
    const unsigned isTempo = cell.effectType == xm::setSpeedOrBpm;
    return static_cast<TempoSlot>(isTempo + (isTempo & (cell.effectParam >= xm::firstBpm)));
}

// Takes a cell's tempo effect, if it has one, with one store and no
// branch: the cells of a pattern follow no pattern a branch predictor could
// learn.
inline void takeTempoEffect(TempoChange& change, const PatternCell& cell) { change.slot[tempoSlotOf(cell)] = cell.effectParam; }

inline TempoState afterPattern(TempoState state, const TempoChange& change) {
    if (change.slot[Speed] >= 0) state.speed = change.slot[Speed];
    if (change.slot[Bpm] >= 0) state.bpm = change.slot[Bpm];
    return state;
}

struct TempoWord {
    std::int32_t value;  // 256 + row length in steps of 11/140000 s, its low byte never 0
    bool fits;           // fits the engine's 16 bits; false also for a BPM of 0 (value 0xFFFF)
};

TempoWord computeTempoWord(const TempoState& state);

struct ModuleLayout;

// Each pattern's tempo change, in pattern-number order, as the conversion
// reads them from every channel, for a module the conversion does not take.
std::vector<TempoChange> tempoChangesOf(const ModuleImage& image, const ModuleLayout& layout);
