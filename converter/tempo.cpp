#include "tempo.h"

namespace {

constexpr std::uint8_t setSpeedOrBpm = 0x0F;
constexpr double stepsPerMillisecond = 12.727272727272727;  // 140 / 11

}  // namespace

TempoState initialTempo(const ModuleHeader& header) { return {header.defaultTempo, header.defaultBpm}; }

void scanPatternTempo(const ModuleImage& image, const PatternLocation& location, int channelCount,
                      TempoState& state) {
    // Locals, so that nothing the decoder stores can make them reload.
    const ModuleImage bytes = image;
    const std::uint64_t end = location.dataEnd;
    const std::uint64_t cells = static_cast<std::uint64_t>(location.rowCount) * static_cast<std::uint64_t>(channelCount);
    std::uint64_t offset = location.dataOffset;
    std::int32_t speed = state.speed;
    std::int32_t bpm = state.bpm;
    // Past the end of the packed data every cell is empty, so the scan can
    // stop there.
    for (std::uint64_t i = 0; i < cells && offset < end; ++i) {
        const PatternCell cell = decodeCell(bytes, offset, end);
        const std::int32_t param = cell.effectParam;
        const std::int32_t tempo = cell.effectType == setSpeedOrBpm;
        // Masks rather than branches: the effects of consecutive cells
        // follow no pattern a branch predictor could learn.
        speed ^= (speed ^ param) & -(tempo & (param < 32));
        bpm ^= (bpm ^ param) & -(tempo & (param >= 32));
    }
    state.speed = speed;
    state.bpm = bpm;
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
