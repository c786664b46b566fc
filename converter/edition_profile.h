// Everything in which the two editions of the converter differ. Each
// program is built with one of the two profiles.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>

// Instrument numbers, one bit each; 0 stands for a cell that names no instrument.
using InstrumentSet = std::bitset<256>;

struct EditionProfile {
    InstrumentSet toneInstruments;
    std::uint8_t drumInstrument;
    std::array<std::uint8_t, 8> drumCodes;  // for C-4 D-4 E-4 F-4 G-4 A-4 B-4 C-5
    std::uint8_t endMarker;
    std::int32_t noteFloor;  // bounds of a fine-tuned note value
    std::int32_t noteCeiling;
};

extern const EditionProfile editionA;
extern const EditionProfile editionB;

inline bool isToneInstrument(const EditionProfile& profile, std::uint8_t instrument) {
    return profile.toneInstruments[instrument];
}
