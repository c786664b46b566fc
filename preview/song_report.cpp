/*
 * Prints the song's report in sections: size and play time, shape, pitch range, fit in memory,
 * then the findings. misreadRows and missingPositions each collect their complete list; the report
 * prints its full count, formats the first few entries and leaves the rest to printPlaces as a
 * number. A finding with no entries prints nothing.
 */
#include "song_report.h"

#include <set>

#include "song_timing.h"

namespace {

constexpr std::size_t placesShown = 6;

enum class FirstByte { Note, Drum, End };

// Sorts a row's first byte by edition. In A, 255 is the end and 240 to 254 are drums; in B, 1 is
// the end and 2 to 9 are drums. Anything else, 0 included, is a note.
FirstByte readAs(Edition edition, std::uint8_t byte) {
    if (edition == Edition::A) return byte == 0xFF ? FirstByte::End : byte >= 0xF0 ? FirstByte::Drum : FirstByte::Note;
    return byte == 0x01 ? FirstByte::End : byte >= 0x02 && byte <= 0x09 ? FirstByte::Drum : FirstByte::Note;
}

}  // namespace

// With unlisted at 0 the closing line is left out, so a short list ends at its last place.
void printPlaces(std::FILE* out, const std::vector<std::string>& places, long unlisted) {
    for (const std::string& place : places) std::fprintf(out, "    %s\n", place.c_str());
    if (unlisted > 0) std::fprintf(out, "    ... and %ld more\n", unlisted);
}

std::vector<MisreadRow> misreadRows(const Song& song) {
    std::vector<MisreadRow> rows;
    // Goes by the patterns as defined, so a row is listed once however often the order plays its
    // pattern, and also when it is not played.
    for (const SongPattern& pattern : song.patterns)
        for (std::size_t r = 0; r < pattern.rows.size(); ++r) {
            const SongRow& row = pattern.rows[r];
            const FirstByte says = row.hasDrum ? FirstByte::Drum : FirstByte::Note;
            // Only the first byte is tested: the drum if the row has one, else channel 1's value.
            // In edition B a value of 5 without a drum reads as a drum and is listed, while a drum
            // byte of 10 reads as a note and is listed too.
            if (readAs(song.edition, row.hasDrum ? row.drum : row.values[0]) != says)
                rows.push_back({pattern.number, static_cast<int>(r)});
        }
    return rows;
}

// Gives one entry per position, so a missing pattern named at three positions appears three times.
std::vector<int> missingPositions(const Song& song) {
    std::vector<int> positions;
    for (std::size_t p = 0; p < song.order.size(); ++p)
        if (findPattern(song, song.order[p]) == nullptr) positions.push_back(static_cast<int>(p));
    return positions;
}

void printSongReport(std::FILE* out, const Song& song) {
    const std::uint64_t size = songDataSize(song);
    std::fprintf(out, "song data: %llu bytes\n", static_cast<unsigned long long>(size));
    std::fprintf(out, "play time: %s\n", formatDuration(sectionUnits(song, 0)).c_str());
    std::fprintf(out, "loop: from position %2.2x, %s\n", song.loopPosition,
                 formatDuration(sectionUnits(song, song.loopPosition)).c_str());

    std::size_t rows = 0;
    // Starts outside the range of sounding values, 1 to 255, so the first one sets both bounds,
    // and highest stays 0 only when no channel has a value.
    int lowest = 256, highest = 0;
    // A set, so a drum code used in many rows counts once.
    std::set<int> drums;
    for (const SongPattern& pattern : song.patterns)
        for (const SongRow& row : pattern.rows) {
            ++rows;
            if (row.hasDrum) drums.insert(row.drum);
            for (std::uint8_t value : row.values)
                if (value != 0) {
                    lowest = value < lowest ? value : lowest;
                    highest = value > highest ? value : highest;
                }
        }
    std::fprintf(out, "\nedition %s: %zu order positions, %zu patterns, %zu rows, %zu drum codes in use\n",
                 editionName(song.edition), song.order.size(), song.patterns.size(), rows, drums.size());
    if (highest == 0) {
        std::fprintf(out, "pitch range: no note sounds\n");
    } else {
        // A larger value is a longer period: the lowest pitch has the highest value.
        std::fprintf(out, "pitch range: value %d (about %s, %.1f Hz) to value %d (about %s, %.1f Hz)\n", highest,
                     pitchName(notePitch(highest)).c_str(), noteFrequency(highest), lowest, pitchName(notePitch(lowest)).c_str(),
                     noteFrequency(lowest));
    }
    for (unsigned origin : {24576u, 32768u}) {
        // The address of the last byte, not the one after it: 1000 bytes at 32768 end at 33767,
        // leaving 31768 below 65535. At that origin 32768 bytes just fit. The sum is 64 bits wide,
        // so a large song does not wrap round and seem to fit.
        const std::uint64_t end = origin + size - 1;
        if (end <= 65535)
            std::fprintf(out, "assembled at %u: the song data ends at %llu, %llu bytes below the end of memory\n", origin,
                         static_cast<unsigned long long>(end), static_cast<unsigned long long>(65535 - end));
        else
            std::fprintf(out, "assembled at %u: the song data would end at %llu, past 65535: it does not fit\n", origin,
                         static_cast<unsigned long long>(end));
    }

    const std::vector<MisreadRow> misread = misreadRows(song);
    if (!misread.empty()) {
        std::fprintf(out, "\nrows the engine reads otherwise than the text says (the first byte of a row): %zu\n",
                     misread.size());
        std::vector<std::string> places;
        for (std::size_t i = 0; i < misread.size() && i < placesShown; ++i) {
            // Large enough for both numbers at eight hex digits each, the most a 32-bit int
            // prints.
            char text[64];
            std::snprintf(text, sizeof text, "pattern %2.2x row %2.2x channel 1", misread[i].pattern, misread[i].row);
            places.push_back(text);
        }
        // Nine rows give six places and 3 unlisted; six or fewer give 0.
        printPlaces(out, places, static_cast<long>(misread.size() - places.size()));
    }
    const std::vector<int> missing = missingPositions(song);
    if (!missing.empty()) {
        std::fprintf(out, "\norder positions naming a pattern the song does not have (skipped): %zu\n", missing.size());
        std::vector<std::string> places;
        for (std::size_t i = 0; i < missing.size() && i < placesShown; ++i) {
            char text[64];
            // The entry came from this song's order list, so it is a valid index into it.
            std::snprintf(text, sizeof text, "position %2.2x names .p%2.2x", missing[i],
                          song.order[static_cast<std::size_t>(missing[i])]);
            places.push_back(text);
        }
        printPlaces(out, places, static_cast<long>(missing.size() - places.size()));
    }
}
