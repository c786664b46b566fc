// The walk through the order list as the player makes it: from the first
// position once, then the loop section again and again, loops passes in
// all, past the positions that name no pattern. The timing, the signal,
// live playback and the page walk it through this one step.
#pragma once

#include <cstddef>

#include "song.h"

// Moves position, in its pass, to the first position at or after it that
// names a pattern: past the order's end it goes on at the loop position
// in the next pass. Gives false once the passes are done, or when no
// position left to play names a pattern.
inline bool settleInPlayOrder(const Song& song, int loops, int& pass, std::size_t& position) {
    for (std::size_t looked = 0; looked <= 2 * song.order.size() + 2; ++looked) {
        if (position >= song.order.size()) {
            if (++pass >= loops) return false;
            position = song.loopPosition;
            continue;
        }
        if (song.order[position] != noPattern) return true;
        ++position;
    }
    return false;
}
