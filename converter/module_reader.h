// Reads an XM module straight out of its bytes: the header fields the
// converter uses, the order table, the pattern headers and the cells.
// Every read outside the image, or outside a pattern's packed data when a
// cell is decoded, yields 0.
#pragma once

#include <cstddef>
#include <cstdint>

// The module file's bytes, whole, in file order.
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
    std::uint64_t headerOffset;
    std::uint64_t dataOffset;  // the first cell
    std::uint64_t dataEnd;     // one past the packed data; the next pattern's header
};

struct PatternCell {
    std::uint8_t note;  // 0 none, 1..96 C-0..B-7, 97 key off
    std::uint8_t instrument;
    std::uint8_t effectType;
    std::uint8_t effectParam;
};

constexpr std::size_t signatureLength = 17;
constexpr std::uint64_t headerSizeOffset = 0x3C;
constexpr std::uint64_t orderTableOffset = 0x50;
constexpr std::uint64_t patternHeaderLength = 9;
constexpr int orderTableSize = 256;
constexpr std::uint8_t keyOff = 97;

std::uint8_t byteAt(const ModuleImage& image, std::uint64_t offset);
std::uint16_t wordAt(const ModuleImage& image, std::uint64_t offset);
std::uint32_t longAt(const ModuleImage& image, std::uint64_t offset);

bool hasModuleSignature(const ModuleImage& image);
ModuleHeader readModuleHeader(const ModuleImage& image);

// The pattern number played at order position (0 to songLength - 1).
int orderEntry(const ModuleImage& image, int position);

// The first pattern header follows the module header, whose size field
// counts from its own offset.
std::uint64_t firstPatternOffset(const ModuleImage& image);

// The pattern whose header begins at headerOffset.
PatternLocation readPatternHeader(const ModuleImage& image, std::uint64_t headerOffset);

// Pattern p, found by walking the headers of patterns 0 to p - 1.
PatternLocation locatePattern(const ModuleImage& image, int pattern);

constexpr std::uint64_t longestCell = 6;  // a flag byte and five fields

// Decodes the cell whose bytes begin at cell (at least longestCell of
// them) and moves offset past it. A cell is unpacked, five bytes, when bit
// 7 of its first byte is clear; otherwise that byte's bits 0 to 4 flag
// which of the five fields follow it.
inline PatternCell decodeCellBytes(const std::uint8_t* cell, std::uint64_t& offset) {
    const std::uint8_t first = cell[0];
    if ((first & 0x80) == 0) {
        offset += 5;
        return {first, cell[1], cell[3], cell[4]};  // cell[2] is the volume
    }
    PatternCell fields{0, 0, 0, 0};
    std::uint64_t at = 1;
    if (first & 0x01) fields.note = cell[at++];
    if (first & 0x02) fields.instrument = cell[at++];
    if (first & 0x04) at++;  // volume
    if (first & 0x08) fields.effectType = cell[at++];
    if (first & 0x10) fields.effectParam = cell[at++];
    offset += at;
    return fields;
}

// Copies the bytes of the cell at offset into cell, as many as lie before
// dataEnd and inside the image, and zeros for the rest.
void copyCellAtEdge(const ModuleImage& image, std::uint64_t offset, std::uint64_t dataEnd,
                    std::uint8_t (&cell)[longestCell]);

// Decodes the cell at offset and moves offset past it. Bytes at or past
// dataEnd read as 0, so the cells there are empty.
inline PatternCell decodeCell(const ModuleImage& image, std::uint64_t& offset, std::uint64_t dataEnd) {
    const bool inside = dataEnd <= image.size && offset < dataEnd && dataEnd - offset >= longestCell;
    std::uint8_t edge[longestCell];
    if (!inside) copyCellAtEdge(image, offset, dataEnd, edge);
    return decodeCellBytes(inside ? image.bytes + offset : edge, offset);
}
