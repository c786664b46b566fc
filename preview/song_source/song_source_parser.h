// Reads a song source: what either edition of xm2korvel writes, and what a
// musician's hand edits of it that pasmo accepts (blank lines, ";"
// comments holding any byte, upper-case hex digits and directives, defb,
// defm and defw for db and dw, numbers in each of pasmo's forms and
// one-character literals such as 'a', spaces or tabs, a label indented or
// with a colon after it). Labels are compared as pasmo compares them: by
// their whole name, upper and lower case apart; a word pasmo reserves
// (nop, hl, org, ...) is none. What pasmo takes and the song data has no
// place for is refused by name: an expression, equ or defl, a label
// inside a pattern, and end.
//
// The grammar, a line at a time:
//   module                     the order list's label
//   [.loop] dw LABEL           order entries, one of them after .loop
//   dw 0                       the terminator
//   dw .loop
//   LABEL                      per pattern: its label,
//   dw N                       its tempo word (0 to 65535),
//   db N,N,N,N,N,N,N,N         its rows: 8 note values, or a drum byte and
//   db #ff                     8; then its end marker, #ff (edition A) or #01 (B)
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "song.h"

struct ParsedSong {
    std::string error;  // "NAME:LINE: what was expected, found ..."; empty when the text is a song source
    Song song;          // meaningful only without an error; empty (and its edition null) with one
};

// Reads the song source from in, line by line, keeping the song and not
// the text; it stops at the first error. name stands for the file in
// error messages. The edition is the one its end-of-pattern markers say;
// asked, when not null, is the one the user named: a song whose markers
// say otherwise is refused, and one without patterns takes it. A song
// whose edition neither gives is refused. alreadyRead holds the bytes the
// caller took from in before, such as those it looked at for an XM
// module's signature; they are read first.
ParsedSong readSongSource(std::FILE* in, const std::string& name, const EditionProfile* asked,
                          std::string_view alreadyRead = {});

// The same over text already in memory, for tests and benchmarks.
ParsedSong parseSongSource(const std::string& text, const std::string& name, const EditionProfile* asked = nullptr);
