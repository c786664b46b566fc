// The report on a song: its size and play time, its shape, the pitches it
// uses, where it fits in memory, and the rows and order positions the
// engine would read otherwise than the text says.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "song.h"

// A row whose first byte the engine reads as something else than the text
// means: in edition B a channel-1 value of 1 to 9 (the end marker and the
// drum codes), in edition A one of #f0 to #ff; or a drum byte that is no
// drum code of the edition.
struct MisreadRow {
    int pattern;
    int row;
};

std::vector<MisreadRow> misreadRows(const Song& song);

// The order positions naming a pattern the song does not have.
std::vector<int> missingPositions(const Song& song);

void printSongReport(std::FILE* out, const Song& song);

// The first places of a finding, indented, and how many more there are.
void printPlaces(std::FILE* out, const std::vector<std::string>& places, long unlisted);
