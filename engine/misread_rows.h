// The rows the engine reads otherwise than the text says: a row whose first
// byte, a note value, the edition takes for a drum code or the end marker,
// or whose drum byte is none of the edition's drum codes. The report, the
// roll and the arranger take the rule from here.
#pragma once

#include <vector>

#include "song.h"

bool isMisread(const EditionProfile& edition, const SongRow& row);

struct MisreadRow {
    std::size_t pattern;  // into Song::patterns
    int row;
};

// Every misread row of the song's patterns, in pattern and row order.
std::vector<MisreadRow> misreadRows(const Song& song);
