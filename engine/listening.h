// What of a song is heard: the tone channels and the drums silenced, by
// --solo and --mute, and the order position --from starts at. The audio
// and the piano roll follow it; the report and the checks describe the
// song and do not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Bit c stands for tone channel c + 1, drumsBit for the drums.
constexpr unsigned drumsBit = 1u << 8;
constexpr unsigned everyPart = 0x1FFu;

struct Listening {
    unsigned silenced = 0;  // the parts whose bits are set play nothing
    std::size_t from = 0;   // the order position the first pass starts at
};

inline bool heard(const Listening& listening, unsigned part) { return (listening.silenced & part) == 0; }

// The parts a list such as "1,3,drums" names, as bits; false for a list
// that names anything but channels 1 to 8 and "drums".
bool parsePartList(const std::string& text, unsigned& parts);
