// What each drum does on the beeper, as the player's own tables have it:
// one level a control slot, 0 or 1, in the order the player sounds them.
// The tables reach the engine in the header its build writes from the
// assembled player (player_symbols.h).
#pragma once

#include <cstdint>
#include <vector>

#include "edition_profile.h"

// Drum 0 to 7 of the edition.
std::vector<std::uint8_t> drumSteps(const EditionProfile& edition, int drum);
