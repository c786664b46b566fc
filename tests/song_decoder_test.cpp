// The conversion's song: what a small module decodes to, field by field,
// and the messages given on the way, in xm2korvel's order.
#include "song_decoder.h"

#include <gtest/gtest.h>

#include "module_conversion.h"
#include "worked_example.h"

namespace {

// What one conversion yields, kept together so that a test can assert converted before it reads
// song. The messages stay in the order they were given.
struct Decoded {
    bool converted;
    ConvertedSong song;
    std::vector<ConversionMessage> messages;
};

// The module is written out as XM bytes and read in again, so these tests cover the reading of a
// file as well as the decoding. The sink appends to the local result by reference and must not be
// called once this function has returned.
Decoded decode(const XmModule& module, const EditionProfile& profile) {
    Decoded decoded{false, {}, {}};
    ModuleSource source;
    source.bytes = writeXmModule(module);
    const MessageSink keep = [&decoded](const ConversionMessage& message) { decoded.messages.push_back(message); };
    // The result of convertModule tests true on failure, hence the negation.
    decoded.converted = !convertModule(source, "song.xm", profile, decoded.song, keep);
    return decoded;
}

// Only the size check is fatal: it keeps the loop from indexing past the shorter list. It ends
// this helper alone, so the calling test goes on after a mismatch.
void expectRows(const SongPattern& pattern, const std::vector<SongRow>& rows) {
    ASSERT_EQ(pattern.rows.size(), rows.size()) << pattern.label;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        EXPECT_EQ(pattern.rows[r].hasDrum, rows[r].hasDrum) << pattern.label << " row " << r;
        EXPECT_EQ(pattern.rows[r].drum, rows[r].drum) << pattern.label << " row " << r;
        EXPECT_EQ(pattern.rows[r].values, rows[r].values) << pattern.label << " row " << r;
    }
}

TEST(SongDecoder, TheWorkedExampleInBothEditions) {
    // C-4 of instrument 1 on channel 0, instrument 2 on channel 1, E-4 of
    // instrument 2 on channel 9; A#4 fine-tuned by E5F, then a key off.
    const struct {
        const EditionProfile* edition;
        // Short value lists are filled up with zeros. Instrument 2 is what parts the editions: A
        // takes channel 9's E-4 as drum F2 and leaves channel 1 silent, B plays channel 1 as the
        // tone 0x18 and has no drum.
        std::vector<SongRow> rows;
    } cases[] = {
        {&editionA,
         {{true, 0xF2, {0x18, 0, 0, 0, 0, 0, 0, 0}}, {false, 0, {0x18, 0, 0x15}}, {false, 0, {0, 0, 0x15}}}},
        {&editionB,
         {{false, 0, {0x18, 0x18, 0, 0, 0, 0, 0, 0}}, {false, 0, {0x18, 0x18, 0x15}}, {false, 0, {0, 0x18, 0x15}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edition->name);
        const Decoded d = decode(workedExampleModule(), *c.edition);
        ASSERT_TRUE(d.converted);
        EXPECT_TRUE(d.messages.empty());
        const Song& song = d.song.song;
        EXPECT_EQ(song.edition, c.edition);
        EXPECT_EQ(song.order, (std::vector<std::uint32_t>{0, 0}));
        EXPECT_EQ(song.loopPosition, 1u);
        ASSERT_EQ(song.patterns.size(), 1u);
        EXPECT_EQ(song.patterns[0].label, ".p00");
        EXPECT_EQ(song.patterns[0].tempoWord, 0x06f7);
        expectRows(song.patterns[0], c.rows);
        EXPECT_TRUE(song.missingEntries.empty());
        EXPECT_TRUE(song.wideTempoWords.empty());
        EXPECT_EQ(d.song.tempoChanges.size(), 1u);
    }
}

TEST(SongDecoder, MissingPatternsAndAnOutOfRangeRestart) {
    XmModule m = workedExampleModule();
    // Only pattern 0 exists, so 2 and 1 are missing, and restart 7 lies beyond the four positions.
    m.orders = {2, 0, 2, 1};
    m.restartPosition = 7;
    const Decoded d = decode(m, editionA);
    ASSERT_TRUE(d.converted);
    const Song& song = d.song.song;
    EXPECT_EQ(song.order, (std::vector<std::uint32_t>{noPattern, 0, noPattern, noPattern}));
    EXPECT_EQ(song.loopPosition, 0u);
    EXPECT_EQ(song.undefinedLabels, (std::vector<std::string>{".p02", ".p01"}));
    ASSERT_EQ(song.missingEntries.size(), 3u);
    // A label here is an index into undefinedLabels, which holds a name once, in order of first
    // use: positions 0 and 2 share .p02 at index 0, position 3 gets .p01 at index 1.
    const std::size_t positions[] = {0, 2, 3}, labels[] = {0, 0, 1};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(song.missingEntries[i].position, positions[i]);
        EXPECT_EQ(song.missingEntries[i].label, labels[i]);
    }
    const char* const lines[] = {
        "Warning: Restart position 07 is out of range, the song loops to position 00\n",
        "Warning: Order position 00 names missing pattern 02\n",
        "Warning: Order position 02 names missing pattern 02\n",
        "Warning: Order position 03 names missing pattern 01\n",
    };
    ASSERT_EQ(d.messages.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(d.messages[i].line, lines[i]);
}

}  // namespace
