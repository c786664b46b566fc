#include "note_table.h"

NoteValueTable buildNoteValueTable() {
    NoteValueTable table{};
    double divisor = 32.0;
    for (int octave = 0; octave < 8; ++octave) {
        for (int semitone = 0; semitone < 12; ++semitone) {
            double frequency = baseFrequencies[semitone] / divisor;
            double period = noteClock / frequency;
            // Periods of 240 steps or more are too low for the engine.
            table[static_cast<std::size_t>(12 * octave + semitone)] =
                period >= 240.0 ? 0 : static_cast<std::uint8_t>(period);
        }
        divisor /= 2.0;
    }
    return table;
}
