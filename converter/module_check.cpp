#include "module_check.h"

namespace {

bool refuse(std::FILE* console, const char* message) {
    std::fputs(message, console);
    return false;
}

}  // namespace

bool checkModule(const ModuleImage& image, std::FILE* console) {
    if (!hasModuleSignature(image)) return refuse(console, "Error: Not XM module\n");
    if (image.size < orderTableOffset) return refuse(console, "Error: Module is truncated\n");

    const ModuleHeader header = readModuleHeader(image);
    if (header.songLength == 0) return refuse(console, "Error: Module should have at least one order position\n");
    if (header.channelCount < 8) return refuse(console, "Error: Module should have at least eight channels\n");
    if (header.songLength > orderTableSize)
        return refuse(console, "Error: Module should have at most 256 order positions\n");

    const std::uint64_t orderTableEnd = orderTableOffset + static_cast<std::uint64_t>(header.songLength);
    if (orderTableEnd > image.size) return refuse(console, "Error: Module is truncated\n");
    if (header.patternCount == 0) return true;
    if (firstPatternOffset(image) < orderTableEnd) return refuse(console, "Error: Module header is damaged\n");

    // Offsets are 64-bit and each step is checked against the file's size,
    // so no header length or data size can make them wrap.
    std::uint64_t offset = firstPatternOffset(image);
    for (int p = 0; p < header.patternCount; ++p) {
        const PatternLocation location = readPatternHeader(image, offset);  // reads past the end give 0
        if (offset + patternHeaderLength > image.size || location.dataEnd > image.size) {
            std::fprintf(console, "Error: Pattern %2.2x is truncated\n", p);
            return false;
        }
        offset = location.dataEnd;
    }
    return true;
}
