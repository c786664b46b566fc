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

// The module's bytes in file order, from its first byte on: the whole file
// or, when the converter loads it, as far as the patterns reach.
struct ModuleImage {
    const std::uint8_t* bytes;
    std::size_t size;
};

// Where the XM format keeps what the converter reads. Offsets of the
// module header count from the file's start, those of a pattern header
// from the pattern header's first byte.
namespace xm {
constexpr char idText[] = "Extended Module: ";
constexpr std::size_t idTextLength = 17;
constexpr std::uint64_t version = 0x3A;     // 16 bits: 0x0104 for 1.04
constexpr std::uint64_t headerSize = 0x3C;  // 32 bits, counted from its own offset
constexpr std::uint64_t songLength = 0x40;
constexpr std::uint64_t restartPosition = 0x42;
constexpr std::uint64_t channelCount = 0x44;
constexpr std::uint64_t patternCount = 0x46;
constexpr std::uint64_t instrumentCount = 0x48;
constexpr std::uint64_t defaultTempo = 0x4C;
constexpr std::uint64_t defaultBpm = 0x4E;
constexpr std::uint64_t orderTable = 0x50;  // one byte per order position
constexpr int orderTableSize = 256;

constexpr std::uint64_t patternHeaderLength = 0;  // 32 bits: where the packed data starts
constexpr std::uint64_t patternRowCount = 5;      // +4 is the packing type, never read
constexpr std::uint64_t patternDataSize = 7;
constexpr std::uint64_t patternHeaderFields = 9;  // the bytes those fields take

// Up to version 1.03 the instrument headers, each with its sample headers
// but not their data, come between the module header and the patterns,
// and all the sample data after the patterns. In 1.02 a pattern header
// keeps its row count less one in a byte, so its fields take 8 bytes.
constexpr std::uint16_t lastInstrumentsFirst = 0x0103;
constexpr std::uint16_t lastByteRowCount = 0x0102;
constexpr std::uint64_t byteRowCountLessOne = 5;
constexpr std::uint64_t byteRowCountDataSize = 6;
constexpr std::uint64_t byteRowCountHeaderFields = 8;

// An instrument header: its length (32 bits, counted from its first byte)
// and its sample count; each sample header that follows takes 40 bytes.
constexpr std::uint64_t instrumentHeaderLength = 0;
constexpr std::uint64_t instrumentSampleCount = 27;
constexpr std::uint64_t instrumentFieldsRead = 29;  // the bytes those fields reach
constexpr std::uint64_t sampleHeaderSize = 40;

// A cell's first byte: with cellPacked clear it is the note of a five-byte
// cell; with it set, the other bits say which fields follow.
constexpr std::uint8_t cellPacked = 0x80;
constexpr std::uint8_t cellHasNote = 0x01;
constexpr std::uint8_t cellHasInstrument = 0x02;
constexpr std::uint8_t cellHasVolume = 0x04;
constexpr std::uint8_t cellHasEffectType = 0x08;
constexpr std::uint8_t cellHasEffectParam = 0x10;
constexpr std::uint64_t unpackedCellLength = 5;  // note, instrument, volume, effect type, parameter
constexpr std::uint64_t longestCell = 6;         // a flag byte and all five fields

constexpr std::uint8_t highestNote = 96;  // B-7; notes run from 1, C-0
constexpr std::uint8_t keyOff = 97;

// The effects the conversion reads: E5x fine-tunes a note by x - 8; Fxx
// sets the speed (ticks per row) below 32 and the BPM from 32 on.
constexpr std::uint8_t extendedCommand = 0x0E;
constexpr std::uint8_t fineTune = 0x5;  // the high nibble of an extended command's parameter
constexpr std::uint8_t setSpeedOrBpm = 0x0F;
constexpr std::uint8_t firstBpm = 32;
}  // namespace xm

struct ModuleHeader {
    int songLength;
    int restartPosition;
    int channelCount;
    int patternCount;
    int defaultTempo;
    int defaultBpm;
};

// How a module's version lays it out.
struct ModuleFormat {
    bool instrumentsFirst;  // the instrument headers come before the patterns
    bool byteRowCount;      // 8-byte pattern headers, the row count less one in a byte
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

// The bytes of a pattern header's fields in that format.
inline std::uint64_t patternHeaderFieldsOf(const ModuleFormat& format) {
    return format.byteRowCount ? xm::byteRowCountHeaderFields : xm::patternHeaderFields;
}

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
