// Writes XM modules from a plain description: the header fields that
// matter to the converter, the order table, the patterns' cells, packed or
// unpacked, and instruments with 8-bit samples, which trackers and module
// players play and the converter skips; in the layout of version 1.04, or
// of 1.03 and 1.02, which keep the instruments before the patterns. The example tune's generator and
// the tests build their modules with it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "xm_format.h"

struct XmCell {
    std::uint8_t note = 0;  // 1..96 C-0..B-7, 97 key off
    std::uint8_t instrument = 0;
    std::uint8_t volume = 0;
    std::uint8_t effectType = 0;
    std::uint8_t effectParam = 0;
};

struct XmPattern {
    int rows = 64;
    std::vector<XmCell> cells;  // rows x channels, row-major; missing cells are empty
    bool packed = true;         // flag-byte cells, as trackers save them; else 5 bytes each
    std::optional<std::uint32_t> headerLength;  // the fields' size in the module's version unless set
    std::uint8_t packingType = 0;
    std::optional<std::vector<std::uint8_t>> data;  // packed data as given, in place of the cells
};

struct XmSample {
    std::string name;
    std::vector<std::int8_t> data;  // 8-bit signed sample values, written delta-encoded
    std::uint32_t loopStart = 0;
    std::uint32_t loopLength = 0;   // a forward loop when not 0
    std::uint8_t volume = 64;       // 0..64
    std::int8_t relativeNote = 0;   // semitones from C-4 played at 8363 Hz
    std::int8_t fineTune = 0;       // 1/128 semitone
};

// A point of a volume envelope: the tick and the volume (0..64) there.
struct XmEnvelopePoint {
    std::uint16_t tick = 0;
    std::uint16_t volume = 0;
};

struct XmInstrument {
    std::string name;                            // up to 22 characters
    std::vector<XmSample> samples;               // every note plays the first
    std::vector<XmEnvelopePoint> volumeEnvelope;  // up to 12 points; none: no envelope
};

struct XmModule {
    std::string name = "korvel test";
    // Up to 0x0103 the instrument headers come before the patterns and the
    // sample data after them, and in 0x0102 a pattern header keeps its row
    // count less one in a byte.
    std::uint16_t version = xm::currentVersion;
    int channels = 8;
    int restartPosition = 0;
    int defaultTempo = 6;
    int defaultBpm = 125;
    std::vector<std::uint8_t> orders = {0};
    std::optional<int> songLength;    // the order count unless set
    std::optional<int> patternCount;  // the pattern count unless set
    std::optional<std::uint32_t> headerSize;  // xm::fullHeaderSize, or for a compact header
                                              // xm::headerFieldsSize + song length, unless set
    bool compactHeader = false;       // store only the song's order positions
    std::vector<XmPattern> patterns;
    std::vector<XmInstrument> instruments;  // numbered from 1
};

// Sets one cell, growing the pattern's cell list as needed.
void setCell(XmPattern& pattern, int channels, int row, int channel, const XmCell& cell);

std::vector<std::uint8_t> writeXmModule(const XmModule& module);

// An XM note number from its tracker name, such as "C-4" or "F#5"; 0 when
// the name is not a note.
std::uint8_t noteNumber(const std::string& name);
