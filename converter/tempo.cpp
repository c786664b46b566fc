/*
 * Turns a speed and BPM into a tempo word, and separately scans packed cells for the last speed
 * and BPM each pattern sets, without carrying either into the next pattern.
 */
#include "tempo.h"

#include "engine_timing.h"
#include "module_check.h"

TempoState initialTempo(const ModuleHeader& header) { return {header.defaultTempo, header.defaultBpm}; }

TempoWord computeTempoWord(const TempoState& state) {
    if (state.bpm == 0) return {0xFFFF, false};
    // speed and bpm lie in 0..65535, so the quotient lies within
    // -2.09e9..0 and fits 32 bits.
    const double quotient = state.speed * -2500.0 * rowStepsPerMillisecond / state.bpm;
    // The quotient is never positive, so subtracting it adds the row length, its fraction dropped:
    // -1527.27 gives 256 + 1527 = 1783.
    std::int32_t word = 256 - static_cast<std::int32_t>(quotient);
    // Speed 0 gives 256, whose low byte is 0, so it becomes 257.
    if ((word & 0xFF) == 0) word += 1;
    return {word, word >= 0 && word <= 0xFFFF};
}

std::vector<TempoChange> tempoChangesOf(const ModuleImage& image, const ModuleLayout& layout) {
    std::vector<TempoChange> changes(layout.patterns.size());
    const auto cells = static_cast<std::uint64_t>(layout.header.channelCount);
    for (std::size_t p = 0; p < layout.patterns.size(); ++p) {
        const PatternLocation& location = layout.patterns[p];
        std::uint64_t offset = location.dataOffset;
        const std::uint64_t last = static_cast<std::uint64_t>(location.rowCount) * cells;
        // decodeCell advances offset; packed data may end before the last cell, and slots not
        // reached by then stay -1.
        for (std::uint64_t cell = 0; cell < last && offset < location.dataEnd; ++cell)
            takeTempoEffect(changes[p], decodeCell(image, offset, location.dataEnd));
    }
    return changes;
}
