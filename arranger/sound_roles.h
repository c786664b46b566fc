// The arrangement's roles: each sample an instrument plays becomes tone or
// drum by its sound and its notes, or as the options say.
#pragma once

#include <map>
#include <vector>

#include "arrangement.h"
#include "module_instruments.h"
#include "pattern_cells.h"
#include "tracker_walk.h"

// The sound a note plays: its instrument (the channel's last where the
// cell names none) and the sample the instrument maps the note to.
struct SoundKey {
    int instrument;
    int sample;
    bool operator<(const SoundKey& other) const {
        return instrument != other.instrument ? instrument < other.instrument : sample < other.sample;
    }
};

// The sounds the song's notes play, with their choices.
struct SoundTable {
    const std::vector<ModuleInstrument>& instruments;
    const std::vector<SoundChoice>& sounds;
    std::map<SoundKey, std::size_t> index;  // into sounds
};

// Counts the sounds the walk's notes play and chooses each one's role
// into sounds, in the order of their keys.
SoundTable chooseSounds(const std::vector<ModuleInstrument>& instruments, const TrackerWalk& walk, PatternCells& cells,
                        const ArrangeOptions& options, std::vector<SoundChoice>& sounds);

// The sound a note cell plays in channel c, whose last instrument the cell
// updates; a silent choice where the walk counted none.
const SoundChoice& soundAt(const SoundTable& table, std::vector<int>& last, std::size_t c, const PatternCell& cell);
