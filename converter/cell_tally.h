// What the cells of a module hold that the conversion drops or that
// surprises a musician, counted in the conversion's one pass over the
// cells when a caller asks for it: korvelplay's module checks read it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "cell_rules.h"
#include "tempo.h"

struct CellPlace {
    int pattern;
    int row;
    int channel;  // from 0
};

struct CellTally {
    static constexpr std::size_t placesKept = 6;
    std::array<long, cellFindingCount> counts{};
    std::array<std::vector<CellPlace>, cellFindingCount> places;  // the first placesKept of each
    std::array<bool, xm::highestNote + 1> toneNotesUsed{};  // by XM note, in the first eight channels
    std::array<long, 256> droppedEffects{};  // by effect type
    long volumeEntries = 0;
    std::vector<TempoChange> tempoChanges;   // by pattern number
};

// The counts while the cells pass, added into the tally at the end: plain
// histograms, which a cell adds one to without a test, and the few
// counts that can stay in registers.
struct CellCounter {
    std::array<long, 2 * toneInPlay> cells{};  // by the kinds a cell shows, + 16 for one with a volume
    std::array<long, 256> effects{};           // by effect type, every cell with an effect
    long keptFineTunes = 0;                    // fine-tunes of sounding tone notes, which the conversion reads
    unsigned placesWanted = (1u << cellFindingCount) - 1;  // one bit per kind whose places are not all kept
};

// Counts one cell. Only a finding whose places are still wanted takes a
// branch: the cells follow no pattern a branch predictor could learn.
inline void tallyCell(CellTally& tally, CellCounter& counter, const CellRules& rules, const PatternCell& cell,
                      const CellPlace& place, bool late) {
    const unsigned shows = rules.shows[late][rules.roleIndex[cell.instrument] + rules.noteKind[cell.note]];
    const unsigned found = shows & (toneInPlay - 1);
    ++counter.cells[found | (cell.volume != 0 ? toneInPlay : 0)];
    if ((found & counter.placesWanted) != 0)
        for (std::size_t kind = 0; kind < cellFindingCount; ++kind) {
            if (((found & counter.placesWanted) >> kind & 1u) == 0) continue;
            std::vector<CellPlace>& places = tally.places[kind];
            places.push_back(place);
            if (places.size() == CellTally::placesKept) counter.placesWanted &= ~(1u << kind);
        }
    const bool sounding = (shows & toneInPlay) != 0;
    tally.toneNotesUsed[sounding ? cell.note : 0] = true;
    counter.effects[cell.effectType] += (cell.effectType | cell.effectParam) != 0;
    counter.keptFineTunes += sounding & isFineTune(cell);
}

// Adds one pass's counts into the tally. The conversion reads every tempo
// effect and the fine-tunes of sounding notes; it drops every other effect.
inline void addCounts(CellTally& tally, const CellCounter& counter) {
    for (std::size_t bucket = 0; bucket < counter.cells.size(); ++bucket) {
        for (std::size_t kind = 0; kind < cellFindingCount; ++kind)
            if ((bucket >> kind) & 1u) tally.counts[kind] += counter.cells[bucket];
        if (bucket & toneInPlay) tally.volumeEntries += counter.cells[bucket];
    }
    for (std::size_t type = 0; type < counter.effects.size(); ++type)
        if (type != xm::setSpeedOrBpm) tally.droppedEffects[type] += counter.effects[type];
    tally.droppedEffects[xm::extendedCommand] -= counter.keptFineTunes;
}
