/*
 * Walks a module from its signature through the header and order table to the end of the last
 * pattern, stopping at the first check that fails. Before it reads fields it pulls their bytes in
 * with reachBytes, then takes a fresh image of the source, as growing the buffer can move it. The
 * result holds either a message and an empty layout, or no message and a filled layout for the
 * conversion to work from.
 */
#include "module_check.h"

#include <cstdio>
#include <cstring>

#include "converter_messages.h"
#include "engine_timing.h"

namespace {

ModuleCheck refused(std::string message, int pattern = -1) { return {std::move(message), pattern, {}}; }

std::string patternMessage(const char* format, int pattern) {
    char line[64];
    std::snprintf(line, sizeof line, format, pattern);
    return line;
}

// Truncation as the module shows it, or the read failure behind it.
std::string truncated(const ModuleSource& source, const char* path, std::string message) {
    if (!source.readFailed) return message;
    const char* const format = converterMessage::cantRead;
    std::string line(std::strlen(format) + std::strlen(path), '\0');
    // snprintf reports the length without its terminating zero, so the resize cuts the string to
    // just the text.
    line.resize(static_cast<std::size_t>(std::snprintf(&line[0], line.size(), format, path)));
    return line;
}

}  // namespace

ModuleCheck checkModule(ModuleSource& source, const char* path, int leastChannels) {
    const bool signatureIn = reachBytes(source, xm::idTextLength);
    // A file that simply ends too soon goes on to the signature test and is refused as not XM.
    // Only a read error is reported here, so the empty message is never shown.
    if (!signatureIn && source.readFailed) return refused(truncated(source, path, ""));
    if (!hasModuleSignature(imageOf(source))) return refused(converterMessage::notXm);
    if (!reachBytes(source, xm::orderTable)) return refused(truncated(source, path, converterMessage::truncated));

    ModuleLayout layout;
    layout.header = readModuleHeader(imageOf(source));
    const ModuleHeader& header = layout.header;
    if (header.songLength == 0) return refused(converterMessage::noOrder);
    if (header.channelCount < leastChannels) return refused(converterMessage::fewChannels);
    if (header.songLength > xm::orderTableSize)
        return refused(converterMessage::longOrder);

    // Only the positions the song uses must be present: a song of 3 needs the file to reach 0x50 +
    // 3 = 0x53, not all 256 entries.
    const std::uint64_t orderTableEnd = xm::orderTable + static_cast<std::uint64_t>(header.songLength);
    if (!reachBytes(source, orderTableEnd)) return refused(truncated(source, path, converterMessage::truncated));
    layout.format = moduleFormatOf(imageOf(source));
    const std::uint64_t headerEnd = firstPatternOffset(imageOf(source));
    layout.instrumentsOffset = headerEnd;
    if (header.patternCount == 0) return {"", -1, std::move(layout)};
    // A header that ended inside the order table would have order bytes read as an instrument or
    // pattern header.
    if (headerEnd < orderTableEnd) return refused(converterMessage::damagedHeader);

    // Offsets are 64-bit and each step is checked against what the file
    // holds, so no header length or data size can make them wrap.
    std::uint64_t offset = headerEnd;
    if (layout.format.instrumentsFirst) {
        const int instruments = wordAt(imageOf(source), xm::instrumentCount);
        for (int i = 0; i < instruments; ++i) {
            if (!reachBytes(source, offset + xm::instrumentFieldsRead))
                return refused(truncated(source, path, converterMessage::truncated));
            // The new offset may lie past the file; the reachBytes call for the next instrument or
            // the first pattern finds that out.
            offset = nextInstrumentOffset(imageOf(source), offset);
        }
    }
    const std::uint64_t fields = patternHeaderFieldsOf(layout.format);
    layout.patterns.reserve(static_cast<std::size_t>(header.patternCount));
    for (int p = 0; p < header.patternCount; ++p) {
        if (!reachBytes(source, offset + fields))
            return refused(truncated(source, path, patternMessage(converterMessage::truncatedPattern, p)), p);
        const PatternLocation location = readPatternHeader(imageOf(source), offset, layout.format);
        // Packed data that starts inside its own header would make the
        // header's fields read as cells, or the next header the same one.
        if (location.dataOffset < offset + fields)
            return refused(patternMessage(converterMessage::damagedPattern, p), p);
        if (!reachBytes(source, location.dataEnd))
            return refused(truncated(source, path, patternMessage(converterMessage::truncatedPattern, p)), p);
        layout.patterns.push_back(location);
        offset = location.dataEnd;
    }
    if (!layout.format.instrumentsFirst) layout.instrumentsOffset = offset;
    return {"", -1, std::move(layout)};
}

// With no stream behind the source, reachBytes only tells whether the copied bytes suffice and
// never sets readFailed, so the empty path gets into no message.
ModuleCheck checkModule(const ModuleImage& image, int leastChannels) {
    ModuleSource source;
    source.bytes.assign(image.bytes, image.bytes + image.size);
    return checkModule(source, "", leastChannels);
}
