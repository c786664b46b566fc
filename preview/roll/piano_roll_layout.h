// The piano roll's layout, before anything is drawn: the pages of one
// pass through the song, a page for every stretch of at most two minutes
// (fewer where the notes are dense), and the pitches it spans.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "listening.h"
#include "song.h"

// A note a channel holds: its value (0 for none), since when, and where it
// was written.
struct HeldNote {
    std::uint8_t value = 0;
    std::int64_t since = 0;
    std::size_t position = 0;
    const SongPattern* pattern = nullptr;
    std::size_t row = 0;
};

// A page: the time from the pass's start to its first row, and to its end;
// and where the walk stands at its first row (the order position, the row,
// the notes held into it), so that a page is drawn from there alone.
struct RollPage {
    std::int64_t start, end;  // units of 1/560000 s
    std::size_t position = 0, row = 0;
    std::array<HeldNote, toneChannels> held{};
};

// What the drawing needs before it starts: the pages of the pass from the
// listening's first position, each starting at a row and ending where the
// next starts (a song without rows has one), and the pitches the roll
// spans, in whole octaves. One walk through the pass gives it; a walk that
// finds more than maxPages stops there, with maxPages + 1 pages and
// complete false.
struct RollLayout {
    std::vector<RollPage> pages;
    int lowest = 60, highest = 71;
    bool complete = true;
};

RollLayout layOutPianoRoll(const Song& song, const Listening& listening = {}, std::size_t maxPages = SIZE_MAX);
