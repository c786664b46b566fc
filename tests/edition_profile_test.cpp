#include "edition_profile.h"

#include <gtest/gtest.h>

TEST(EditionProfiles, FieldsOfBothEditions) {
    struct Case {
        const EditionProfile& profile;
        std::vector<int> tones;
        int drum;
        std::array<std::uint8_t, 8> codes;
        int endMarker, floor, ceiling;
    };
    const Case cases[] = {
        {editionA, {1}, 2, {0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7}, 0xFF, 0, 239},
        {editionB, {0, 1, 2}, 3, {0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09}, 0x01, 10, 255},
    };
    for (const Case& c : cases) {
        std::vector<int> tones;
        for (int i = 0; i < 256; ++i)
            if (isToneInstrument(c.profile, static_cast<std::uint8_t>(i))) tones.push_back(i);
        EXPECT_EQ(tones, c.tones);
        EXPECT_EQ(c.profile.drumInstrument, c.drum);
        EXPECT_EQ(c.profile.drumCodes, c.codes);
        EXPECT_EQ(c.profile.endMarker, c.endMarker);
        EXPECT_EQ(c.profile.noteFloor, c.floor);
        EXPECT_EQ(c.profile.noteCeiling, c.ceiling);
        // The codes and the marker can never be mistaken for note values.
        for (std::uint8_t code : c.profile.drumCodes)
            EXPECT_TRUE(code < c.profile.noteFloor || code > c.profile.noteCeiling);
        EXPECT_TRUE(c.profile.endMarker < c.profile.noteFloor || c.profile.endMarker > c.profile.noteCeiling);
    }
}
