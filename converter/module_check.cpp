/*
 * Walks a module from its signature through the header and order table to the last pattern, asking
 * the source for bytes just before they are needed and stopping at the first check that fails. The
 * offsets found on the way are gathered in the layout, which is given back filled only when all
 * checks pass. The image is taken afresh after each reach, since it is a bare pointer and size and
 * reading on can change both.
 */
#include "module_check.h"

#include "engine_timing.h"

namespace {

ModuleCheck refused(CheckKind kind, int pattern = -1) { return {{kind, pattern, {}}, {}}; }

ModuleCheck unread(const char* path) { return {{CheckKind::CantRead, -1, path}, {}}; }

// Truncation as the module shows it, or the read failure behind it.
ModuleCheck truncated(const ModuleSource& source, const char* path, CheckKind kind, int pattern = -1) {
    // A file that could not be read also ends early, so the read failure is asked first and takes
    // the place of the kind given.
    return source.readFailed ? unread(path) : refused(kind, pattern);
}

}  // namespace

ModuleCheck checkModule(ModuleSource& source, const char* path, int leastChannels) {
    // A file too short for the signature is not refused here: hasModuleSignature fails on it too,
    // so it counts as NotXm, not as Truncated.
    const bool signatureIn = reachBytes(source, xm::idTextLength);
    if (!signatureIn && source.readFailed) return unread(path);
    if (!hasModuleSignature(imageOf(source))) return refused(CheckKind::NotXm);
    if (!reachBytes(source, xm::orderTable)) return truncated(source, path, CheckKind::Truncated);

    ModuleLayout layout;
    layout.header = readModuleHeader(imageOf(source));
    const ModuleHeader& header = layout.header;
    if (header.songLength == 0) return refused(CheckKind::NoOrder);
    if (header.channelCount < leastChannels) return refused(CheckKind::FewChannels);
    if (header.songLength > xm::orderTableSize)
        return refused(CheckKind::LongOrder);

    // Only the entries the song plays must be there, not the whole table.
    const std::uint64_t orderTableEnd = xm::orderTable + static_cast<std::uint64_t>(header.songLength);
    if (!reachBytes(source, orderTableEnd)) return truncated(source, path, CheckKind::Truncated);
    layout.format = moduleFormatOf(imageOf(source));
    const std::uint64_t headerEnd = firstPatternOffset(imageOf(source));
    layout.instrumentsOffset = headerEnd;
    // With no patterns nothing more is walked, and the instruments stay at the header's end. This
    // comes before the next check, so such a module passes whatever its header length.
    if (header.patternCount == 0) return {{}, std::move(layout)};
    if (headerEnd < orderTableEnd) return refused(CheckKind::DamagedHeader);

    // Offsets are 64-bit and each step is checked against what the file
    // holds, so no header length or data size can make them wrap.
    std::uint64_t offset = headerEnd;
    if (layout.format.instrumentsFirst) {
        const int instruments = wordAt(imageOf(source), xm::instrumentCount);
        for (int i = 0; i < instruments; ++i) {
            // nextInstrumentOffset reads fields of this header, so they must be in the image
            // before it is called.
            if (!reachBytes(source, offset + xm::instrumentFieldsRead))
                return truncated(source, path, CheckKind::Truncated);
            offset = nextInstrumentOffset(imageOf(source), offset);
        }
    }
    const std::uint64_t fields = patternHeaderFieldsOf(layout.format);
    layout.patterns.reserve(static_cast<std::size_t>(header.patternCount));
    for (int p = 0; p < header.patternCount; ++p) {
        if (!reachBytes(source, offset + fields))
            return truncated(source, path, CheckKind::TruncatedPattern, p);
        const PatternLocation location = readPatternHeader(imageOf(source), offset, layout.format);
        // Packed data that starts inside its own header would make the
        // header's fields read as cells, or the next header the same one.
        if (location.dataOffset < offset + fields)
            return refused(CheckKind::DamagedPattern, p);
        // The next header is looked for at dataEnd, which the check above puts at least a header's
        // fields further on, so each turn moves forward.
        if (!reachBytes(source, location.dataEnd))
            return truncated(source, path, CheckKind::TruncatedPattern, p);
        layout.patterns.push_back(location);
        offset = location.dataEnd;
    }
    if (!layout.format.instrumentsFirst) layout.instrumentsOffset = offset;
    return {{}, std::move(layout)};
}

ModuleCheck checkModule(const ModuleImage& image, int leastChannels) {
    ModuleSource source;
    // A copy of the bytes, so the walk above serves both callers; the caller's image is left as it
    // is.
    source.bytes.assign(image.bytes, image.bytes + image.size);
    return checkModule(source, "", leastChannels);
}
