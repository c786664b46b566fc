// The song data's facts in their one home: the pattern label written and
// read back, a song's names for its patterns, the rows the engine misreads,
// and the song data's sizes and bytes.
#include <gtest/gtest.h>

#include "misread_rows.h"
#include "note_names.h"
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

SongRow row(int drum, std::uint8_t first) { return {drum >= 0, static_cast<std::uint8_t>(drum < 0 ? 0 : drum), {first}}; }

TEST(MisreadRows, TheFirstByteAsEachEditionReadsIt) {
    const struct {
        const EditionProfile* edition;
        int drum;  // -1: none
        std::uint8_t first;
        bool misread;
    } cases[] = {
        {&editionA, -1, 0x00, false}, {&editionA, -1, 0xEF, false},   // silence, the highest note value
        {&editionA, -1, 0xF0, true},  {&editionA, -1, 0xFE, true},    // the drum range
        {&editionA, -1, 0xFF, true},                                  // the end marker
        {&editionA, 0xF3, 0xFF, false}, {&editionA, 0x03, 0x18, true}, // a drum byte: A's code, B's
        {&editionB, -1, 0x00, false}, {&editionB, -1, 0x0A, false}, {&editionB, -1, 0xFF, false},
        {&editionB, -1, 0x01, true},  {&editionB, -1, 0x02, true},  {&editionB, -1, 0x09, true},
        {&editionB, 0x09, 0x01, false}, {&editionB, 0xF0, 0x18, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isMisread(*c.edition, row(c.drum, c.first)), c.misread)
            << c.edition->name << " drum " << c.drum << " first " << int(c.first);

    Song song{&editionA, {0, 1}, 0, {}, {}, {}, {}};
    song.patterns.push_back({".p00", 0x0400, {row(-1, 0x18), row(-1, 0xF2), row(0xF0, 0x00)}});
    song.patterns.push_back({".p01", 0x0400, {row(-1, 0xFF)}});
    const std::vector<MisreadRow> misread = misreadRows(song);
    ASSERT_EQ(misread.size(), 2u);
    EXPECT_EQ(misread[0].pattern, 0u);
    EXPECT_EQ(misread[0].row, 1);
    EXPECT_EQ(misread[1].pattern, 1u);
    EXPECT_EQ(misread[1].row, 0);
}

TEST(SongData, SizesAndBytesAtAnAddress) {
    // Two positions, the second looped to and the third naming no pattern;
    // two patterns, the first with a drum row.
    Song song{&editionA, {1, 0, noPattern}, 1, {}, {}, {}, {}};
    song.patterns.push_back({".p00", 0x0401, {row(0xF1, 0x18), row(-1, 0x15)}});
    song.patterns.push_back({".p01", 0x0302, {}});
    const std::vector<std::uint8_t> expected = {
        0x1E, 0x80, 0x0A, 0x80, 0x00, 0x00,  // the order: .p01 at 0x801e, .p00 at 0x800a, none
        0x00, 0x00, 0x02, 0x80,              // the terminator and the loop position's address
        0x01, 0x04, 0xF1, 0x18, 0, 0, 0, 0, 0, 0, 0, 0x15, 0, 0, 0, 0, 0, 0, 0, 0xFF,
        0x02, 0x03, 0xFF,
    };
    // At 0x8000: 10 bytes of order list, then the first pattern's
    // 2 + 9 + 8 + 1 bytes, then the second's 2 + 1.
    EXPECT_EQ(orderDataSize(song), 10u);
    EXPECT_EQ(patternDataSize(song.patterns[0]), 20u);
    EXPECT_EQ(patternDataSize(2, 1), 20u);
    EXPECT_EQ(patternDataSize(song.patterns[1]), 3u);
    EXPECT_EQ(songDataSize(song), 33u);
    EXPECT_EQ(songDataAt(song, 0x8000), expected);
}

TEST(NoteNames, AsTrackersShowThem) {
    EXPECT_EQ(xmNoteName(1), "C-0");
    EXPECT_EQ(xmNoteName(49), "C-4");
    EXPECT_EQ(xmNoteName(96), "B-7");
    EXPECT_EQ(xmNoteName(55), "F#4");
    EXPECT_EQ(pitchName(xmNotePitch(49)), "C-4");
    EXPECT_EQ(pitchName(60), "C-2");
}

}  // namespace
