// The song source's text form: a song written and read back is the same
// song, the text exactly as xm2korvel's lines go; and the row line read
// exactly as written, any other line left to the general reading.
#include "song_source_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "same_song.h"
#include "song_source_parser.h"

namespace {

std::string textOf(const Song& song) {
    char* bytes = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&bytes, &size);
    writeSongSource(out, song);
    std::fclose(out);
    std::string text(bytes, size);
    std::free(bytes);
    return text;
}

SongRow row(int drum, std::array<std::uint8_t, toneChannels> values) {
    return {drum >= 0, static_cast<std::uint8_t>(drum < 0 ? 0 : drum), values};
}

TEST(SongSourceText, WrittenAndReadBackIsTheSameSong) {
    // Edition B: a position naming a label the song lacks, the loop at the
    // third position, a pattern of another label form, one without rows.
    Song song{&editionB, {1, noPattern, 0, 2}, 2, {}, {}, {".p07"}, {}};
    song.patterns.push_back({".p00", 0x06f7, {row(0x02, {0x18}), row(-1, {0x18, 0, 0x15, 0, 0, 0, 0, 0xff})}});
    song.patterns.push_back({"intro", 0x1234, {row(-1, {})}});
    song.patterns.push_back({".p1ff", 0x0101, {}});
    song.missingEntries.push_back({1, 0});
    const std::string text = textOf(song);
    EXPECT_EQ(text,
              "module\n"
              "\tdw intro\n"
              "\tdw .p07\n"
              ".loop\n"
              "\tdw .p00\n"
              "\tdw .p1ff\n"
              "\tdw 0\n"
              "\tdw .loop\n"
              ".p00\n"
              "\tdw #06f7\n"
              "\tdb #02,#18,#00,#00,#00,#00,#00,#00,#00\n"
              "\tdb     #18,#00,#15,#00,#00,#00,#00,#ff\n"
              "\tdb #01\n"
              "intro\n"
              "\tdw #1234\n"
              "\tdb     #00,#00,#00,#00,#00,#00,#00,#00\n"
              "\tdb #01\n"
              ".p1ff\n"
              "\tdw #0101\n"
              "\tdb #01\n");
    const ParsedSong parsed = parseSongSource(text, "song.asm");
    ASSERT_EQ(parsed.error, "");
    expectSameSong(parsed.song, song);
    EXPECT_EQ(textOf(parsed.song), text);
}

TEST(SongSourceText, AWideTempoWordIsWrittenWhole) {
    Song song{&editionA, {0}, 0, {}, {}, {}, {}};
    song.patterns.push_back({".p00", 0x2345, {}});
    song.wideTempoWords.push_back({0, 0x12345});
    EXPECT_EQ(textOf(song), "module\n.loop\n\tdw .p00\n\tdw 0\n\tdw .loop\n.p00\n\tdw #12345\n\tdb #ff\n");
}

TEST(SongSourceText, ReadsARowLineExactlyAsWritten) {
    const struct {
        const char* line;
        bool read;
        SongRow row;
    } cases[] = {
        {"\tdb     #18,#00,#15,#00,#00,#00,#00,#ef", true, row(-1, {0x18, 0, 0x15, 0, 0, 0, 0, 0xef})},
        {"\tdb #f2,#18,#00,#00,#00,#00,#00,#00,#01", true, row(0xf2, {0x18, 0, 0, 0, 0, 0, 0, 1})},
        {"\tdb     #1A,#00,#00,#00,#00,#00,#00,#00", true, row(-1, {0x1a})},  // upper case, as pasmo takes it
        {"\tdb     #18,#00,#15,#00,#00,#00,#00,#e", false, {}},               // a digit short
        {"\tdb     #18,#00,#15,#00,#00,#00,#00,#eff", false, {}},             // a digit long
        {"\tdb      18,#00,#15,#00,#00,#00,#00,#ef", false, {}},              // no '#'
        {"\tdb     #18;#00,#15,#00,#00,#00,#00,#ef", false, {}},              // no comma
        {"\tdb     #1g,#00,#15,#00,#00,#00,#00,#ef", false, {}},              // no hex digit
        {"\tdb   x #18,#00,#15,#00,#00,#00,#00,#ef", false, {}},              // no spaces for the drum
        {"\tdw     #18,#00,#15,#00,#00,#00,#00,#ef", false, {}},
    };
    for (const auto& c : cases) {
        SongRow read{};
        EXPECT_EQ(readRowLine(c.line, read), c.read) << c.line;
        if (!c.read) continue;
        EXPECT_EQ(read.hasDrum, c.row.hasDrum) << c.line;
        EXPECT_EQ(read.drum, c.row.drum) << c.line;
        EXPECT_EQ(read.values, c.row.values) << c.line;
        char written[rowLineLength];
        EXPECT_EQ(formatRowLine(written, read) - written, static_cast<std::ptrdiff_t>(rowLineLength));
    }
}

}  // namespace
