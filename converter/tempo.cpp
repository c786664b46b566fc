#include "tempo.h"

namespace {

constexpr std::uint8_t setSpeedOrBpm = 0x0F;
constexpr double stepsPerMillisecond = 12.727272727272727;  // 140 / 11

}  // namespace

TempoState initialTempo(const ModuleHeader& header) { return {header.defaultTempo, header.defaultBpm}; }

void scanPatternTempo(const ModuleImage& image, const PatternLocation& location, int channelCount,
                      TempoState& state) {
    std::uint64_t offset = location.dataOffset;
    // Past the end of the packed data every cell is empty, so the scan can
    // stop there.
    for (int row = 0; row < location.rowCount && offset < location.dataEnd; ++row) {
        for (int channel = 0; channel < channelCount && offset < location.dataEnd; ++channel) {
            PatternCell cell = decodeCell(image, offset, location.dataEnd);
            if (cell.effectType != setSpeedOrBpm) continue;
            if (cell.effectParam < 32)
                state.speed = cell.effectParam;
            else
                state.bpm = cell.effectParam;
        }
    }
}

std::int32_t computeTempoWord(const TempoState& state, int pattern, int rowCount, int channelCount,
                              std::FILE* console) {
    std::int32_t word = 0xFFFF;
    bool inRange = false;
    if (state.bpm != 0) {
        // speed and bpm lie in 0..65535, so the quotient lies within
        // -2.09e9..0 and fits 32 bits.
        double quotient = state.speed * -2500.0 * stepsPerMillisecond / state.bpm;
        word = 256 - static_cast<std::int32_t>(quotient);
        if ((word & 0xFF) == 0) word += 1;
        inRange = word >= 1 && word <= 65536;
    }
    if (!inRange)
        std::fprintf(console, "Warning: Tempo or BPM is out of range (ptn:%2.2x row:%2.2x chn:%i)\n", pattern,
                     rowCount, channelCount);
    return word;
}
