// The piano roll of one pass through the song as SVG pictures, a page for
// every stretch of at most two minutes (fewer where the notes are dense),
// each one picture: a legend of the channels' colours and the drums'
// lanes, the order positions with their patterns and the loop start, a time
// axis in minutes and seconds, pitch up with every octave named, one
// element for each held note with a tooltip (note, value, channel,
// pattern, row and time), the drums in a lane each, and the rows the
// engine would misread marked in red. What the listening silences is grey.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "listening.h"
#include "song.h"

// A page: the time from the pass's start to its first row, and to its end.
struct RollPage {
    std::int64_t start, end;  // units of 1/560000 s
};

// The pages of the pass from the listening's first position: each starts
// at a row and ends where the next starts; a song without rows has one.
std::vector<RollPage> pianoRollPages(const Song& song, const Listening& listening = {});

// Draws page index of pages, whose number and count its heading gives.
void writePianoRoll(std::FILE* out, const Song& song, const Listening& listening, const std::vector<RollPage>& pages,
                    std::size_t index);
