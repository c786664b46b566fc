#include "song_data_bytes.h"

#include "arrangement.h"
#include "song_assembly.h"

long patternBytes(const XmPattern& pattern) {
    long bytes = 3;
    for (int r = 0; r < pattern.rows; ++r) {
        bool drum = false;
        for (int c = toneChannels; c < arrangedChannels; ++c) {
            const XmCell& cell = pattern.cells[static_cast<std::size_t>(r * arrangedChannels + c)];
            drum |= cell.note != 0 && cell.note != keyOff;
        }
        bytes += toneChannels + (drum ? 1 : 0);
    }
    return bytes;
}

long assembledBytes(const Assembled& out) {
    long bytes = 4 + 2 * static_cast<long>(out.order.size());
    for (const XmPattern& pattern : out.patterns) bytes += patternBytes(pattern);
    return bytes;
}

long songDataBytes(const XmModule& module) {
    long bytes = 4 + 2 * static_cast<long>(module.orders.size());
    for (const XmPattern& pattern : module.patterns) bytes += patternBytes(pattern);
    return bytes;
}
