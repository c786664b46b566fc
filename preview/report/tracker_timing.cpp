/*
 * Goes through a module's rows once in play order, adding up the play time and gathering rows in a
 * run at one order position into a visit. When the position changes, the finished visit goes to
 * endVisit, which records it if its speed or BPM took more than one value. The last visit has no
 * row after it, so it is ended once more after the walk.
 */
#include "tracker_timing.h"

#include <algorithm>
#include <bitset>

#include "tracker_walk.h"

namespace {

// The speeds or BPMs of a visit, none negative: a tempo effect sets values
// below 256, only the module's header (16 bits) larger ones.
struct ValuesUsed {
    std::bitset<256> small;
    std::vector<std::int32_t> large;  // ascending

    void add(std::int32_t value) {
        if (value < 256) {
            small.set(static_cast<std::size_t>(value));
            return;
        }
        // Inserting at the lower bound keeps the list sorted and free of duplicates, so count()
        // gives distinct values: adding 300, 260, 300 leaves 260, 300.
        const auto at = std::lower_bound(large.begin(), large.end(), value);
        if (at == large.end() || *at != value) large.insert(at, value);
    }
    std::size_t count() const { return small.count() + large.size(); }
    std::vector<std::int32_t> ascending() const {
        std::vector<std::int32_t> values;
        for (std::size_t value = 0; value < small.size(); ++value)
            if (small[value]) values.push_back(static_cast<std::int32_t>(value));
        // What is in large is 256 or more, so appending it after the small values keeps the whole
        // list ascending.
        values.insert(values.end(), large.begin(), large.end());
        return values;
    }
};

// The rows of one position in turn, from the first: the pattern's visit.
struct Visit {
    int position = -1;
    int pattern = 0;
    std::uint32_t rows = 0;
    double seconds = 0;
    ValuesUsed speeds, bpms;
};

void endVisit(TrackerTiming& timing, const Visit& visit, std::size_t patternCount, std::size_t placesKept) {
    // The placeholder visit that stands before the first row has no rows and is dropped here.
    if (visit.rows == 0 || (visit.speeds.count() < 2 && visit.bpms.count() < 2)) return;
    const auto pattern = static_cast<std::size_t>(visit.pattern);
    // Keeps the index into changing in range; a negative number turns into a huge one and is
    // dropped too.
    if (pattern >= patternCount) return;
    timing.changingVisits.push_back({visit.pattern, visit.rows, visit.seconds});
    // Later visits of the same pattern still count in changingVisits, but the pattern is counted
    // and its place listed once.
    if (timing.changing[pattern]) return;
    timing.changing[pattern] = true;
    ++timing.changingPatterns;
    if (timing.places.size() < placesKept)
        timing.places.push_back({visit.pattern, visit.position, visit.speeds.ascending(), visit.bpms.ascending()});
}

}  // namespace

TrackerTiming timeAsTracker(const ModuleImage& image, const ModuleLayout& layout, std::size_t placesKept) {
    TrackerTiming timing;
    const std::size_t patternCount = layout.patterns.size();
    timing.changing.assign(patternCount, false);
    Visit visit;
    // Rows come in batches; the visit is kept outside the callback so that it can run on from one
    // batch into the next.
    const TrackerPassEnd end = walkTrackerRows(image, layout, [&](const TrackerRow* rows, std::size_t count) {
        for (const TrackerRow* row = rows; row != rows + count; ++row) {
            const double seconds = trackerRowSeconds(*row);
            timing.seconds += seconds;
            if (row->position != visit.position) {
                endVisit(timing, visit, patternCount, placesKept);
                visit = Visit{};
                visit.position = row->position;
                visit.pattern = row->pattern;
            }
            visit.speeds.add(row->speed);
            visit.bpms.add(row->bpm);
            visit.seconds += seconds;
            ++visit.rows;
        }
    }, timedRowLimit);
    endVisit(timing, visit, patternCount, placesKept);
    timing.complete = end.complete;
    return timing;
}
