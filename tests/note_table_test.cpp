/*
 * Compares the whole table from buildNoteValueTable with a literal one, so a change to any single
 * entry fails.
 */
#include "note_table.h"

#include <gtest/gtest.h>

TEST(NoteValueTable, MatchesThePublishedTable) {
    // Twelve entries per octave: index 12 holds 194. The first nine are 0, and 231 at index 9 is
    // the largest value.
    const NoteValueTable expected = {
        0,   0,   0,   0,   0,   0,   0,   0,   0,   231, 218, 206,  // octave 0
        194, 183, 173, 163, 154, 145, 137, 129, 122, 115, 109, 103,  // 1
        97,  91,  86,  81,  77,  72,  68,  64,  61,  57,  54,  51,   // 2
        48,  45,  43,  40,  38,  36,  34,  32,  30,  28,  27,  25,   // 3
        24,  22,  21,  20,  19,  18,  17,  16,  15,  14,  13,  12,   // 4
        12,  11,  10,  10,  9,   9,   8,   8,   7,   7,   6,   6,    // 5
        6,   5,   5,   5,   4,   4,   4,   4,   3,   3,   3,   3,    // 6
        3,   2,   2,   2,   2,   2,   2,   2,   1,   1,   1,   1,    // 7
    };
    EXPECT_EQ(buildNoteValueTable(), expected);
}
