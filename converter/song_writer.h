// Writes the song source: the order list under the label "module", then a
// block for every pattern, in pattern-number order, of a tempo word and one
// row line per row. The cells of each pattern are decoded once, for the
// text and for whoever else reads the conversion.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>

#include "cell_rules.h"
#include "conversion_message.h"
#include "edition_profile.h"
#include "module_check.h"
#include "note_table.h"
#include "tempo.h"

// One row as the song source states it.
struct SongSourceRow {
    std::uint8_t drum;  // 0: none
    std::uint8_t values[toneChannels];
};

// The song as it is written, for a caller that reads it without the text:
// each order position with the pattern it names, then each pattern, with
// what its tempo effects change.
struct SongReceiver {
    std::function<void(int position, int pattern, bool loopStart)> orderEntry;
    std::function<void(int pattern, const TempoChange& change, std::int32_t tempoWord, const SongSourceRow* rows,
                       std::size_t count)>
        pattern;
};

// Everything the writer reads, and where else the conversion goes besides
// the text. receiver may be null.
struct SongContext {
    const ModuleImage& image;
    const ModuleLayout& layout;
    const NoteValueTable& notes;
    const EditionProfile& profile;
    const MessageSink& messages;
    const SongReceiver* receiver;
};

// Writes to out, which may be null for no text. Write errors are left in
// the stream's error flag for the caller to report.
void writeSongSource(std::FILE* out, const SongContext& song);

// The order position the song loops to: the module's restart position
// where it lies inside the order list, else 0.
int loopPositionOf(const ModuleHeader& header);

constexpr std::size_t rowLineLength = 40;  // either form, line end included

// Formats one row line at at: the drum byte when it is not 0, then the
// eight note values; gives the end of the line.
char* formatRowLine(char* at, std::uint8_t drum, const std::uint8_t (&values)[toneChannels]);
