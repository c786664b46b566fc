// Decodes a checked module into the engine's song: the order list, with the
// position it loops to and the positions that name a missing pattern, then
// every pattern in number order, its tempo word and one row per row. The
// cells of each pattern are decoded once, and the warnings are given on the
// way, in the order xm2korvel prints them.
#pragma once

#include <vector>

#include "cell_rules.h"
#include "conversion_message.h"
#include "edition_profile.h"
#include "module_check.h"
#include "note_table.h"
#include "song.h"
#include "tempo.h"

// Everything the decoder reads.
struct SongContext {
    const ModuleImage& image;
    const ModuleLayout& layout;
    const NoteValueTable& notes;
    const EditionProfile& profile;
    const MessageSink& messages;
};

// The song a module converts to, and what each pattern's tempo effects
// change, by pattern number, for the module checks.
struct ConvertedSong {
    Song song;
    std::vector<TempoChange> tempoChanges;
};

void decodeSong(const SongContext& context, ConvertedSong& converted);

// The same a pattern at a time, for a caller that lets each pattern's rows
// go once it has used them: startSong decodes the order list and names
// every pattern, then each decodeNextPattern call decodes the next pattern
// into its place, giving false once none is left. The warnings come in the
// same order as decodeSong gives them.
struct NotePlace {  // a note the decoder held within the edition's range
    std::uint16_t row;
    std::uint8_t channel;
};
struct SongDecoding {
    CellRules rules;
    TempoState tempo;
    std::vector<NotePlace> clampedNotes;
    std::size_t next;
};
SongDecoding startSong(const SongContext& context, ConvertedSong& converted);
bool decodeNextPattern(const SongContext& context, SongDecoding& decoding, ConvertedSong& converted);

// The order position the song loops to: the module's restart position
// where it lies inside the order list, else 0.
int loopPositionOf(const ModuleHeader& header);
