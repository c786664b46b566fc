/*
 * Turns tempo words, order lists and note values into lengths, sample positions, clock text and
 * pitch names. Row lengths build pattern lengths, which the sequence and section sums add as whole
 * units; times are rounded only when they become a sample or a text.
 */
#include "song_timing.h"

#include <cmath>
#include <cstdio>

std::int64_t rowUnits(std::uint16_t tempoWord) {
    // Without the test a word below 256 would give a negative length; 356 gives 100 * 44 = 4400
    // units.
    return tempoWord > 256 ? (tempoWord - 256) * unitsPerRowStep : 0;
}

std::int64_t patternUnits(const SongPattern& pattern) {
    return static_cast<std::int64_t>(pattern.rows.size()) * rowUnits(pattern.tempoWord);
}

std::vector<const SongPattern*> playSequence(const Song& song, int loops) {
    std::vector<const SongPattern*> sequence;
    for (int pass = 0; pass < loops; ++pass) {
        // With 5 positions, loop position 2 and 3 loops, the passes cover 5 + 3 + 3 positions.
        for (std::size_t position = pass == 0 ? 0 : static_cast<std::size_t>(song.loopPosition);
             position < song.order.size(); ++position) {
            const SongPattern* pattern = findPattern(song, song.order[position]);
            if (pattern != nullptr) sequence.push_back(pattern);
        }
    }
    return sequence;
}

std::int64_t sequenceUnits(const std::vector<const SongPattern*>& sequence) {
    std::int64_t units = 0;
    for (const SongPattern* pattern : sequence) units += patternUnits(*pattern);
    return units;
}

std::int64_t sectionUnits(const Song& song, int first) {
    std::int64_t units = 0;
    for (std::size_t position = static_cast<std::size_t>(first); position < song.order.size(); ++position)
        if (const SongPattern* pattern = findPattern(song, song.order[position])) units += patternUnits(*pattern);
    return units;
}

std::int64_t sampleAt(std::int64_t units, int rate) {
    return (units * rate + unitsPerSecond / 2) / unitsPerSecond;
}

std::string formatDuration(std::int64_t units) {
    // Rounded before it is split, so a carry reaches the minutes: 59.9996 s becomes 60000 ms and
    // prints 1:00.000.
    const std::int64_t milliseconds = (units * 1000 + unitsPerSecond / 2) / unitsPerSecond;
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld.%03lld", static_cast<long long>(milliseconds / 60000),
                  static_cast<long long>(milliseconds / 1000 % 60), static_cast<long long>(milliseconds % 1000));
    return text;
}

double noteFrequency(int value) { return 280000.0 / (11.0 * value); }

int notePitch(int value) { return static_cast<int>(std::lround(69.0 + 12.0 * std::log2(noteFrequency(value) / 440.0))); }

std::string pitchName(int pitch) {
    static const char* const names[12] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};
    // Pitch 66 gives 66 % 12 = 6, F#, and 66 / 12 - 3 = 2, so F#2; pitch must not be negative.
    return names[pitch % 12] + std::to_string(pitch / 12 - 3);
}
