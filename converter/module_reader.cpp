#include "module_reader.h"

#include <cstring>

namespace {

constexpr char signature[] = "Extended Module: ";

}  // namespace

std::uint8_t byteAt(const ModuleImage& image, std::uint64_t offset) {
    return offset < image.size ? image.bytes[offset] : 0;
}

std::uint16_t wordAt(const ModuleImage& image, std::uint64_t offset) {
    return static_cast<std::uint16_t>(byteAt(image, offset) | byteAt(image, offset + 1) << 8);
}

std::uint32_t longAt(const ModuleImage& image, std::uint64_t offset) {
    return static_cast<std::uint32_t>(wordAt(image, offset)) | static_cast<std::uint32_t>(wordAt(image, offset + 2))
                                                                    << 16;
}

bool hasModuleSignature(const ModuleImage& image) {
    return image.size >= signatureLength && std::memcmp(image.bytes, signature, signatureLength) == 0;
}

ModuleHeader readModuleHeader(const ModuleImage& image) {
    return {wordAt(image, 0x40), wordAt(image, 0x42), wordAt(image, 0x44),
            wordAt(image, 0x46), wordAt(image, 0x4C), wordAt(image, 0x4E)};
}

int orderEntry(const ModuleImage& image, int position) {
    return byteAt(image, orderTableOffset + static_cast<std::uint64_t>(position));
}

std::uint64_t firstPatternOffset(const ModuleImage& image) {
    return headerSizeOffset + longAt(image, headerSizeOffset);
}

PatternLocation readPatternHeader(const ModuleImage& image, std::uint64_t headerOffset) {
    PatternLocation location;
    location.rowCount = wordAt(image, headerOffset + 5);
    location.headerOffset = headerOffset;
    location.dataOffset = headerOffset + longAt(image, headerOffset);
    location.dataEnd = location.dataOffset + wordAt(image, headerOffset + 7);
    return location;
}

PatternLocation locatePattern(const ModuleImage& image, int pattern) {
    PatternLocation location = readPatternHeader(image, firstPatternOffset(image));
    for (int p = 0; p < pattern; ++p) location = readPatternHeader(image, location.dataEnd);
    return location;
}

void copyCellAtEdge(const ModuleImage& image, std::uint64_t offset, std::uint64_t dataEnd,
                    std::uint8_t (&cell)[longestCell]) {
    for (std::uint64_t i = 0; i < longestCell; ++i) cell[i] = offset + i < dataEnd ? byteAt(image, offset + i) : 0;
}
