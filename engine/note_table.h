// The engine's note values: for each of the 96 XM notes, the length of one
// period of its pitch in steps of 11/280000 second.
#pragma once

#include <array>
#include <cstdint>

// Entry i belongs to XM note i + 1 (C-0 to B-7).
using NoteValueTable = std::array<std::uint8_t, 96>;

NoteValueTable buildNoteValueTable();
