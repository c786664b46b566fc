// Reads an XM module straight out of its bytes: the header fields the
// converter uses, the order table, the pattern headers and the cells.
// Every read outside the image, or outside a pattern's packed data when a
// cell is decoded, yields 0.
#pragma once

#include "drum_keys.h"
#include <array>
#include <cstddef>
#include <cstdint>

#include "engine_timing.h"
#include "xm_format.h"

// The module's bytes in file order, from its first byte on: the whole file
// or, when the converter loads it, as far as the patterns reach.
struct ModuleImage {
    const std::uint8_t* bytes;
    std::size_t size;
};

struct ModuleHeader {
    int songLength;
    int restartPosition;
    int channelCount;
    int patternCount;
    int defaultTempo;
    int defaultBpm;
};

struct PatternLocation {
    int rowCount;
    std::uint64_t dataOffset;  // the first cell
    std::uint64_t dataEnd;     // one past the packed data; the next pattern's header
};

struct PatternCell {
    std::uint8_t note;  // 0 none, 1..96 C-0..B-7, 97 key off
    std::uint8_t instrument;
    std::uint8_t effectType;
    std::uint8_t effectParam;
    std::uint8_t volume;  // the volume column; the conversion drops it
};

inline bool isNote(std::uint8_t note) { return note >= 1 && note <= xm::highestNote; }

inline bool isFineTune(const PatternCell& cell) {
    return cell.effectType == xm::extendedCommand && (cell.effectParam >> 4) == xm::fineTune;
}

// What E5x adds to a note value.
inline int fineTuneShift(const PatternCell& cell) { return (cell.effectParam & 0x0F) - 8; }

// For each note byte, its place among the drum keys, or -1.
constexpr std::array<std::int8_t, 256> drumKeyIndex = [] {
    std::array<std::int8_t, 256> index{};
    for (std::int8_t& i : index) i = -1;
    for (std::int8_t k = 0; k < drumCount; ++k) index[drumKeyNotes[k]] = k;
    return index;
}();

std::uint8_t byteAt(const ModuleImage& image, std::uint64_t offset);
std::uint16_t wordAt(const ModuleImage& image, std::uint64_t offset);
std::uint32_t longAt(const ModuleImage& image, std::uint64_t offset);

bool hasModuleSignature(const ModuleImage& image);
ModuleHeader readModuleHeader(const ModuleImage& image);
ModuleFormat moduleFormatOf(const ModuleImage& image);

// Where the next instrument header starts after the one at headerOffset,
// which has at least xm::instrumentFieldsRead bytes in the image: past its
// header and, when it has samples, their headers.
std::uint64_t nextInstrumentOffset(const ModuleImage& image, std::uint64_t headerOffset);

// The pattern number played at order position (0 to songLength - 1).
int orderEntry(const ModuleImage& image, int position);

// The first pattern header follows the module header, whose size field
// counts from its own offset.
std::uint64_t firstPatternOffset(const ModuleImage& image);

// The pattern whose header begins at headerOffset, in the module's format.
PatternLocation readPatternHeader(const ModuleImage& image, std::uint64_t headerOffset,
                                  const ModuleFormat& format = {false, false});

// Decodes the cell whose bytes begin at cell (at least longestCell of
// them) and moves offset past it.
inline PatternCell decodeCellBytes(const std::uint8_t* cell, std::uint64_t& offset) {
    const std::uint8_t first = cell[0];
    if ((first & xm::cellPacked) == 0) {
        offset += xm::unpackedCellLength;
        return {first, cell[1], cell[3], cell[4], cell[2]};
    }
    PatternCell fields{0, 0, 0, 0, 0};
    std::uint64_t at = 1;
    if (first & xm::cellHasNote) fields.note = cell[at++];
    if (first & xm::cellHasInstrument) fields.instrument = cell[at++];
    if (first & xm::cellHasVolume) fields.volume = cell[at++];
    if (first & xm::cellHasEffectType) fields.effectType = cell[at++];
    if (first & xm::cellHasEffectParam) fields.effectParam = cell[at++];
    offset += at;
    return fields;
}

// Copies the bytes of the cell at offset into cell, as many as lie before
// dataEnd and inside the image, and zeros for the rest.
void copyCellAtEdge(const ModuleImage& image, std::uint64_t offset, std::uint64_t dataEnd,
                    std::uint8_t (&cell)[xm::longestCell]);

// Decodes the cell at offset and moves offset past it. Bytes at or past
// dataEnd read as 0, so the cells there are empty.
inline PatternCell decodeCell(const ModuleImage& image, std::uint64_t& offset, std::uint64_t dataEnd) {
    const bool inside = dataEnd <= image.size && offset < dataEnd && dataEnd - offset >= xm::longestCell;
    std::uint8_t edge[xm::longestCell];
    if (!inside) copyCellAtEdge(image, offset, dataEnd, edge);
    return decodeCellBytes(inside ? image.bytes + offset : edge, offset);
}
