/*
 * Compares two songs with Google Test checks, asserting that lists are equally long before
 * indexing both with one counter.
 */
#include "same_song.h"

#include <gtest/gtest.h>

// ASSERT needs a function that returns void, and a failed one leaves only this function, so the
// calling test runs on.
void expectSameSong(const Song& a, const Song& b) {
    EXPECT_EQ(a.edition, b.edition);
    EXPECT_EQ(a.order, b.order);
    EXPECT_EQ(a.loopPosition, b.loopPosition);
    EXPECT_EQ(a.undefinedLabels, b.undefinedLabels);
    ASSERT_EQ(a.missingEntries.size(), b.missingEntries.size());
    for (std::size_t i = 0; i < a.missingEntries.size(); ++i) {
        EXPECT_EQ(a.missingEntries[i].position, b.missingEntries[i].position);
        EXPECT_EQ(a.missingEntries[i].label, b.missingEntries[i].label);
    }
    ASSERT_EQ(a.patterns.size(), b.patterns.size());
    for (std::size_t p = 0; p < a.patterns.size(); ++p) {
        const SongPattern &x = a.patterns[p], &y = b.patterns[p];
        // Patterns pair up by position, so the same patterns in another order stop the comparison
        // here.
        ASSERT_EQ(x.label, y.label);
        EXPECT_EQ(x.tempoWord, y.tempoWord) << x.label;
        ASSERT_EQ(x.rows.size(), y.rows.size()) << x.label;
        for (std::size_t r = 0; r < x.rows.size(); ++r) {
            EXPECT_EQ(x.rows[r].hasDrum, y.rows[r].hasDrum) << x.label << " row " << r;
            EXPECT_EQ(x.rows[r].drum, y.rows[r].drum) << x.label << " row " << r;
            EXPECT_EQ(x.rows[r].values, y.rows[r].values) << x.label << " row " << r;
        }
    }
}
