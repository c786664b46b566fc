// A song as its song data states it: plain data that the report, the
// audio, the piano roll and the tape read. Every order position is resolved
// to its pattern once, when the song is read.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "edition_profile.h"

struct SongRow {
    bool hasDrum;       // the row line holds a drum byte before its note values
    std::uint8_t drum;  // that byte; 0 without one
    std::array<std::uint8_t, toneChannels> values;
};

struct SongPattern {
    std::string label;  // as the source defines it: ".p0c"
    std::uint16_t tempoWord;
    std::vector<SongRow> rows;
};

// An order position whose word names a label the song does not define.
// Assembling refuses such a song; playing skips the position.
struct MissingEntry {
    std::size_t position;
    std::size_t label;  // into Song::undefinedLabels
};

// What an order position plays: an index into Song::patterns, or noPattern.
constexpr std::uint32_t noPattern = 0xFFFFFFFFu;

// A pattern whose tempo word, as the converter writes it, passes 16 bits
// (a module's header can give one): pasmo refuses to assemble it.
struct WideTempoWord {
    std::size_t pattern;  // into Song::patterns
    std::int32_t word;
};

struct Song {
    const EditionProfile* edition;  // never null
    std::vector<std::uint32_t> order;
    std::size_t loopPosition;  // the position .loop stands before, always one of the order's
    std::vector<SongPattern> patterns;  // in the order the source defines them
    std::vector<MissingEntry> missingEntries;  // in position order
    std::vector<std::string> undefinedLabels;  // each name once
    std::vector<WideTempoWord> wideTempoWords;  // in pattern order
};

// The pattern's name in messages and drawings: its label without ".p",
// the pattern number in hex as xm2korvel writes it; a label of another
// form whole.
std::string patternName(const SongPattern& pattern);

// The song data, as assembling the song source gives it: the order list's
// words with its terminator and loop word, then per pattern its tempo word,
// its rows and its end marker. The size, the player's model and the tape
// all take it from here.
inline std::uint64_t orderDataSize(const Song& song) { return 2 * (song.order.size() + 2); }
std::uint64_t patternDataSize(const SongPattern& pattern);
std::uint64_t songDataSize(const Song& song);

// The patterns' bytes one after the other, as they follow the order list,
// and where each pattern starts in them.
struct PatternData {
    std::vector<std::uint8_t> bytes;
    std::vector<std::size_t> patternStart;  // by pattern index
};

PatternData patternDataOf(const Song& song);
