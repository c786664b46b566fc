// The song's time, from the engine's clock (engine_timing.h) as the player
// keeps it: a note value v is a period of v note steps, a row lasts (tempo
// word - 256) row steps. Times are counted exactly, in units of 1/560000 s.
#pragma once

#include <cstdint>
#include <string>

#include "note_names.h"
#include "play_order.h"
#include "song.h"

// A row's length as the player plays it: the tempo word less 256 row
// steps, and never less than the player's shortest row (20 steps), which is
// what a tempo word below 276 plays as.
std::int64_t rowUnits(std::uint16_t tempoWord);

// The rows the player plays of a pattern: its rows, or one silent row for
// a pattern without any.
std::size_t playedRows(const SongPattern& pattern);

std::int64_t patternUnits(const SongPattern& pattern);

// The patterns in play order: the order list once from position from,
// then the loop section (from the loop position to the end) loops - 1 more
// times, skipping the positions that name no pattern. visit(position, pattern) is called for
// each; when it gives false the walk stops and gives false. Nothing is
// copied, so any number of loops costs no memory.
template <typename Visit>
bool forEachPlayedPattern(const Song& song, int loops, Visit&& visit, std::size_t from = 0) {
    int pass = 0;
    for (std::size_t position = from; settleInPlayOrder(song, loops, pass, position); ++position)
        if (!visit(position, song.patterns[song.order[position]])) return false;
    return true;
}

// The length of the order positions from first to the end, once.
std::int64_t sectionUnits(const Song& song, std::size_t first);

// The length of what forEachPlayedPattern walks.
std::int64_t playedUnits(const Song& song, int loops, std::size_t from = 0);

// The sample nearest a time, at rate samples a second.
std::int64_t sampleAt(std::int64_t units, int rate);

// M:SS.mmm, rounded to the millisecond.
std::string formatDuration(std::int64_t units);

// A note value's frequency in hertz: the note step rate over v.
double noteFrequency(int value);

// The pitch a note value sounds nearest to, in semitones numbered as MIDI
// numbers them (note_names.h names it).
int notePitch(int value);
