#include "module_reader.h"

#include <cstring>

namespace {

constexpr char signature[] = "Extended Module: ";

std::uint8_t byteWithin(const ModuleImage& image, std::uint64_t offset, std::uint64_t end) {
    return offset < end ? byteAt(image, offset) : 0;
}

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

PatternCell decodeCell(const ModuleImage& image, std::uint64_t& offset, std::uint64_t dataEnd) {
    auto next = [&]() { return byteWithin(image, offset++, dataEnd); };
    std::uint8_t first = next();
    PatternCell cell{0, 0, 0, 0};
    if ((first & 0x80) == 0) {
        cell.note = first;
        cell.instrument = next();
        next();  // volume
        cell.effectType = next();
        cell.effectParam = next();
        return cell;
    }
    if (first & 0x01) cell.note = next();
    if (first & 0x02) cell.instrument = next();
    if (first & 0x04) next();  // volume
    if (first & 0x08) cell.effectType = next();
    if (first & 0x10) cell.effectParam = next();
    return cell;
}
