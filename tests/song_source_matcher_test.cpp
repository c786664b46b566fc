/*
 * Converts the worked example module to its song source in memory and holds isSongSource to that
 * layout: the written text and a minimal song with an order list but no pattern pass, while eleven
 * damaged copies of the written text each fail.
 */
#include "song_source_matcher.h"

#include <gtest/gtest.h>

#include "in_memory_runs.h"
#include "worked_example.h"

TEST(SongSourceMatcher, AcceptsWhatTheWriterWritesAndNothingElse) {
    const std::string source = convertInMemory(writeXmModule(workedExampleModule()), "w.xm", editionA).output;
    ASSERT_TRUE(isSongSource(source));
    EXPECT_TRUE(isSongSource("module\n.loop\n\tdw .p00\n\tdw 0\n\tdw .loop\n"));

    // Edits a copy, and changes the first match alone. If the text to replace is not in the
    // source, find returns npos and replace throws std::out_of_range, so an edit that no longer
    // applies fails the test.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = source;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const std::string broken[] = {
        replaced(".loop\n", ""),                                    // no loop label
        replaced("\tdw .p00\n", "\tdw .p00\n.loop\n"),              // two
        replaced("\tdw #06f7", "\tdw #6f7"),                        // short tempo word
        replaced("#f2,#18", "#f2 #18"),                             // separator
        replaced("\tdb     #18", "\tdb    #18"),                    // column
        replaced("#15,#00,#00,#00,#00,#00\n", "#15,#00,#00,#00,#00\n"),  // seven values
        replaced("\tdb #ff\n", ""),                                 // block not ended
        replaced(".p00\n\tdw #", ".p01\n\tdw #"),                   // blocks out of order
        replaced("#18", "#1G"),
        source.substr(0, source.size() - 1),
        "Warning: Note out of range (ptn:00 row:00 chn:0)\n" + source,
    };
    for (const std::string& text : broken) EXPECT_FALSE(isSongSource(text)) << text;
}
