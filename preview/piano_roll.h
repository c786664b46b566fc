// The piano roll of one pass through the song as an SVG picture: time
// across with the pattern boundaries and numbers, pitch up with note names,
// one colour per channel for the held notes, drums in a lane of their own,
// and the rows the engine would misread marked in red.
#pragma once

#include <cstdio>

#include "song.h"

void writePianoRoll(std::FILE* out, const Song& song);
