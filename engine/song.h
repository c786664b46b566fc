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
// its rows (a drum byte where the row has one, then a value a channel) and
// its end marker. Every size of it, the player's model and the tape take it
// from here; the counts alone give the sizes of a song not yet made.
constexpr std::uint64_t orderEntryBytes = 2;
constexpr std::uint64_t orderDataSize(std::uint64_t positions) { return orderEntryBytes * (positions + 2); }
constexpr std::uint64_t patternDataSize(std::uint64_t rows, std::uint64_t drumRows) {
    return 2 + rows * toneChannels + drumRows + 1;
}
inline std::uint64_t orderDataSize(const Song& song) { return orderDataSize(song.order.size()); }
std::uint64_t patternDataSize(const SongPattern& pattern);
std::uint64_t songDataSize(const Song& song);

// The patterns' bytes one after the other, as they follow the order list,
// and where each pattern starts in them.
struct PatternData {
    std::vector<std::uint8_t> bytes;
    std::vector<std::size_t> patternStart;  // by pattern index
};

PatternData patternDataOf(const Song& song);

// The song data as pasmo assembles the song source at address: the order
// list's words as the addresses where their patterns land, 0, the address
// of the loop position, then each pattern in source order with its tempo
// word, its rows and its end marker. The song must fit below 65536 and
// name no missing pattern.
std::vector<std::uint8_t> songDataAt(const Song& song, std::uint16_t address);
