// The drum keys: the white keys from C-4 to C-5 that play the drums, in the
// order of the edition's drum codes, as XM notes (1 is C-0); and a note's
// name as trackers show it. The converter, the piano roll and the arranger
// take them from here.
#pragma once

#include <cstdint>
#include <string>

#include "engine_timing.h"

constexpr std::uint8_t drumKeyNotes[drumCount] = {49, 51, 53, 54, 56, 58, 60, 61};

// The player's drum on each key, as messages name it; a command line
// writes the spaces as "-" ("closed-hat").
constexpr const char* drumNames[drumCount] = {"kick",    "snare",   "closed hat", "open hat",
                                              "low tom", "mid tom", "high tom",   "crash"};

// "C-4", "F#2": an XM note (1 to 96) as trackers name it.
inline std::string xmNoteName(int note) {
    static const char* const names[12] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};
    return names[(note - 1) % 12] + std::to_string((note - 1) / 12);
}
