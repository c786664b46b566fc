// The song data's facts in their one home: the pattern label written and
// read back, and a song's names for its patterns.
#include <gtest/gtest.h>

#include "pattern_label.h"
#include "song.h"

namespace {

TEST(PatternLabel, ReadsExactlyWhatIsWritten) {
    for (const int number : {0, 12, 255, 256, 4095, 4096, 65535}) {
        const std::string label = patternLabel(static_cast<std::uint16_t>(number));
        EXPECT_EQ(patternNumberOf(label), number) << label;
    }
    const struct {
        const char* label;
        long number;
    } cases[] = {
        {".p0c", 12}, {".p00", 0}, {".p1ff", 511}, {".pffff", 65535},
        {".p0ff", -1},   // a zero before a third digit is not written
        {".pFF", -1},    // nor upper-case hex
        {".p0", -1},     // nor one digit
        {".p10000", -1}, // nor five
        {"p00", -1},     {".q00", -1}, {".p0g", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(patternNumberOf(c.label), c.number) << c.label;
    EXPECT_EQ(patternLabel(12), ".p0c");
    EXPECT_EQ(patternLabel(511), ".p1ff");
}

TEST(PatternLabel, ANameDropsOnlyThePrefix) {
    const struct {
        const char* label;
        const char* name;
    } cases[] = {{".p0c", "0c"}, {".p1ff", "1ff"}, {"intro", "intro"}, {".p", ".p"}, {"verse.p", "verse.p"}};
    for (const auto& c : cases) EXPECT_EQ(patternName(SongPattern{c.label, 0x0400, {}}), c.name) << c.label;
}

}  // namespace
