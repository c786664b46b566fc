/*
 * Copies one drum's run of levels out of its edition's shared table.
 */
#include "drum_steps.h"

#include "player_symbols.h"

std::vector<std::uint8_t> drumSteps(const EditionProfile& edition, int drum) {
    // Compared by address: a copy of editionB would get A's tables.
    const bool b = &edition == &editionB;
    const std::uint8_t* const levels = b ? playerDrumLevelsB : playerDrumLevelsA;
    const std::size_t* const start = b ? playerDrumStartB : playerDrumStartA;
    const auto d = static_cast<std::size_t>(drum);
    // Drum 7 ends at start[8].
    return std::vector<std::uint8_t>(levels + start[d], levels + start[d + 1]);
}
