// The song source's text form, as xm2korvel writes it and korvelplay reads
// it: the order list under the label "module", one "\tdw LABEL" line a
// position and ".loop" before the one the song loops to, "\tdw 0" and
// "\tdw .loop"; then every pattern's label, its tempo word "\tdw #xxxx" and
// one row line a row, "\tdb     #xx,...,#xx" (eight note values) or
// "\tdb #dd,#xx,...,#xx" (a drum byte and eight), and its end marker
// "\tdb #ff" (edition A) or "\tdb #01" (edition B). The writer writes the
// song in this form; the reader and the test matcher take its literals
// from here.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string_view>

#include "song.h"

constexpr std::string_view orderListLabel = "module";
constexpr std::string_view loopLabel = ".loop";
constexpr std::string_view orderEntryStart = "\tdw ";       // then the label the position names
constexpr std::string_view orderListTerminator = "\tdw 0";  // lines without their line ends
constexpr std::string_view loopWordLine = "\tdw .loop";
constexpr std::string_view tempoWordStart = "\tdw #";       // then four hex digits or more
constexpr std::string_view rowLineStart = "\tdb ";          // then the drum byte and a comma, or
constexpr std::string_view rowLineWithoutDrum = "\tdb     ";  // its place in spaces
constexpr std::size_t rowLineLength = 40;                   // either form, line end included
constexpr std::string_view endMarkerStart = "\tdb #";       // then the marker's two hex digits

// Formats a row's line at at, its line end included; gives the end.
char* formatRowLine(char* at, const SongRow& row);

// A row line exactly as formatRowLine writes it, without its line end;
// false for any other line.
bool readRowLine(std::string_view line, SongRow& row);

// Writes the song's text to out: its order positions and patterns in the
// song's order, each with its label, a wide tempo word as the song keeps
// it. Write errors are left in the stream's error flag for the caller to
// report.
void writeSongSource(std::FILE* out, const Song& song);

// The same text in parts, for a writer that holds one pattern's rows at a
// time: the order list (the patterns' labels must be in the song), then
// each pattern in turn.
void writeSongSourceHead(std::FILE* out, const Song& song);
void writePatternSource(std::FILE* out, const Song& song, std::size_t pattern);
