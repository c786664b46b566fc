// The song's time as the player keeps it, on songs written out by hand:
// a row lasts its tempo word less 256 row steps of 11/140000 s (44 units of
// 1/560000 s), never less than 20; a pattern without rows plays one silent
// row; the play order skips the positions that name no pattern.
#include "song_timing.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

SongPattern patternOf(std::uint16_t tempoWord, std::size_t rows) {
    return {".p00", tempoWord, std::vector<SongRow>(rows, SongRow{false, 0, {}})};
}

TEST(SongTiming, RowLastsItsTempoWordLessTheBaseButNeverLessThanTheShortestRow) {
    const struct {
        std::uint16_t word;
        std::int64_t units;
    } cases[] = {
        {0x06f7, 1527 * 44},  // speed 6 at 125 BPM: 0.11998 s
        {277, 21 * 44},
        {276, 20 * 44},       // the shortest row
        {275, 20 * 44},
        {256, 20 * 44},
        {0, 20 * 44},
        {0xFFFF, 65279 * 44},
    };
    for (const auto& c : cases) EXPECT_EQ(rowUnits(c.word), c.units) << c.word;
}

TEST(SongTiming, PatternsAndSectionsAddUpTheirRowsInPlayOrder) {
    Song song{};
    song.edition = &editionA;
    song.loopPosition = 2;
    song.patterns = {patternOf(256 + 30, 3), patternOf(0x06f7, 0)};
    song.order = {0, noPattern, 1, 0};
    const std::int64_t three = 3 * 30 * 44, silent = 1527 * 44;

    EXPECT_EQ(playedRows(song.patterns[0]), 3u);
    EXPECT_EQ(playedRows(song.patterns[1]), 1u);
    EXPECT_EQ(patternUnits(song.patterns[0]), three);
    EXPECT_EQ(patternUnits(song.patterns[1]), silent);
    EXPECT_EQ(sectionUnits(song, 0), three + silent + three);
    EXPECT_EQ(sectionUnits(song, 2), silent + three);
    EXPECT_EQ(playedUnits(song, 1), three + silent + three);
    EXPECT_EQ(playedUnits(song, 3), three + silent + three + 2 * (silent + three));
    EXPECT_EQ(playedUnits(song, 1, 3), three);

    std::vector<std::size_t> positions;
    const auto visit = [&](std::size_t position, const SongPattern&) {
        positions.push_back(position);
        return true;
    };
    EXPECT_TRUE(forEachPlayedPattern(song, 2, visit));
    EXPECT_EQ(positions, (std::vector<std::size_t>{0, 2, 3, 2, 3}));
    positions.clear();
    EXPECT_TRUE(forEachPlayedPattern(song, 2, visit, 3));
    EXPECT_EQ(positions, (std::vector<std::size_t>{3, 2, 3}));

    std::size_t visited = 0;
    EXPECT_FALSE(forEachPlayedPattern(song, 5, [&](std::size_t, const SongPattern&) { return ++visited < 3; }));
    EXPECT_EQ(visited, 3u);
}

TEST(SongTiming, SamplesAndDurationsRoundToTheNearest) {
    const struct {
        std::int64_t units;
        int rate;
        std::int64_t sample;
    } samples[] = {
        {560000, 44100, 44100}, {1527 * 44, 44100, 5291},  // 5291.06
        {6, 44100, 0},          {7, 44100, 1},             // 0.47 and 0.55
        {560000 * 3600, 8000, 8000 * 3600},
    };
    for (const auto& c : samples) EXPECT_EQ(sampleAt(c.units, c.rate), c.sample) << c.units << " at " << c.rate;

    const struct {
        std::int64_t units;
        const char* text;
    } durations[] = {
        {0, "0:00.000"},
        {279, "0:00.000"},  // 0.498 ms
        {281, "0:00.001"},  // 0.502 ms
        {1527 * 44, "0:00.120"},
        {560000 * 61, "1:01.000"},
        {560000 * 60 - 1, "1:00.000"},  // the rounding carries into the minutes
        {560000 * 3600, "60:00.000"},
    };
    for (const auto& c : durations) EXPECT_EQ(formatDuration(c.units), c.text) << c.units;
}

// A value v sounds at 25454.5 / v Hz; the engine plays XM's C-4 (value 24)
// two octaves above concert pitch, and value 16 is the highest it plays,
// G-4.
TEST(SongTiming, NoteValuesSoundAtTheirPitches) {
    EXPECT_NEAR(noteFrequency(24), 1060.606, 0.001);
    EXPECT_NEAR(noteFrequency(1), 25454.545, 0.001);
    const struct {
        int value;
        const char* pitch;
    } cases[] = {{12, "C-5"}, {16, "G-4"}, {24, "C-4"}, {48, "C-3"}, {96, "C-2"}, {192, "C-1"}};
    for (const auto& c : cases) EXPECT_EQ(pitchName(notePitch(c.value)), c.pitch) << c.value;
    EXPECT_EQ(xmNotePitch(49), notePitch(24));  // XM's C-4
    EXPECT_EQ(pitchName(xmNotePitch(1)), "C-0");
    EXPECT_EQ(pitchName(xmNotePitch(96)), "B-7");
}

}  // namespace
