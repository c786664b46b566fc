/*
 * Converts generated XM modules of extreme size in memory: the largest must convert in full with
 * nothing but out-of-range warnings, and one that stores fewer patterns than it declares must end
 * in a single error with no output created.
 */
#include "generated_modules.h"

#include <gtest/gtest.h>

#include <sstream>

#include "in_memory_runs.h"
#include "song_source_matcher.h"

namespace {

TEST(LargestModules, AllPatternsAtTheFormatsLimits) {
    const std::vector<std::uint8_t> module = writeXmModule(largestModule());
    ASSERT_GT(module.size(), 10'000'000u);
    for (const EditionProfile* profile : {&editionA, &editionB}) {
        const InMemoryRun run = convertInMemory(module, "big.xm", *profile);
        EXPECT_EQ(run.status, 0);
        std::istringstream messages(run.messages);
        int warnings = 0;
        for (std::string line; std::getline(messages, line); ++warnings)
            ASSERT_EQ(line.rfind("Warning: Note out of range (ptn:", 0), 0u) << line;
        EXPECT_GT(warnings, 0);
        std::size_t rows = 0;
        for (char c : run.output) rows += c == '\n';
        // The heading, 256 order entries and three loop lines, then for each pattern two lines,
        // its 256 rows and an end mark: 260 + 256 * 259 = 66564.
        EXPECT_EQ(rows, 1 + 256 + 3 + 256 * (2 + 256 + 1));
        EXPECT_TRUE(isSongSource(run.output));
    }
}

TEST(LargestModules, ManyDeclaredPatternsButFewStored) {
    const InMemoryRun run = convertInMemory(writeXmModule(truncatedManyPatternModule()), "many.xm", editionA);
    EXPECT_EQ(run.status, -1);
    EXPECT_EQ(run.messages, "Error: Pattern 03 is truncated\n");
    EXPECT_FALSE(run.created);
}

}  // namespace
