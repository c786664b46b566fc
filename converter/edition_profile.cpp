/*
 * Fills in the two edition profiles and tells, by searching the listed members, whether an
 * instrument number is one of a profile's tone instruments.
 */
#include "edition_profile.h"

const EditionProfile editionA = {
    {{1}, 1}, 2, {0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7}, 0xFF, 0, 239,
};

const EditionProfile editionB = {
    {{0, 1, 2}, 3}, 3, {0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09}, 0x01, 10, 255,
};

bool isToneInstrument(const EditionProfile& profile, std::uint8_t instrument) {
    for (std::size_t i = 0; i < profile.toneInstruments.count; ++i)
        if (profile.toneInstruments.members[i] == instrument) return true;
    return false;
}
