// Tone notes moved by whole octaves to where the player plays them at
// their pitch, a melodic line at a time, so that its intervals stay: a
// channel's whole line where one move fits it all, else each phrase
// between rests, moved as near the line's best move as it fits; a note
// is folded alone only where its phrase spans more than the player's range.
#pragma once

#include <array>
#include <vector>

#include "edition_profile.h"

// For each XM note 1 to 96 (index 0 unused), whether the player plays the
// converter's value for it at its pitch in the edition.
using PlayableNotes = std::array<bool, 97>;

PlayableNotes playableNotes(const EditionProfile& edition);

// A tone note of a line: its pitch as an XM note (the tracker's pitch,
// which may lie outside 1 to 96), and whether a rest comes before it.
struct LineNote {
    int pitch;
    bool afterRest;
};

struct PlacedLine {
    std::vector<int> notes;  // 1 to 96, one per note of the line
    std::vector<bool> alone;  // the notes folded alone
    bool movedWhole = false;  // one move of the whole line
    long phrasesMoved = 0;    // where it was not: the phrases moved
    long intervals = 0;       // between neighbouring notes
    long intervalsChanged = 0;
};

PlacedLine placeLine(const std::vector<LineNote>& line, const PlayableNotes& playable);
