// A module played as a tracker plays it, one pass: the order list from its
// first position, each row with the speed and BPM in force there, and the
// effects that move a tracker through the song: pattern break (Dxx),
// position jump (Bxx), pattern loop (E6x) and pattern delay (EEx). The
// pass ends where the song comes back to a row it has played. As in
// FastTracker 2, F00 changes nothing, a header's speed 0 plays as 6 and
// its BPM 0 as 125, and a pattern of 0 rows plays 64.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "module_check.h"

struct TrackerRow {
    int position;
    int pattern;  // at or past the pattern count for a missing one, which plays 64 empty rows
    int row;
    std::int32_t speed;  // ticks per row, in force for the row
    std::int32_t bpm;
    int delay;  // the row's extra lengths from a pattern delay, 0 for none
};

struct TrackerWalk {
    std::vector<TrackerRow> rows;  // in play order
    std::size_t loopRow;           // the row the song goes on with after the pass
    bool complete;                 // false when the pass was cut at the row limit
};

// The longest pass walked unless a walk names its own limit: some five
// hours of the fastest rows.
constexpr std::size_t trackerRowLimit = std::size_t{1} << 20;

// Where a pass ended: cut at the row limit, or back at a row it played.
struct TrackerPassEnd {
    bool complete;
    int position;  // the row it came back to, when complete
    int row;
};

// Takes the rows of a pass in play order, some at a time.
using TrackerRowSink = std::function<void(const TrackerRow* rows, std::size_t count)>;

// The pass, its rows given to played as they are reached, none kept; cut
// after rowLimit rows.
TrackerPassEnd walkTrackerRows(const ModuleImage& image, const ModuleLayout& layout, const TrackerRowSink& played,
                               std::size_t rowLimit = trackerRowLimit);

// The pass with its rows kept.
TrackerWalk walkAsTracker(const ModuleImage& image, const ModuleLayout& layout);

// A row's length in seconds: speed ticks of 2.5 / BPM seconds, as many
// times over as its delay adds. A BPM of 0 counts as no time.
inline double trackerRowSeconds(const TrackerRow& row) {
    if (row.bpm <= 0) return 0;
    return row.speed * 2.5 / row.bpm * (1 + row.delay);
}

double trackerSeconds(const TrackerWalk& walk);

// The rows of the pattern at a position: its row count, 64 for a pattern
// without rows or a missing one.
int rowsOfPattern(const ModuleLayout& layout, int pattern);
