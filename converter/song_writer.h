// Writes the song source: the order list under the label "module", then a
// block for every pattern, in pattern-number order, of a tempo word and one
// row line per row.
#pragma once

#include <cstdint>
#include <cstdio>

#include "edition_profile.h"
#include "module_check.h"
#include "note_table.h"

// Everything the writer reads. console takes the warnings.
struct SongContext {
    const ModuleImage& image;
    const ModuleLayout& layout;
    const NoteValueTable& notes;
    const EditionProfile& profile;
    std::FILE* console;
};

// Write errors are left in the stream's error flag for the caller to report.
void writeSongSource(std::FILE* out, const SongContext& song);

constexpr std::size_t rowLineLength = 40;  // either form, line end included

// Formats one row line at at: the drum byte when it is not 0, then the
// eight note values; gives the end of the line.
char* formatRowLine(char* at, std::uint8_t drum, const std::uint8_t (&values)[8]);
