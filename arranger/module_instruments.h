// The instruments of an XM module and the start of each sample's sound, as
// far as the arranger needs them to tell a tone from a drum: the
// note-to-sample map, each sample's loop, pitch and its first frames.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "module_check.h"

struct ModuleSample {
    std::string name;
    std::uint32_t frames = 0;      // in the file
    bool looped = false;
    bool wide = false;             // 16-bit frames
    bool packed = false;           // 4-bit deltas through a table of 16, as ModPlug packs 8-bit samples
    int relativeNote = 0;          // semitones from C-4 at 8363 Hz
    int fineTune = 0;              // 1/128 semitone
    std::vector<float> sound;      // the first frames (at most soundFramesKept), -1 to 1
};

struct ModuleInstrument {
    std::string name;
    std::array<std::uint8_t, 96> sampleOfNote{};  // for each note, the sample it plays
    std::vector<ModuleSample> samples;
};

constexpr std::size_t soundFramesKept = 1 << 16;

// Instrument i + 1 at index i. Where the file ends early, the instruments
// and samples it does not hold are left out.
std::vector<ModuleInstrument> readInstruments(const ModuleImage& image, const ModuleLayout& layout);
