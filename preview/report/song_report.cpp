/*
 * Prints the report on a song: size, play time, loop, contents, pitch range, whether the data fits
 * in memory, and the rows and order entries that need attention. printSongReport sets the order
 * and passes the data size, computed once, to the check of the addresses. The helpers for counts
 * and places are also open to other reports, so that all word them alike. Lists of places are cut
 * to the first few, with the rest given as a number.
 */
#include "song_report.h"

#include <array>

#include "played_value.h"
#include "song_timing.h"

namespace {

constexpr std::size_t placesShown = 6;

// What the player plays for a value: "about C-5, 523.3 Hz", and for a
// value it plays lower, which value it plays as.
std::string playedPitch(int value) {
    // The name and frequency are those of the value as played, so a value the player changes is
    // shown with what is heard.
    const int played = playedValue(value);
    char text[64];
    std::snprintf(text, sizeof text, "about %s, %.1f Hz", pitchName(notePitch(played)).c_str(), noteFrequency(played));
    return played == value ? text : "played as " + std::to_string(played) + ": " + text;
}

// Of the values used (0 aside), the first in the song whose played period
// is the shortest (or the longest): compared by the period the player
// plays, which is the value itself from 16 up. Values that play alike are
// few, so the song is walked again only where two of them are used. 0 when
// no value is used.
int firstPlayedAt(const Song& song, const std::array<bool, 256>& used, bool longest) {
    // Here 0 means nothing found yet, which is why the scan starts at 1. The variable alike counts
    // the used values that share the best period, and starts again at 1 with each better one.
    int best = 0, alike = 0;
    for (int value = 1; value < 256; ++value) {
        if (!used[static_cast<std::size_t>(value)]) continue;
        const int played = playedValue(value), bestPlayed = playedValue(best);
        // With 40 and 60 used, the shortest is 40 and the longest 60. The test for 0 comes first,
        // so the period worked out for no value is never compared.
        if (best == 0 || (longest ? played > bestPlayed : played < bestPlayed)) {
            best = value;
            alike = 1;
        } else if (played == bestPlayed) {
            ++alike;
        }
    }
    // With a single candidate, the order in the song cannot change the answer.
    if (alike < 2) return best;
    const int period = playedValue(best);
    // First means first in the order of the patterns, their rows and their channels, not in the
    // order they are played.
    for (const SongPattern& pattern : song.patterns)
        for (const SongRow& row : pattern.rows)
            for (std::uint8_t value : row.values)
                if (value != 0 && playedValue(value) == period) return value;
    return best;
}

}  // namespace

// Adds a plain s except for 1, so it suits regular nouns only: 0 rows, 1 row, 2 rows.
std::string counted(std::size_t count, const char* noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// The row is shown in hex and the channel, counted from 0 here, from 1: row 31 and channel 2 after
// pattern 0c give "pattern 0c row 1f channel 3". A negative channel is left out; the row must not
// be negative.
std::string trackerPlace(const std::string& pattern, int row, int channel) {
    char text[48];
    std::snprintf(text, sizeof text, " row %2.2x", static_cast<unsigned>(row));
    std::string place = "pattern " + pattern + text;
    if (channel >= 0) place += " channel " + std::to_string(channel + 1);
    return place;
}

void printPlaces(std::FILE* out, const std::vector<std::string>& places, long unlisted) {
    for (const std::string& place : places) std::fprintf(out, "    %s\n", place.c_str());
    if (unlisted > 0) std::fprintf(out, "    ... and %ld more\n", unlisted);
}

namespace {

// What the song holds, and the pitches its values play.
void printContents(std::FILE* out, const Song& song) {
    std::size_t rows = 0;
    std::array<bool, 256> drums{}, used{};
    for (const SongPattern& pattern : song.patterns) {
        rows += pattern.rows.size();
        for (const SongRow& row : pattern.rows) {
            // A row's drum code counts only when the row has a drum; otherwise its value is
            // ignored.
            drums[row.drum] |= row.hasDrum;
            for (std::uint8_t value : row.values) used[value] = true;
        }
    }
    std::size_t drumsUsed = 0;
    // Each true adds 1, so this counts different codes, not drum hits.
    for (const bool drum : drums) drumsUsed += drum;
    // Named for the value, not the pitch. Both are 0 when the song holds no value but 0, so
    // testing one of them below is enough.
    const int lowest = firstPlayedAt(song, used, false), highest = firstPlayedAt(song, used, true);
    std::fprintf(out, "\nedition %s: %s, %s, %s, %s in use\n", song.edition->name,
                 counted(song.order.size(), "order position").c_str(), counted(song.patterns.size(), "pattern").c_str(),
                 counted(rows, "row").c_str(), counted(drumsUsed, "drum code").c_str());
    if (highest == 0) {
        std::fprintf(out, "pitch range: no note sounds\n");
    } else {
        // A larger value is a longer period: the lowest pitch has the highest value.
        std::fprintf(out, "pitch range: value %d (%s) to value %d (%s)\n", highest, playedPitch(highest).c_str(), lowest,
                     playedPitch(lowest).c_str());
        std::fprintf(out, "  the notes as the tracker names them: a tracker plays them two octaves below the Spectrum\n");
    }
}

// Where the song data ends, assembled at the usual addresses.
void printFits(std::FILE* out, std::uint64_t size) {
    for (unsigned origin : {24576u, 32768u}) {
        // The address of the last byte, not the one after it: 1000 bytes at 24576 end at 25575,
        // with 39960 left. Data ending at 65535 still fits, with 0 left. The 64-bit sum does not
        // wrap at the end of memory.
        const std::uint64_t end = origin + size - 1;
        if (end <= 65535)
            std::fprintf(out, "assembled at %u: the song data ends at %llu, %llu bytes below the end of memory\n", origin,
                         static_cast<unsigned long long>(end), static_cast<unsigned long long>(65535 - end));
        else
            std::fprintf(out, "assembled at %u: the song data would end at %llu, past 65535: it does not fit\n", origin,
                         static_cast<unsigned long long>(end));
    }
}

void printMisreads(std::FILE* out, const Song& song) {
    const std::vector<MisreadRow> misread = misreadRows(song);
    if (misread.empty()) return;
    std::fprintf(out, "\nrows the engine reads otherwise than the text says (the first byte of a row): %zu\n",
                 misread.size());
    std::vector<std::string> places;
    // The heading gives the full number, while the list stops at six: nine rows give six places
    // and "... and 3 more". Channel 0 is passed, shown as channel 1, because a row's first byte is
    // the one misread.
    for (std::size_t i = 0; i < misread.size() && i < placesShown; ++i)
        places.push_back(trackerPlace(patternName(song.patterns[misread[i].pattern]), misread[i].row, 0));
    printPlaces(out, places, static_cast<long>(misread.size() - places.size()));
}

void printMissingEntries(std::FILE* out, const Song& song) {
    if (song.missingEntries.empty()) return;
    std::fprintf(out, "\norder positions naming a pattern the song does not have (skipped): %zu\n",
                 song.missingEntries.size());
    std::vector<std::string> places;
    for (std::size_t i = 0; i < song.missingEntries.size() && i < placesShown; ++i) {
        char text[32];
        std::snprintf(text, sizeof text, "position %2.2zx names ", song.missingEntries[i].position);
        // A missing entry has no pattern to name, so its label is an index into the song's
        // undefined labels.
        places.push_back(text + song.undefinedLabels[song.missingEntries[i].label]);
    }
    printPlaces(out, places, static_cast<long>(song.missingEntries.size() - places.size()));
}

}  // namespace

void printSongReport(std::FILE* out, const Song& song) {
    const std::uint64_t size = songDataSize(song);
    std::fprintf(out, "song data: %llu bytes\n", static_cast<unsigned long long>(size));
    // Position 0 gives the whole pass; the loop's time below counts from the loop position
    // instead.
    std::fprintf(out, "play time: %s\n", formatDuration(sectionUnits(song, 0)).c_str());
    std::fprintf(out, "loop: from position %2.2zx, %s\n", song.loopPosition,
                 formatDuration(sectionUnits(song, song.loopPosition)).c_str());
    printContents(out, song);
    printFits(out, size);
    // Printed before the lists it explains, and also when both turn out empty and print nothing.
    std::fprintf(out, "places below: pattern and row in hex, channel from 1, as trackers show them\n");
    printMisreads(out, song);
    printMissingEntries(out, song);
}
