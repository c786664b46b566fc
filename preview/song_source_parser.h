// Reads a song source: what either edition of xm2korvel writes, and what a
// musician's hand edits of it that pasmo accepts (blank lines, ";"
// comments, upper-case hex, numbers as #ff, $ff, 0xff, 0ffh or decimal,
// spaces or tabs, a colon after a label).
#pragma once

#include <string>

#include "song.h"

struct ParsedSong {
    std::string error;  // "NAME:LINE: what was expected"; empty when the text is a song source
    bool editionKnown;  // from its end-of-pattern markers; a song without patterns has none
    Song song;
};

// name stands for the file in error messages.
ParsedSong parseSongSource(const std::string& text, const std::string& name);
