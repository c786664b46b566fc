#include "edition_profile.h"

#include <gtest/gtest.h>

#include <set>

// What the engine needs of a profile: a row's first byte tells a drum code
// from a fine-tuned note value and the end marker from both, so no code
// may lie within the note bounds, and no two codes may be equal; and the
// drum instrument plays no tones. (The values themselves reach the song
// sources that the writer and process tests compare in full.)
TEST(EditionProfiles, CodesCannotBeMistakenForNotesOrEachOther) {
    for (const EditionProfile* profile : {&editionA, &editionB}) {
        SCOPED_TRACE(profile == &editionA ? "edition A" : "edition B");
        std::set<int> codes(profile->drumCodes.begin(), profile->drumCodes.end());
        EXPECT_EQ(codes.size(), 8u);
        EXPECT_EQ(codes.count(profile->endMarker), 0u);
        codes.insert(profile->endMarker);
        for (int code : codes) EXPECT_TRUE(code < profile->noteFloor || code > profile->noteCeiling) << code;
        EXPECT_FALSE(isToneInstrument(*profile, profile->drumInstrument));
    }
}
