// The engine's note values: for each of the 96 XM notes, the length of one
// period of its pitch in steps of the note clock.
#pragma once

#include <array>
#include <cstdint>

// Entry i belongs to XM note i + 1 (C-0 to B-7).
using NoteValueTable = std::array<std::uint8_t, 96>;

// The octave C7 to B7 in hertz, C first.
constexpr double baseFrequencies[12] = {2093.0, 2217.4, 2349.2, 2489.0, 2637.0, 2793.8,
                                        2960.0, 3136.0, 3322.4, 3520.0, 3729.2, 3951.0};
constexpr double noteClock = 25454.545454545456;  // 280000 / 11

NoteValueTable buildNoteValueTable();
