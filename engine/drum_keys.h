// The drum keys: the white keys from C-4 to C-5 that play the drums, in the
// order of the edition's drum codes, as XM notes (1 is C-0), and the drums'
// names. The converter, the piano roll and the arranger take them from here.
#pragma once

#include <cstdint>

#include "engine_timing.h"
#include "note_names.h"

constexpr std::uint8_t drumKeyNotes[drumCount] = {49, 51, 53, 54, 56, 58, 60, 61};

// The player's drum on each key, as messages name it; a command line
// writes the spaces as "-" ("closed-hat").
constexpr const char* drumNames[drumCount] = {"kick",    "snare",   "closed hat", "open hat",
                                              "low tom", "mid tom", "high tom",   "crash"};

