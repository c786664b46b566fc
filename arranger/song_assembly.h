// The arrangement's assembly: the pieces of the song as the output's
// patterns, equal ones shared, its order list and loop, and at last the
// arranged module.
#pragma once

#include <set>
#include <vector>

#include "arranged_rows.h"
#include "edition_instruments.h"
#include "tracker_walk.h"

struct Assembled {
    std::vector<XmPattern> patterns;
    std::vector<int> order;        // pattern per position
    std::vector<int> sourceOrder;  // the original pattern each position plays
    std::vector<int> originalPosition;
    int loopPosition = 0;
    long struck = 0;  // held tones struck again where a pattern starts
};

// The song as it stands, with the original positions marked in
// droppedPositions left out (none where it is empty).
Assembled assemble(const std::vector<FlatRow>& rows, const TrackerWalk& walk, const std::vector<Piece>& pieces,
                   const Roles& roles, const std::vector<bool>& droppedPositions);

// The rows, their pieces and the song they assemble to.
struct SongPlan {
    std::vector<FlatRow> rows;
    std::vector<Piece> pieces;
    Assembled out;
};

// Drops repeats of patterns from the end, while the order list keeps one
// of each, until the song data takes at most maxBytes.
void dropRepeats(const ModuleImage& image, int songLength, const TrackerWalk& walk, const Roles& roles, long maxBytes,
                 SongPlan& plan, Arrangement& result);

// The order positions the walk plays.
std::set<int> positionsPlayedOf(const TrackerWalk& walk);

// The arranged module and the figures of its song data, into result.
void finishModule(const ModuleImage& image, const EditionProfile& edition, Assembled out, Arrangement& result);
