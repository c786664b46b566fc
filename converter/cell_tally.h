// What the cells of a module hold that the conversion drops or that
// surprises a musician, counted in the conversion's one pass over the
// cells when a caller asks for it: korvelplay's module checks read it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "edition_profile.h"
#include "module_reader.h"
#include "note_table.h"
#include "tempo.h"

struct CellPlace {
    int pattern;
    int row;
    int channel;  // from 0
};

enum CellFinding : std::size_t { ToneBeyondEight, IgnoredInstrument, DrumOffKeys, SilentNote, cellFindingCount };

struct CellTally {
    static constexpr std::size_t placesKept = 6;
    std::array<long, cellFindingCount> counts{};
    std::array<std::vector<CellPlace>, cellFindingCount> places;  // the first placesKept of each
    std::array<bool, xm::highestNote + 1> toneNotesUsed{};  // by XM note, in the first eight channels
    std::array<long, 256> droppedEffects{};  // by effect type
    long volumeEntries = 0;
    std::vector<TempoChange> tempoChanges;   // by pattern number
};

// Counts one cell. Every test is a value, not a branch: the cells follow no
// pattern a branch predictor could learn. Only a finding whose places are
// still wanted takes a branch.
inline void tallyCell(CellTally& tally, const PatternCell& cell, const CellPlace& place, const NoteValueTable& notes,
                      const EditionProfile& profile) {
    const bool note = isNote(cell.note);
    const bool tone = note & isToneInstrument(profile, cell.instrument);
    const bool drumInstrument = cell.instrument == profile.drumInstrument;
    const bool early = place.channel < toneChannels;
    const std::uint8_t value = notes[note ? cell.note - 1u : 0u];
    const bool beyondEight = tone & !early;
    const bool ignored = note & !tone & !drumInstrument;
    const bool offKeys = note & drumInstrument & (drumKeyIndex[cell.note] < 0);
    const bool silent = tone & early & (value == 0);
    const bool found[cellFindingCount] = {beyondEight, ignored, offKeys, silent};
    for (std::size_t kind = 0; kind < cellFindingCount; ++kind) {
        tally.counts[kind] += found[kind];
        if (found[kind] & (tally.counts[kind] <= static_cast<long>(CellTally::placesKept)))
            tally.places[kind].push_back(place);
    }
    tally.toneNotesUsed[(tone & early) ? cell.note : 0] = true;
    const bool fineTune = isFineTune(cell) & tone & early;
    const bool tempo = cell.effectType == xm::setSpeedOrBpm;
    tally.droppedEffects[cell.effectType] += ((cell.effectType | cell.effectParam) != 0) & !tempo & !fineTune;
    tally.volumeEntries += cell.volume != 0;
}
