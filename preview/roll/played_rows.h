// The rows a pass through the song plays, one by one, for the piano roll's
// layout and its drawing: each with its order position, its pattern, its
// row and its start.
#pragma once

#include <cstdint>

#include "song.h"
#include "song_timing.h"

// Each row the pass plays, in order: its order position, its pattern, its
// row (for a pattern without rows, its one silent row, with no SongRow)
// and its start; the walk stops where visit gives false. Gives the time
// the walk reached: the pass's length when it went through. A walk taken
// up part way through the pass starts at row firstRow of position from, at
// time start.
template <typename Visit>
std::int64_t forEachPlayedRow(const Song& song, std::size_t from, Visit&& visit, std::size_t firstRow = 0,
                              std::int64_t start = 0) {
    std::int64_t time = start;
    forEachPlayedPattern(
        song, 1,
        [&](std::size_t position, const SongPattern& pattern) {
            const std::int64_t row = rowUnits(pattern.tempoWord);
            for (std::size_t r = position == from ? firstRow : 0; r < playedRows(pattern); ++r, time += row)
                if (!visit(position, pattern, r, time, r < pattern.rows.size() ? &pattern.rows[r] : nullptr))
                    return false;
            return true;
        },
        from);
    return time;
}

inline std::uint8_t valueOf(const SongRow* row, std::size_t channel) { return row == nullptr ? 0 : row->values[channel]; }
