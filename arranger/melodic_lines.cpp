/*
 * Places a line by counting how many notes a shift of whole octaves leaves playable, first for the
 * whole line, then phrase by phrase if some are left out. playableNotes builds the table these
 * counts consult, and placeLine runs the search with it. Notes that the phrase's best move still
 * misses are folded singly.
 */
#include "melodic_lines.h"

#include <cstdlib>

#include "note_table.h"
#include "played_value.h"

namespace {

constexpr int mostOctaves = 10;  // moves tried, up and down

// The range test comes first because a shifted pitch may lie outside the table.
bool fits(const PlayableNotes& playable, int note) { return note >= 1 && note <= 96 && playable[static_cast<std::size_t>(note)]; }

long fitting(const std::vector<LineNote>& line, std::size_t first, std::size_t end, int octaves,
             const PlayableNotes& playable) {
    long count = 0;
    for (std::size_t i = first; i < end; ++i) count += fits(playable, line[i].pitch + 12 * octaves);
    return count;
}

// The move that fits the most notes of first to end; of equals, the one
// nearest to toward, then the smaller.
int bestMove(const std::vector<LineNote>& line, std::size_t first, std::size_t end, int toward,
             const PlayableNotes& playable) {
    int best = 0;
    long most = -1;
    // Twice mostOctaves, since toward may be 10 and the far end, -10, is then 20 away. Only a
    // strictly higher count replaces the best, so the nearest move wins a tie, and the lower of
    // two equally near.
    for (int distance = 0; distance <= 2 * mostOctaves; ++distance)
        for (const int octaves : {toward - distance, toward + distance}) {
            if (std::abs(octaves) > mostOctaves) continue;
            const long count = fitting(line, first, end, octaves, playable);
            if (count > most) most = count, best = octaves;
        }
    return best;
}

// The note moved by the fewest octaves to where the player plays it; the
// note itself where no octave of it plays.
int foldedNote(int note, const PlayableNotes& playable) {
    for (int distance = 0; distance <= mostOctaves; ++distance)
        for (const int octaves : {-distance, distance})
            if (fits(playable, note + 12 * octaves)) return note + 12 * octaves;
    // A note with no playable octave is only clamped: 100 becomes 96.
    return note < 1 ? 1 : note > 96 ? 96 : note;
}

}  // namespace

PlayableNotes playableNotes(const EditionProfile& edition) {
    const NoteValueTable values = buildNoteValueTable();
    PlayableNotes playable{};
    for (int note = 1; note <= 96; ++note) {
        const int value = values[static_cast<std::size_t>(note - 1)];
        playable[static_cast<std::size_t>(note)] =
            value != 0 && playedValue(value) == value && value >= edition.noteFloor && value <= edition.noteCeiling;
    }
    return playable;
}

PlacedLine placeLine(const std::vector<LineNote>& line, const PlayableNotes& playable) {
    PlacedLine placed;
    placed.notes.resize(line.size());
    placed.alone.resize(line.size());
    const int whole = bestMove(line, 0, line.size(), 0, playable);
    // An empty line counts as moved whole, 0 of 0, and skips the loop.
    placed.movedWhole = fitting(line, 0, line.size(), whole, playable) == static_cast<long>(line.size());
    for (std::size_t first = 0; first < line.size();) {
        // Starting at first + 1 steps past the rest that opens this phrase, so each pass advances.
        std::size_t end = placed.movedWhole ? line.size() : first + 1;
        while (end < line.size() && !line[end].afterRest) ++end;
        const int octaves = placed.movedWhole ? whole : bestMove(line, first, end, whole, playable);
        placed.phrasesMoved += !placed.movedWhole && octaves != 0;
        for (std::size_t i = first; i < end; ++i) {
            const int note = line[i].pitch + 12 * octaves;
            const bool alone = !fits(playable, note);
            placed.notes[i] = alone ? foldedNote(note, playable) : note;
            placed.alone[i] = alone;
        }
        first = end;
    }
    for (std::size_t i = 1; i < line.size(); ++i) {
        ++placed.intervals;
        // Steps across rests count too. 60 to 64 with only the second note moved down an octave
        // turns 4 into -8: one change.
        placed.intervalsChanged += placed.notes[i] - placed.notes[i - 1] != line[i].pitch - line[i - 1].pitch;
    }
    return placed;
}
