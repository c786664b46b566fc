// Everything in which the two editions of the converter differ. Each
// program is built with one of the two profiles.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

struct InstrumentSet {
    std::array<std::uint8_t, 4> members;
    std::size_t count;
};

struct EditionProfile {
    InstrumentSet toneInstruments;  // 0 stands for a cell that names no instrument
    std::uint8_t drumInstrument;
    std::array<std::uint8_t, 8> drumCodes;  // for C-4 D-4 E-4 F-4 G-4 A-4 B-4 C-5
    std::uint8_t endMarker;
    std::int32_t noteFloor;  // bounds of a fine-tuned note value
    std::int32_t noteCeiling;
};

extern const EditionProfile editionA;
extern const EditionProfile editionB;

bool isToneInstrument(const EditionProfile& profile, std::uint8_t instrument);
