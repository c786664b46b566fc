#include "tempo.h"

#include "engine_timing.h"

TempoState initialTempo(const ModuleHeader& header) { return {header.defaultTempo, header.defaultBpm}; }

TempoWord computeTempoWord(const TempoState& state) {
    if (state.bpm == 0) return {0xFFFF, false};
    // speed and bpm lie in 0..65535, so the quotient lies within
    // -2.09e9..0 and fits 32 bits.
    const double quotient = state.speed * -2500.0 * rowStepsPerMillisecond / state.bpm;
    std::int32_t word = 256 - static_cast<std::int32_t>(quotient);
    if ((word & 0xFF) == 0) word += 1;
    return {word, word >= 0 && word <= 0xFFFF};
}
