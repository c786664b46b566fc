// Row lengths: the speed and BPM in force for each pattern, and the tempo
// word that the engine takes for them.
#pragma once

#include <cstdint>
#include <cstdio>

#include "module_reader.h"

struct TempoState {
    std::int32_t speed;  // ticks per row
    std::int32_t bpm;
};

TempoState initialTempo(const ModuleHeader& header);

// Applies the pattern's tempo effects (0x0F) in row-major order, every
// channel included: a parameter below 32 sets the speed, others the BPM.
void scanPatternTempo(const ModuleImage& image, const PatternLocation& location, int channelCount,
                      TempoState& state);

// The word 256 + row length in steps of 11/140000 s, made to have a nonzero
// low byte. A word outside 1..65536, or a BPM of 0 (word 0xFFFF), prints the
// tempo warning, with rowCount and channelCount in its row and chn fields.
std::int32_t computeTempoWord(const TempoState& state, int pattern, int rowCount, int channelCount,
                              std::FILE* console);
