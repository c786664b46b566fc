/*
 * Picks an edition's embedded player and rebases a copy of it, leaving the shared image unchanged.
 */
#include "player_image.h"

#include "player_image_data.h"

const PlayerImage& playerImage(const EditionProfile& edition) {
    // Compared by address: a copy of editionB would get image A.
    return &edition == &editionB ? playerImageB : playerImageA;
}

std::vector<std::uint8_t> playerAt(const EditionProfile& edition, std::uint16_t origin) {
    const PlayerImage& image = playerImage(edition);
    std::vector<std::uint8_t> bytes(image.bytes, image.bytes + image.size);
    // Wraps at 16 bits, so moving down works too: 32768 to 30000 gives 62768, and a word of 32778
    // becomes 30010.
    const unsigned shift = static_cast<unsigned>(origin - image.origin) & 0xFFFFu;
    for (std::size_t i = 0; i < image.relocationCount; ++i) {
        const std::size_t at = image.relocations[i];
        const unsigned word = (bytes[at] | static_cast<unsigned>(bytes[at + 1]) << 8) + shift;
        bytes[at] = static_cast<std::uint8_t>(word & 0xFFu);
        bytes[at + 1] = static_cast<std::uint8_t>((word >> 8) & 0xFFu);
    }
    return bytes;
}
