// Everything in which the two editions of the converter differ. Each
// program is built with one of the two profiles.
#pragma once

#include <array>
#include <cstdint>

// A set of instrument numbers, one bit each.
struct InstrumentSet {
    std::array<std::uint64_t, 4> bits;
};

constexpr InstrumentSet instrumentsBelow(unsigned count) {
    InstrumentSet set{};
    for (unsigned i = 0; i < count; ++i) set.bits[i >> 6] |= std::uint64_t{1} << (i & 63);
    return set;
}

constexpr InstrumentSet onlyInstrument(unsigned instrument) {
    InstrumentSet set{};
    set.bits[instrument >> 6] = std::uint64_t{1} << (instrument & 63);
    return set;
}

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

inline bool isToneInstrument(const EditionProfile& profile, std::uint8_t instrument) {
    return (profile.toneInstruments.bits[instrument >> 6] >> (instrument & 63)) & 1;
}
