// Writes the song source: the order list under the label "module", then a
// block for every pattern, in pattern-number order, of a tempo word and one
// row line per row.
#pragma once

#include <array>
#include <cstdio>

#include "edition_profile.h"
#include "module_reader.h"
#include "note_table.h"
#include "tempo.h"

// The note value each of the first eight channels holds, from row to row.
using HeldValues = std::array<std::uint8_t, 8>;

// Everything the writer reads. console takes the warnings.
struct SongContext {
    const ModuleImage& image;
    const ModuleHeader& header;
    const NoteValueTable& notes;
    const EditionProfile& profile;
    std::FILE* console;
};

// The song source's text on its way to the stream, handed over a block at
// a time.
struct SongText {
    std::FILE* out;
    std::size_t used;
    char bytes[65536];
};

// The module must have passed checkModule. Write errors are left in the
// stream's error flag for the caller to report.
void writeSongSource(std::FILE* out, const SongContext& song);

void writeOrderList(SongText& text, const SongContext& song);

void writePatternBlock(SongText& text, const SongContext& song, const PatternLocation& location, int pattern,
                       TempoState& tempo);

// One row line: the drum byte when it is not 0, then the eight values.
void writeRowLine(SongText& text, std::uint8_t drum, const HeldValues& rowValues);

// Hands the gathered text to the stream.
void flushSongText(SongText& text);
