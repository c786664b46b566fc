// What the cells of a module hold that the conversion drops or that
// surprises a musician, counted in a pass of its own over the cells:
// korvelplay's module checks read it. The pass only reads the module, so
// it can run beside the conversion.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "cell_rules.h"
#include "module_check.h"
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
    std::vector<TempoChange> tempoChanges;   // by pattern number, as the conversion reads them
    // Where the findings are, for the checks' fixes to name.
    std::array<bool, 256> ignoredInstruments{};  // by instrument: had a note the edition neither plays nor drums
    std::array<bool, 256> offKeyDrumNotes{};     // by note: the drum instrument had it off the drum keys
    // By channel, as far as a pattern's data reaches (a cell takes a byte
    // at least), not as far as the header's channel count.
    std::vector<bool> lateToneChannels;          // had a tone note past the eighth
    std::vector<long> lateNonDrumNotes;          // its notes that play no drum, past the eighth
    std::vector<std::uint8_t> kindsOfPattern;    // by pattern: the kinds found in it, one bit per CellFinding
};

// A tally with room for all the places it keeps, so that counting
// allocates nothing.
CellTally emptyTally();

// Counts every cell of the module whose image and layout checkModule gave
// into tally, one from emptyTally, as the edition's rules read the cells;
// the tempo changes are left to the conversion.
void tallyCells(CellTally& tally, const ModuleImage& image, const ModuleLayout& layout, const CellRules& rules);

// The patterns of a module that threads count together, each taking the
// next one no thread has taken.
struct PatternShare {
    std::atomic<std::size_t> next{0};
};

// Counts into tally, one from emptyTally, the patterns it takes from share
// until none is left; keeps no places. The tallies of all the threads,
// added with addTally, are the module's, but for the places that
// keepFirstPlaces then keeps.
void tallySharedPatterns(CellTally& tally, const ModuleImage& image, const ModuleLayout& layout, const CellRules& rules,
                         PatternShare& share);
void addTally(CellTally& tally, const CellTally& other);
void keepFirstPlaces(CellTally& tally, const ModuleImage& image, const ModuleLayout& layout, const CellRules& rules);
