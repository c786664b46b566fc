#include "note_table.h"

#include "engine_timing.h"

namespace {

// The octave C7 to B7 in hertz, C first.
constexpr double baseFrequencies[12] = {2093.0, 2217.4, 2349.2, 2489.0, 2637.0, 2793.8,
                                        2960.0, 3136.0, 3322.4, 3520.0, 3729.2, 3951.0};

}  // namespace

NoteValueTable buildNoteValueTable() {
    NoteValueTable table{};
    double divisor = 32.0;
    for (int octave = 0; octave < 8; ++octave) {
        for (int semitone = 0; semitone < 12; ++semitone) {
            double frequency = baseFrequencies[semitone] / divisor;
            double period = noteStepsPerSecond / frequency;
            // Periods of 240 steps or more are too low for the engine.
            table[static_cast<std::size_t>(12 * octave + semitone)] =
                period >= 240.0 ? 0 : static_cast<std::uint8_t>(period);
        }
        divisor /= 2.0;
    }
    return table;
}
