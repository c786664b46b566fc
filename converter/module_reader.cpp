/*
 * Reads fields at 64-bit offsets through one bounds-checked byte read, on which words, longs and
 * the header readers are built. The readers refuse nothing themselves: a field outside the image
 * reads as 0, and the caller must first see that the bytes are there where that matters.
 */
#include "module_reader.h"

#include <cstring>

std::uint8_t byteAt(const ModuleImage& image, std::uint64_t offset) {
    return offset < image.size ? image.bytes[offset] : 0;
}

std::uint16_t wordAt(const ModuleImage& image, std::uint64_t offset) {
    // Low byte first: the bytes 34 12 in hex give 1234.
    return static_cast<std::uint16_t>(byteAt(image, offset) | byteAt(image, offset + 1) << 8);
}

std::uint32_t longAt(const ModuleImage& image, std::uint64_t offset) {
    // Widened before the shift, since a 16-bit value would be promoted to a signed int and its top
    // bit shifted into the sign.
    return static_cast<std::uint32_t>(wordAt(image, offset)) | static_cast<std::uint32_t>(wordAt(image, offset + 2))
                                                                    << 16;
}

bool hasModuleSignature(const ModuleImage& image) {
    // The size is tested first, so memcmp never reads past a short image.
    return image.size >= xm::idTextLength && std::memcmp(image.bytes, xm::idText, xm::idTextLength) == 0;
}

ModuleHeader readModuleHeader(const ModuleImage& image) {
    return {wordAt(image, xm::songLength),   wordAt(image, xm::restartPosition), wordAt(image, xm::channelCount),
            wordAt(image, xm::patternCount), wordAt(image, xm::defaultTempo),    wordAt(image, xm::defaultBpm)};
}

int orderEntry(const ModuleImage& image, int position) {
    return byteAt(image, xm::orderTable + static_cast<std::uint64_t>(position));
}

ModuleFormat moduleFormatOf(const ModuleImage& image) {
    return formatOfVersion(wordAt(image, xm::version));
}

std::uint64_t nextInstrumentOffset(const ModuleImage& image, std::uint64_t headerOffset) {
    const std::uint64_t samples = wordAt(image, headerOffset + xm::instrumentSampleCount);
    // The sum is made in 64 bits, as samples is, so a large 32-bit header length cannot wrap it.
    return headerOffset + longAt(image, headerOffset + xm::instrumentHeaderLength) + samples * xm::sampleHeaderSize;
}

std::uint64_t firstPatternOffset(const ModuleImage& image) { return xm::headerSize + longAt(image, xm::headerSize); }

PatternLocation readPatternHeader(const ModuleImage& image, std::uint64_t headerOffset, const ModuleFormat& format) {
    PatternLocation location;
    // The byte form holds one less than the count: 0 means 1 row and 255 means 256.
    location.rowCount = format.byteRowCount ? byteAt(image, headerOffset + xm::byteRowCountLessOne) + 1
                                            : wordAt(image, headerOffset + xm::patternRowCount);
    // The length counts from the header's own start, so a header longer than the known fields is
    // skipped whole.
    location.dataOffset = headerOffset + longAt(image, headerOffset + xm::patternHeaderLength);
    location.dataEnd = location.dataOffset + wordAt(image, headerOffset + patternDataSizeOf(format));
    return location;
}

void copyCellAtEdge(const ModuleImage& image, std::uint64_t offset, std::uint64_t dataEnd,
                    std::uint8_t (&cell)[xm::longestCell]) {
    // Both bounds apply, the pattern's end here and the image's in byteAt. With two bytes left
    // before dataEnd, the cell gets those two and then zeros.
    for (std::uint64_t i = 0; i < xm::longestCell; ++i)
        cell[i] = offset + i < dataEnd ? byteAt(image, offset + i) : 0;
}
