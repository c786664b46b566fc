/*
 * Looks a value up in the player's octave table; 0 and values past the table come back unchanged.
 */
#include "played_value.h"

#include "player_symbols.h"

int playedValue(int value) {
    constexpr int tableSize = static_cast<int>(sizeof playerOctave);
    return value > 0 && value < tableSize ? playerOctave[value] : value;
}
