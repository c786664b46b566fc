// The piano roll of one pass through the song as SVG pictures, a page for
// every stretch of at most two minutes (fewer where the notes are dense),
// each one picture: a legend of the channels' colours and the drums'
// lanes, the order positions with their patterns and the loop start, a time
// axis in minutes and seconds, pitch up with every octave named, one
// element for each held note with a tooltip (note, value, channel,
// pattern, row and time), the drums in a lane each, and the rows the
// engine would misread marked in red. What the listening silences is grey.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>

#include "listening.h"
#include "piano_roll_layout.h"
#include "song.h"

// Where a page's times lie across it, in pixels of its picture from its
// left edge: x = left + (seconds - start) * scale, from start to end. The
// picture's root states them as data-left, data-scale, data-start and
// data-end, for a program that maps a point of it to a time; the page asks
// the core for them.
struct RollAxis {
    double left, scale, start, end;
};

RollAxis rollAxisOf(const RollLayout& layout, std::size_t page);

// Draws the pages from first on in one walk through the pass, taken up
// where page first starts. When the walk reaches page k it asks begin(k)
// for the page's stream, where null leaves the page out; once the page is
// drawn it hands the stream to end(k, stream). Gives false as soon as end
// gives false, with the later pages not begun.
bool drawPianoRoll(const Song& song, const Listening& listening, const RollLayout& layout,
                   const std::function<std::FILE*(std::size_t page)>& begin,
                   const std::function<bool(std::size_t page, std::FILE* out)>& end, std::size_t first = 0);

// Draws page index alone, whose number and count its heading gives: the
// walk starts at the page's start and stops at its end, so a late page of
// a long song costs no more than an early one.
void writePianoRoll(std::FILE* out, const Song& song, const Listening& listening, const RollLayout& layout,
                    std::size_t index);
