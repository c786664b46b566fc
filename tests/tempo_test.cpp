/*
 * Checks how speed and BPM become a pattern's tempo word, first as arithmetic and then through the
 * converter. The first two tests call computeTempoWord directly with chosen pairs and a wide grid.
 * The scan tests build modules from short effect lists with moduleWith, convert them and read the
 * words back out of the source with tempoWords. Their expected words come from computeTempoWord
 * too, so they test which speed and BPM were picked, not the formula.
 */
#include "tempo.h"

#include <gtest/gtest.h>

#include <vector>

#include "in_memory_runs.h"
#include "xm_module_writer.h"

namespace {

TEST(TempoWord, Examples) {
    struct Case {
        int speed, bpm;
        std::int32_t word;
        bool fits;
    };
    // Speed 1 at BPM 124 gives 256 + 256 = 512, whose low byte is zero, so it becomes 513. 437 at
    // 213 reaches 65535 and just fits; 556 at 271 gives 65536, then 65537, and does not. BPM 0
    // cannot be divided by and yields 0xFFFF, marked as not fitting.
    const Case cases[] = {
        {6, 125, 1783, true},  {0, 125, 257, true},   {1, 124, 513, true},    {11, 140, 2756, true},
        {31, 32, 31079, true}, {31, 15, 66013, false}, {556, 271, 65537, false}, {437, 213, 65535, true},
        {65535, 1, 2085204801, false}, {0, 0, 0xFFFF, false}, {6, 0, 0xFFFF, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "speed " << c.speed << " bpm " << c.bpm);
        const TempoWord word = computeTempoWord({c.speed, c.bpm});
        EXPECT_EQ(word.value, c.word);
        EXPECT_EQ(word.fits, c.fits);
    }
}

TEST(TempoWord, EqualsTheIntegerFormOverAGrid) {
    // Small values are tried one by one and larger ones in strides. The 64-bit type is needed
    // because 350000 * 65535 exceeds 32 bits.
    for (std::int64_t speed = 0; speed <= 65535; speed += speed < 64 ? 1 : 997) {
        for (std::int64_t bpm = 1; bpm <= 65535; bpm += bpm < 300 ? 1 : 1009) {
            std::int64_t word = 256 + (350000 * speed) / (11 * bpm);
            if ((word & 0xFF) == 0) word += 1;
            ASSERT_EQ(computeTempoWord({static_cast<std::int32_t>(speed), static_cast<std::int32_t>(bpm)}).value, word)
                << "speed " << speed << " bpm " << bpm;
        }
    }
}

struct Effect {
    int row, channel;
    std::uint8_t param;
};

// A module of 10 channels whose patterns hold the given tempo effects.
std::vector<std::uint8_t> moduleWith(const std::vector<std::vector<Effect>>& patterns, int rows = 4) {
    XmModule m;
    m.channels = 10;
    for (const std::vector<Effect>& effects : patterns) {
        XmPattern p;
        p.rows = rows;
        for (const Effect& e : effects) setCell(p, m.channels, e.row, e.channel, {0, 0, 0, 0x0F, e.param});
        m.patterns.push_back(p);
    }
    return writeXmModule(m);
}

// The tempo words the converter writes for the module's patterns, in order.
std::vector<std::int32_t> tempoWords(const std::vector<std::uint8_t>& bytes) {
    const InMemoryRun run = convertInMemory(bytes, "tempo.xm", editionA);
    EXPECT_EQ(run.status, 0) << run.messages;
    std::vector<std::int32_t> words;
    // Order entries have a tab before .p, so a newline directly before it finds only block labels.
    for (std::size_t at = run.output.find("\n.p"); at != std::string::npos; at = run.output.find("\n.p", at + 1)) {
        // Skips the five characters of the dw prefix to reach the four hex digits: 06f7 reads as
        // 1783.
        const std::size_t word = run.output.find("\tdw #", at) + 5;
        words.push_back(static_cast<std::int32_t>(std::stol(run.output.substr(word, 4), nullptr, 16)));
    }
    return words;
}

std::int32_t wordOf(TempoState state) { return computeTempoWord(state).value; }

// The scan that sets each pattern's word: every cell of every channel, in
// row-major order, the last effect winning for speed and BPM separately.
TEST(TempoScan, LastEffectInRowMajorOrderWins) {
    struct Case {
        const char* what;
        std::vector<Effect> effects;
        TempoState expected;
    };
    // Parameters below 0x20 set the speed, the others the BPM. In the last case BPM 0xFF gives way
    // to 0x21 two rows later, while speed 2 in between survives.
    const Case cases[] = {
        {"none", {}, {6, 125}},
        {"speed 31 and BPM 32", {{0, 0, 0x1F}, {1, 0, 0x20}}, {31, 32}},
        {"speed 0", {{2, 3, 0x00}}, {0, 125}},
        {"later row wins", {{0, 7, 3}, {3, 0, 4}}, {4, 125}},
        {"higher channel wins, beyond the eighth too", {{1, 2, 0x80}, {1, 9, 0x90}}, {6, 0x90}},
        {"speed and BPM separately", {{0, 9, 0xFF}, {1, 0, 2}, {2, 0, 0x21}}, {2, 0x21}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(tempoWords(moduleWith({c.effects})), std::vector<std::int32_t>{wordOf(c.expected)});
    }
}

TEST(TempoScan, StateCarriesAcrossPatternsAndRowlessPatternsKeepIt) {
    EXPECT_EQ(tempoWords(moduleWith({{{0, 0, 3}}, {}, {{1, 1, 0x40}}})),
              (std::vector<std::int32_t>{wordOf({3, 125}), wordOf({3, 125}), wordOf({3, 0x40})}));
    // The effect lies outside a pattern with no rows, so the defaults 6 and 125 remain.
    EXPECT_EQ(tempoWords(moduleWith({{{0, 0, 3}}}, 0)), std::vector<std::int32_t>{wordOf({6, 125})});
}

}  // namespace
