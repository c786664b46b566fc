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

// Decodes the cell at offset and moves offset past it. Bytes at or past
// dataEnd read as 0, so the cells there are empty.
PatternCell decodeCell(const ModuleImage& image, std::uint64_t& offset, std::uint64_t dataEnd);
