/*
 * Gives the struck notes their final pitch in two passes. First each lane's strikes are gathered
 * into a line, moved whole or by phrase, and the new notes kept by strike index. Then the rows
 * look up their notes through those indices, which is why the lanes must all be placed before the
 * rows are touched.
 */
#include "octave_moves.h"

#include "note_table.h"

namespace {

// Lane's line, each note placed into placed at its strike's index.
void placeLane(int lane, const std::vector<Strike>& strikes, const PlayableNotes& playable, const NoteValueTable& values,
               std::vector<int>& placed, Arrangement& result) {
    std::vector<LineNote> line;
    // Leads from a place in line back to the index in strikes: where a lane owns strikes 3 and 7,
    // its second note lands in placed[7].
    std::vector<std::size_t> of;
    for (std::size_t i = 0; i < strikes.size(); ++i)
        if (strikes[i].lane == lane) line.push_back({strikes[i].pitch, strikes[i].afterRest}), of.push_back(i);
    if (line.empty()) return;
    const PlacedLine moved = placeLine(line, playable);
    result.linesMovedWhole += moved.movedWhole;
    result.linesByPhrase += !moved.movedWhole;
    result.phrasesMoved += moved.phrasesMoved;
    result.intervals += moved.intervals;
    result.intervalsChanged += moved.intervalsChanged;
    for (std::size_t k = 0; k < line.size(); ++k) {
        const Strike& strike = strikes[of[k]];
        const int note = moved.notes[k];
        placed[of[k]] = note;
        if (moved.alone[k]) result.foldedAlone.add(strike.place);
        if (note > line[k].pitch) result.movedUp.add(strike.place);
        if (note < line[k].pitch) {
            result.movedDown.add(strike.place);
            // The table starts at note 1, so pitch 49 reads values[48]; a pitch outside the note
            // range reads as 0 and is not counted.
            const std::uint8_t value =
                line[k].pitch >= 1 && line[k].pitch <= xm::highestNote ? values[static_cast<std::size_t>(line[k].pitch - 1)] : 0;
            if (value >= 1 && value <= 9) ++result.misreadAvoided;
        }
    }
}

}  // namespace

void placeOctaves(const std::vector<Strike>& strikes, const PlayableNotes& playable, std::vector<FlatRow>& rows,
                  Arrangement& result) {
    const NoteValueTable values = buildNoteValueTable();
    std::vector<int> placed(strikes.size(), 0);
    for (int lane = 0; lane < toneChannels; ++lane) placeLane(lane, strikes, playable, values, placed, result);
    for (FlatRow& row : rows)
        for (std::size_t lane = 0; lane < toneChannels; ++lane) {
            // A negative index means no strike, so key offs keep their note. Where a new note
            // replaces a sounding one, strike and heldStrike differ, and each takes its own
            // strike's pitch.
            if (row.strike[lane] >= 0) row.lanes[lane].note = static_cast<std::uint8_t>(placed[static_cast<std::size_t>(row.strike[lane])]);
            if (row.heldStrike[lane] >= 0)
                row.held[lane].note = static_cast<std::uint8_t>(placed[static_cast<std::size_t>(row.heldStrike[lane])]);
        }
}
