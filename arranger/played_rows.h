// The song as a tracker plays it, row by row, remade into the arranged
// module's lanes: the kept channels' tones, one drum a row, and where a
// tracker ends each tone.
#pragma once

#include <vector>

#include "arranged_rows.h"
#include "edition_instruments.h"
#include "sound_roles.h"

struct PlayedRows {
    std::vector<FlatRow> rows;
    std::vector<Strike> strikes;  // the tone notes, whose notes are placed once every line is known
};

// Counts into result the notes kept and dropped and the key offs added.
PlayedRows remakePlayedRows(const TrackerWalk& walk, PatternCells& cells, const SoundTable& sounds, const Roles& roles,
                            Arrangement& result);
