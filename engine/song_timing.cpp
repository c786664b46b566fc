/*
 * Turns tempo words and rows into exact integer time units, adds them up over the order list, and
 * converts to samples, text or pitch only at the end, so rounding does not build up.
 */
#include "song_timing.h"

#include <cmath>
#include <cstdio>

#include "beeper_signal.h"

std::int64_t rowUnits(std::uint16_t tempoWord) {
    // Signed 64-bit, so a tempo word below 256 gives a negative count that the minimum then
    // replaces, not a huge one.
    const std::int64_t steps = tempoWord - std::int64_t{256};
    return (steps > shortestRowSteps ? steps : shortestRowSteps) * timeUnitsPerRowStep;
}

std::int64_t patternUnits(const SongPattern& pattern) {
    return static_cast<std::int64_t>(playedRows(pattern)) * rowUnits(pattern.tempoWord);
}

std::size_t playedRows(const SongPattern& pattern) { return pattern.rows.empty() ? 1 : pattern.rows.size(); }

std::int64_t sectionUnits(const Song& song, std::size_t first) {
    std::int64_t units = 0;
    for (std::size_t position = first; position < song.order.size(); ++position)
        if (song.order[position] != noPattern) units += patternUnits(song.patterns[song.order[position]]);
    return units;
}

std::int64_t playedUnits(const Song& song, int loops, std::size_t from) {
    // loops counts the first pass too: with 1 the loop section adds nothing.
    return sectionUnits(song, from) + (loops - 1) * sectionUnits(song, song.loopPosition);
}

std::int64_t sampleAt(std::int64_t units, int rate) {
    return (units * rate + timeUnitsPerSecond / 2) / timeUnitsPerSecond;
}

std::string formatDuration(std::int64_t units) {
    // Rounded before it is split, so 59.9996 s shows as 1:00.000 and not as 0:60.000.
    const std::int64_t milliseconds = (units * 1000 + timeUnitsPerSecond / 2) / timeUnitsPerSecond;
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld.%03lld", static_cast<long long>(milliseconds / 60000),
                  static_cast<long long>(milliseconds / 1000 % 60), static_cast<long long>(milliseconds % 1000));
    return text;
}

double noteFrequency(int value) { return noteStepsPerSecond / value; }

// 440 Hz is pitch 69 and each doubling adds 12, so 880 Hz gives 81. value must be above 0.
int notePitch(int value) { return static_cast<int>(std::lround(69.0 + 12.0 * std::log2(noteFrequency(value) / 440.0))); }
