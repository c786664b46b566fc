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
    bool pingPong = false;         // the loop plays forth and back
    std::uint32_t loopStart = 0;   // frames
    std::uint32_t loopFrames = 0;
    int volume = xm::mostVolume;   // 0 to 64
    bool wide = false;             // 16-bit frames
    bool packed = false;           // 4-bit deltas through a table of 16, as ModPlug packs 8-bit samples
    int relativeNote = 0;          // semitones from C-4 at 8363 Hz
    int fineTune = 0;              // 1/128 semitone
    std::vector<float> sound;      // the first frames (at most soundFramesKept), -1 to 1
};

// A point of a volume envelope: the tick and the volume there (0 to 64).
struct EnvelopePoint {
    int tick;
    int volume;
};

struct ModuleInstrument {
    std::string name;
    std::array<std::uint8_t, xm::noteSampleMapLength> sampleOfNote{};  // for each note, the sample it plays
    std::vector<EnvelopePoint> envelope;          // empty where the volume envelope is off
    bool sustained = false;                       // the envelope holds at a sustain point until key off
    bool envelopeLoops = false;
    int fadeOut = 0;                              // volume lost a tick after key off, of 65536
    std::vector<ModuleSample> samples;
};

constexpr std::size_t soundFramesKept = 1 << 16;

// Instrument i + 1 at index i. Where the file ends early, the instruments
// and samples it does not hold are left out.
std::vector<ModuleInstrument> readInstruments(const ModuleImage& image, const ModuleLayout& layout);
