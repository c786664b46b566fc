// The module as a tracker plays it, as the module checks read it: one
// pass's play time and the visits to a pattern in which the speed or BPM
// changes, which the engine plays at one tempo. It only reads the module's
// bytes, so it runs beside the conversion; the checks set it against the
// tempo words the conversion writes.
#pragma once

#include <cstdint>
#include <vector>

#include "module_check.h"

// One visit to a pattern, at one position, in which the speed or BPM changes.
struct SpeedChangeVisit {
    int pattern;
    std::uint32_t rows;
    double seconds;  // the rows' length by the module's own ticks
};

// The speeds and BPMs of a pattern's first such visit, each ascending.
struct SpeedChangePlace {
    int pattern;
    int position;
    std::vector<std::int32_t> speeds, bpms;
};

// The most rows the checks walk: an order list of 256 patterns of 256 rows,
// the longest pass a module plays without loops, and some hours of music
// at any usual speed. Loops and jumps that play on past it cut the pass
// there.
constexpr std::size_t timedRowLimit = std::size_t{1} << 16;

struct TrackerTiming {
    double seconds = 0;    // one pass
    bool complete = true;  // false when the pass was cut at timedRowLimit
    std::vector<SpeedChangeVisit> changingVisits;  // in play order, of patterns the module has
    std::vector<bool> changing;                    // by pattern number: changes in some visit
    long changingPatterns = 0;
    std::vector<SpeedChangePlace> places;          // the first placesKept patterns that change, in play order
};

TrackerTiming timeAsTracker(const ModuleImage& image, const ModuleLayout& layout, std::size_t placesKept);
