// Everything in which the two editions of the converter differ. Each
// program is built with one of the two profiles; korvelplay holds the one
// a song was converted with.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>

#include "engine_timing.h"

// Instrument numbers, one bit each; 0 stands for a cell that names no instrument.
using InstrumentSet = std::bitset<256>;

struct EditionProfile {
    InstrumentSet toneInstruments;
    std::uint8_t drumInstrument;
    std::array<std::uint8_t, drumCount> drumCodes;  // for C-4 D-4 E-4 F-4 G-4 A-4 B-4 C-5
    std::uint8_t endMarker;
    std::int32_t noteFloor;  // bounds of a fine-tuned note value
    std::int32_t noteCeiling;
    const char* name;  // "A" or "B", as messages name the edition
};

extern const EditionProfile editionA;
extern const EditionProfile editionB;

inline bool isToneInstrument(const EditionProfile& profile, std::uint8_t instrument) {
    return profile.toneInstruments[instrument];
}

// What the engine takes a row's first byte for. The bytes outside the note
// bounds (other than 0, silence) are the end marker and the drum range:
// edition A's #f0 to #fe, edition B's #02 to #09.
enum class RowStart { Note, Drum, End };

inline RowStart rowStartOf(const EditionProfile& profile, std::uint8_t byte) {
    if (byte == profile.endMarker) return RowStart::End;
    const bool note = byte == 0 || (byte >= profile.noteFloor && byte <= profile.noteCeiling);
    return note ? RowStart::Note : RowStart::Drum;
}

// Which of the eight drums a drum code is, 0 to 7; -1 for a byte that is
// none of the edition's codes.
inline int drumIndex(const EditionProfile& profile, std::uint8_t code) {
    for (int i = 0; i < drumCount; ++i)
        if (profile.drumCodes[static_cast<std::size_t>(i)] == code) return i;
    return -1;
}
