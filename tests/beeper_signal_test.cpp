// The beeper signal of songs written out by hand, against the player's
// T-states as the guide gives them: a plain frame of 1100 T is eight
// channel slots of 112 T and the drum's slot; a row starts with an apply
// frame five times as long, at the first frame boundary at or after its
// exact start, and its values sound from the frame after it; a value v is a
// square wave repeating every v x 137.5 T.
#include "beeper_signal.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr std::uint64_t frame = 1100, slot = 112, applyFrame = 5 * frame, drumSlot = 8 * slot;

using Values = std::array<std::uint8_t, toneChannels>;

Song songOf(const EditionProfile& edition, std::uint16_t tempoWord, const std::vector<SongRow>& rows) {
    Song song{};
    song.edition = &edition;
    song.order = {0};
    song.patterns = {{".p00", tempoWord, rows}};
    return song;
}

SongRow tones(const Values& values) { return {false, 0, values}; }

// Every edge, pulled a few at a time, checked to rise and fall in turn.
std::vector<BeeperEdge> edgesOf(const Song& song, int loops, const Listening& listening = {}) {
    BeeperSignal signal = startSignal(song, loops, listening);
    std::vector<BeeperEdge> edges;
    BeeperEdge block[7];
    for (std::size_t got; (got = nextEdges(signal, block, 7)) > 0;) edges.insert(edges.end(), block, block + got);
    std::uint8_t level = 0;
    std::uint64_t last = 0;
    for (const BeeperEdge& edge : edges) {
        EXPECT_NE(edge.level, level) << "at " << edge.tstate;
        EXPECT_TRUE(edges.front().tstate == edge.tstate || edge.tstate > last) << "at " << edge.tstate;
        level = edge.level;
        last = edge.tstate;
    }
    return edges;
}

// The beeper bit just after T-state t.
std::uint8_t levelAt(const std::vector<BeeperEdge>& edges, std::uint64_t t) {
    std::uint8_t level = 0;
    for (const BeeperEdge& edge : edges)
        if (edge.tstate <= t) level = edge.level;
    return level;
}

// The first edge at or after t that goes to level.
std::uint64_t firstEdge(const std::vector<BeeperEdge>& edges, std::uint64_t t, std::uint8_t level) {
    for (const BeeperEdge& edge : edges)
        if (edge.tstate >= t && edge.level == level) return edge.tstate;
    return 0;
}

TEST(BeeperSignal, ANewValueSoundsInItsChannelsSlotFromTheFrameAfterItsRowsApplyFrame) {
    // Rows of 30 steps start at 0, 8800 (30 / 4 frames, rounded up) and 16500.
    const Song song = songOf(editionA, 256 + 30, {tones({}), tones({16}), tones({0, 16})});
    const std::vector<BeeperEdge> edges = edgesOf(song, 1);
    ASSERT_FALSE(edges.empty());
    EXPECT_EQ(edges[0].tstate, 8800 + applyFrame);
    EXPECT_EQ(edges[0].level, 1);
    EXPECT_EQ(edges[1].tstate, 8800 + applyFrame + slot);  // channel 2's slot writes its silence
    EXPECT_EQ(firstEdge(edges, 16500 + applyFrame, 1), 16500 + applyFrame + slot);
    EXPECT_EQ(firstEdge(edges, 16500 + applyFrame, 0), 16500 + applyFrame + 2 * slot);
    EXPECT_EQ(signalLength(song, 1), 23 * frame);  // 90 steps
    EXPECT_LT(edges.back().tstate, 23 * frame);
}

TEST(BeeperSignal, RowsStartAtTheirExactTimesOnTheFrameGrid) {
    // Row k starts at 1100 T x (k x steps / 4, rounded up); a row below the
    // shortest plays as 20 steps, the apply frame alone.
    const struct {
        std::uint16_t word;
        std::uint64_t steps;
    } cases[] = {{0x06f7, 1527}, {256 + 30, 30}, {256 + 21, 21}, {260, 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        std::vector<SongRow> rows;
        // Silent rows around each sounding one: a last row as short as the
        // apply frame would end the signal before its note sounds.
        for (int r = 0; r < 13; ++r) rows.push_back(tones({static_cast<std::uint8_t>(r % 2 == 1 ? 16 : 0)}));
        const std::vector<BeeperEdge> edges = edgesOf(songOf(editionA, c.word, rows), 1);
        for (std::uint64_t k = 1; k < rows.size(); k += 2) {
            const std::uint64_t start = (k * c.steps + 3) / 4 * frame;
            EXPECT_EQ(rowStartTstate(static_cast<std::int64_t>(k * c.steps * 44)), start) << "row " << k;
            // Silent before it, the row's note rises at the frame after its apply frame.
            EXPECT_EQ(firstEdge(edges, start, 1), start + applyFrame) << "row " << k;
        }
        EXPECT_EQ(signalLength(songOf(editionA, c.word, rows), 1), (rows.size() * c.steps + 3) / 4 * frame);
    }
}

TEST(BeeperSignal, AHeldValueIsASquareWaveOfItsPeriod) {
    // One long row: after the apply frame, the channel's slot sounds high
    // in the frames where its wave is high, and a value that is a multiple
    // of 8 repeats every v / 8 frames; of 16, high for half of them.
    for (const int value : {16, 24, 32, 40, 48, 64, 200}) {
        SCOPED_TRACE(value);
        const std::vector<BeeperEdge> edges = edgesOf(songOf(editionA, 256 + 4000, {tones({static_cast<std::uint8_t>(value)})}), 1);
        std::vector<std::uint8_t> high;
        for (std::uint64_t f = 0; f < 900; ++f) high.push_back(levelAt(edges, applyFrame + f * frame + 1));
        const auto period = static_cast<std::size_t>(value / 8);
        for (std::size_t f = period; f + period < high.size(); ++f) ASSERT_EQ(high[f], high[f + period]) << "frame " << f;
        std::size_t highs = 0;
        for (std::size_t f = period; f < 2 * period; ++f) highs += high[f];
        if (value % 16 == 0) {
            EXPECT_EQ(highs, period / 2);
        }
        EXPECT_GT(highs, 0u);
        EXPECT_LT(highs, period);
        for (const BeeperEdge& edge : edges) {
            if (edge.tstate < applyFrame) continue;
            const std::uint64_t inFrame = (edge.tstate - applyFrame) % frame;
            EXPECT_TRUE(inFrame == 0 || inFrame == slot) << "at " << edge.tstate;
        }
    }
}

TEST(BeeperSignal, SilencedPartsWriteNothing) {
    SongRow both = tones({16, 0, 32});
    both.hasDrum = true;
    both.drum = editionA.drumCodes[0];
    const Song song = songOf(editionA, 256 + 800, {both});
    EXPECT_TRUE(edgesOf(song, 1, {0b101u | drumsBit, 0}).empty());
    // Channel 3 alone: its slot, and the one after it that ends its pulses.
    for (const BeeperEdge& edge : edgesOf(song, 1, {0b1u | drumsBit, 0})) {
        const std::uint64_t inFrame = (edge.tstate - applyFrame) % frame;
        EXPECT_TRUE(inFrame == 2 * slot || inFrame == 3 * slot) << "at " << edge.tstate;
    }
}

// Each drum in its row, the tones silent: it sounds in the drum's slot
// alone, from the frame after the row's apply frame, for its length; and
// the same in both editions.
TEST(BeeperSignal, EachDrumSoundsInItsSlotForItsLength) {
    const int lengthMs[drumCount] = {45, 60, 12, 45, 55, 50, 45, 90};
    for (int d = 0; d < drumCount; ++d) {
        SCOPED_TRACE(d);
        std::vector<BeeperEdge> edition[2];
        for (const EditionProfile* profile : {&editionA, &editionB}) {
            SongRow row = tones({});
            row.hasDrum = true;
            row.drum = profile->drumCodes[static_cast<std::size_t>(d)];
            // 2000 steps: 550,000 T, past the longest drum.
            edition[profile == &editionB] = edgesOf(songOf(*profile, 256 + 2000, {row, tones({})}), 1);
        }
        const std::vector<BeeperEdge>& edges = edition[0];
        ASSERT_FALSE(edges.empty());
        EXPECT_GE(edges.front().tstate, applyFrame + drumSlot);
        // Its length, to the millisecond the guide gives, and a frame.
        EXPECT_LT(edges.back().tstate, applyFrame + static_cast<std::uint64_t>(lengthMs[d] + 1) * 3500 + frame);
        EXPECT_GT(edges.back().tstate, applyFrame + static_cast<std::uint64_t>(lengthMs[d] - 1) * 3500 * 2 / 3);
        for (const BeeperEdge& edge : edges) {
            const std::uint64_t inFrame = (edge.tstate - applyFrame) % frame;
            EXPECT_TRUE(inFrame == drumSlot || inFrame == 0) << "at " << edge.tstate;
        }
        ASSERT_EQ(edition[1].size(), edges.size());
        for (std::size_t i = 0; i < edges.size(); ++i) EXPECT_EQ(edition[1][i].tstate, edges[i].tstate);
    }
}

TEST(BeeperSignal, LengthIsTheEndOfTheLastRowPlayed) {
    Song looped = songOf(editionA, 256 + 30, {tones({}), tones({}), tones({})});
    Song empty = songOf(editionA, 0x06f7, {});
    Song skipping = looped;
    skipping.order = {noPattern, 0, noPattern};
    skipping.loopPosition = 1;
    Song silentLoop = skipping;
    silentLoop.loopPosition = 2;
    const struct {
        const Song& song;
        int loops;
        std::uint64_t length;
    } cases[] = {
        {looped, 1, 23 * frame},  // 90 steps
        {looped, 2, 45 * frame},  // 180 steps
        {looped, 0, 0},
        {empty, 1, 382 * frame},  // one silent row of 1527 steps
        {skipping, 3, 68 * frame},  // 270 steps: 67.5 frames
        {silentLoop, 3, 23 * frame},  // the loop section names no pattern
    };
    for (const auto& c : cases) {
        EXPECT_EQ(signalLength(c.song, c.loops), c.length) << c.loops;
        // The signal ends there: nothing more to pull.
        BeeperSignal signal = startSignal(c.song, c.loops);
        BeeperEdge edge;
        while (nextEdges(signal, &edge, 1) == 1) EXPECT_LT(edge.tstate, c.length);
        EXPECT_EQ(signal.end, c.length);
    }
}

}  // namespace
