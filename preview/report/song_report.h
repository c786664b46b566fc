// The report on a song: its size and play time, its shape, the pitches it
// uses, where it fits in memory, and the rows and order positions the
// engine would read otherwise than the text says.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "misread_rows.h"
#include "song.h"

void printSongReport(std::FILE* out, const Song& song);

// "1 pattern", "2 patterns": count and noun, the noun with an s unless the count is 1.
std::string counted(std::size_t count, const char* noun);

// The first places of a finding, indented, and how many more there are.
void printPlaces(std::FILE* out, const std::vector<std::string>& places, long unlisted);

// Where a row or a cell stands, as trackers show it and as every line of
// korvelplay's names it: pattern and row in hex, channel from 1.
std::string trackerPlace(const std::string& pattern, int row, int channel = -1);
