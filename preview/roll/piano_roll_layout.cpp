/*
 * Walks the pass once, splitting it into pages and noting the lowest and highest pitch. Before a
 * row is taken in, its end time and new elements are tested against the page's limits; if either
 * is passed, the page closes at the row's start and the row opens the next one.
 */
#include "piano_roll_layout.h"

#include <algorithm>
#include <array>

#include "played_rows.h"

namespace {

constexpr std::int64_t pageUnits = 120 * timeUnitsPerSecond;
constexpr long pageElements = 20000;  // notes and drums a page holds at most

}  // namespace

RollLayout layOutPianoRoll(const Song& song, const Listening& listening, std::size_t maxPages) {
    RollLayout layout;
    std::vector<RollPage>& pages = layout.pages;
    pages.push_back({0, 0, listening.from, 0, {}});
    long elements = 0;
    int lowest = 200, highest = 0;
    std::array<HeldNote, toneChannels> held{};
    const std::int64_t total = forEachPlayedRow(
        song, listening.from,
        [&](std::size_t position, const SongPattern& pattern, std::size_t r, std::int64_t time, const SongRow* row) {
            // Counts what the row would start: its drum, and each channel whose value changes to a
            // note. A change to 0 only ends a note, so it adds nothing.
            long added = row != nullptr && row->hasDrum ? 1 : 0;
            for (std::size_t c = 0; c < toneChannels; ++c) {
                const std::uint8_t value = valueOf(row, c);
                if (value != 0) {
                    lowest = std::min(lowest, notePitch(value));
                    highest = std::max(highest, notePitch(value));
                }
                if (value != held[c].value && value != 0) ++added;
            }
            const std::int64_t end = time + rowUnits(pattern.tempoWord);
            // The first test lets a page's first row in whatever its length, so no page closes
            // empty and the walk moves on even if one row passes a limit.
            if (time > pages.back().start && (end - pages.back().start > pageUnits || elements + added > pageElements)) {
                pages.back().end = time;
                // The page starts with what is held before its first row.
                pages.push_back({time, 0, position, r, held});
                // The page beyond the limit stays in the list with its end equal to its start, as
                // the sign of where the walk stopped.
                if (pages.size() > maxPages) {
                    pages.back().end = time;
                    layout.complete = false;
                    return false;
                }
                elements = 0;
                // The notes held into a new page are drawn on it again.
                for (std::size_t c = 0; c < toneChannels; ++c)
                    added += valueOf(row, c) != 0 ? 1 : 0;
            }
            // Must come after the page break, which copies held as it stood before this row. An
            // unchanged value keeps its old start, so equal values in a run of rows are one long
            // note.
            for (std::size_t c = 0; c < toneChannels; ++c)
                if (valueOf(row, c) != held[c].value) held[c] = {valueOf(row, c), time, position, &pattern, r};
            elements += added;
            return true;
        });
    if (layout.complete) pages.back().end = total;
    // With no note the starting bounds are still crossed; 60 for both then gives the octave 60 to
    // 71.
    if (highest < lowest) lowest = highest = 60;
    // Pitches 62 to 74 widen to 60 to 83: 62 - 2, and 74 + 11 - 2.
    layout.lowest = lowest - lowest % 12;  // whole octaves, each named at its C
    layout.highest = highest + 11 - highest % 12;
    return layout;
}
