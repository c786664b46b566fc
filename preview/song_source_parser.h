// Reads a song source: what either edition of xm2korvel writes, and what a
// musician's hand edits of it that pasmo accepts (blank lines, ";"
// comments, upper-case hex, numbers as #ff, $ff, 0xff, 0ffh or decimal,
// spaces or tabs, a colon after a label).
#pragma once

#include <cstdio>
#include <string>

#include "song.h"

struct ParsedSong {
    std::string error;  // "NAME:LINE: what was expected"; empty when the text is a song source
    Song song;          // meaningful only without an error
};

// Reads the song source from in, line by line. name stands for the file in
// error messages. The edition is the one its end-of-pattern markers say;
// asked, when not null, is the one the user named: a song whose markers
// say otherwise is refused, and one without patterns takes it. A song
// whose edition neither gives is refused.
ParsedSong readSongSource(std::FILE* in, const std::string& name, const EditionProfile* asked);

// The same over text already in memory, for tests and fuzzers.
ParsedSong parseSongSource(const std::string& text, const std::string& name, const EditionProfile* asked = nullptr);
