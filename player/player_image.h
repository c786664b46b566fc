// The Korvel player's machine code, as pasmo assembled it when the project
// was built, one image per edition; and the same code moved to any origin.
// The song data follows the player, its order list at origin + size, unless
// the word at songWord is set to another address.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "edition_profile.h"

struct PlayerImage {
    const std::uint8_t* bytes;  // assembled at origin
    std::size_t size;
    std::uint16_t origin;             // 32768
    const std::uint16_t* relocations;  // offsets of the words that hold an address within the player
    std::size_t relocationCount;
    std::size_t songWord;   // offset of the word that holds the song data's address
};

const PlayerImage& playerImage(const EditionProfile& edition);

// The player's bytes for loading at origin: every address word moved by
// origin - image.origin. The same bytes pasmo gives for the player assembled
// at that origin.
std::vector<std::uint8_t> playerAt(const EditionProfile& edition, std::uint16_t origin);
