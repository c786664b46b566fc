// A song as its song source states it: plain data that the report, the
// audio and the piano roll read.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

enum class Edition { A, B };

struct SongRow {
    bool hasDrum;
    std::uint8_t drum;
    std::array<std::uint8_t, 8> values;
};

struct SongPattern {
    int number;             // from its label .pNN
    std::uint16_t tempoWord;
    std::vector<SongRow> rows;
};

struct Song {
    Edition edition;
    std::vector<int> order;  // the pattern number at each order position
    int loopPosition;        // the order position .loop stands before
    std::vector<SongPattern> patterns;  // in the order the source defines them
};

// The pattern with that number, or null.
const SongPattern* findPattern(const Song& song, int number);

// The bytes assembling the song gives: the order list's words with its
// terminator and loop word, and per pattern its tempo word, its rows and its
// end marker.
std::uint64_t songDataSize(const Song& song);

const char* editionName(Edition edition);
