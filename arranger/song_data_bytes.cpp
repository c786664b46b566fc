/*
 * Sizes the song data from its counts alone, without writing it: positions for the order list,
 * rows and drum rows for each stored pattern. A pattern played at several positions therefore
 * counts once.
 */
#include "song_data_bytes.h"

#include "arrangement.h"
#include "song.h"
#include "song_assembly.h"

long patternBytes(const XmPattern& pattern) {
    long drumRows = 0;
    for (int r = 0; r < pattern.rows; ++r) {
        bool drum = false;
        for (int c = toneChannels; c < arrangedChannels; ++c) {
            const XmCell& cell = pattern.cells[static_cast<std::size_t>(r * arrangedChannels + c)];
            // A key-off is no drum, and several notes in one row still make a single drum row, so
            // 64 rows with 16 struck pass 64 and 16.
            drum |= cell.note != 0 && cell.note != keyOff;
        }
        drumRows += drum ? 1 : 0;
    }
    return static_cast<long>(patternDataSize(static_cast<std::uint64_t>(pattern.rows), static_cast<std::uint64_t>(drumRows)));
}

namespace {

// The order list's and each pattern's.
long orderAndPatternBytes(std::size_t positions, const std::vector<XmPattern>& patterns) {
    long bytes = static_cast<long>(orderDataSize(positions));
    for (const XmPattern& pattern : patterns) bytes += patternBytes(pattern);
    return bytes;
}

}  // namespace

long assembledBytes(const Assembled& out) { return orderAndPatternBytes(out.order.size(), out.patterns); }

long songDataBytes(const XmModule& module) { return orderAndPatternBytes(module.orders.size(), module.patterns); }
