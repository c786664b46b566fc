// The song source parser on what xm2korvel writes, on a musician's hand
// edits of it, and on each error it can name.
#include "song_source_parser.h"

#include <gtest/gtest.h>

#include "in_memory_runs.h"
#include "worked_example.h"

namespace {

std::string songSourceOf(const EditionProfile& profile) {
    const InMemoryRun run = convertInMemory(writeXmModule(workedExampleModule()), "song.xm", profile);
    EXPECT_EQ(run.status, 0);
    return run.output;
}

TEST(SongSourceParser, ReadsWhatEitherEditionWrites) {
    for (const EditionProfile* profile : {&editionA, &editionB}) {
        const ParsedSong parsed = parseSongSource(songSourceOf(*profile), "song.asm");
        ASSERT_EQ(parsed.error, "");
        const Song& song = parsed.song;
        EXPECT_EQ(song.edition, profile);
        EXPECT_EQ(song.order, (std::vector<std::uint32_t>{0, 0}));
        EXPECT_EQ(song.loopPosition, 1u);
        ASSERT_EQ(song.patterns.size(), 1u);
        EXPECT_EQ(song.patterns[0].tempoWord, 0x06f7);
        ASSERT_EQ(song.patterns[0].rows.size(), 3u);
        const SongRow& first = song.patterns[0].rows[0];
        EXPECT_EQ(first.hasDrum, profile == &editionA);
        EXPECT_EQ(first.values[0], 0x18);
        EXPECT_EQ(song.patterns[0].rows[1].values[2], 0x15);
        EXPECT_EQ(songDataSize(song), 2u * 4 + 2 + (profile == &editionA ? 9 + 8 + 8 : 8 * 3) + 1);
    }
}

TEST(SongSourceParser, TakesHandEditsThatPasmoAccepts) {
    const std::string edited =
        "; my song, edited by hand\n"
        "\n"
        "MODULE:\n"
        "        DW .p00   ; the first position\n"
        ".loop\n"
        "  dw .p00\n"
        "\tdw 0\n"
        "\tdw .loop\n"
        ".p00:\n"
        "\tdw 06F7h\n"
        "\tdb 0xF2, 24, $00,#00 ,#00,#00,#00,#00,#00\r\n"
        "\tdb     #18,#00,21,#00,#00,#00,#00,#00\n"
        "\tdb     #00,#00,#15,#00,#00,#00,#00,#00\n"
        "\tdb 255\n";
    const ParsedSong parsed = parseSongSource(edited, "song.asm");
    ASSERT_EQ(parsed.error, "");
    const ParsedSong canonical = parseSongSource(songSourceOf(editionA), "song.asm");
    EXPECT_EQ(parsed.song.order, canonical.song.order);
    EXPECT_EQ(parsed.song.loopPosition, canonical.song.loopPosition);
    EXPECT_EQ(parsed.song.patterns[0].tempoWord, canonical.song.patterns[0].tempoWord);
    ASSERT_EQ(parsed.song.patterns[0].rows.size(), 3u);
    for (std::size_t r = 0; r < 3; ++r) {
        EXPECT_EQ(parsed.song.patterns[0].rows[r].drum, canonical.song.patterns[0].rows[r].drum);
        EXPECT_EQ(parsed.song.patterns[0].rows[r].values, canonical.song.patterns[0].rows[r].values);
    }
}

TEST(SongSourceParser, NamesTheLineAndWhatWasExpected) {
    const std::string head = "module\n.loop\n\tdw .p00\n\tdw 0\n\tdw .loop\n.p00\n\tdw #06f7\n";  // lines 1 to 7
    const std::string row = "\tdb     #18,#00,#15,#00,#00,#00,#00,#00\n";
    struct Case {
        std::string text;
        const char* error;
    };
    const Case cases[] = {
        {head + "\tdb     #18,#00,#15,#00,#00,#00,#00\n\tdb #ff\n", "song.asm:8: a row needs 8 note values, found 7"},
        {head + "\tdb     #18,#00,#15,#00,#00,#00,#00,#00,#00,#00\n", "song.asm:8: a row needs 8 note values, found 9"},
        {head + "\tdb     #18,#00,256,#00,#00,#00,#00,#00\n", "song.asm:8: a db value fits 0 to 255, found 256"},
        {head + "\tdb     #18,#00,#1g,#00,#00,#00,#00,#00\n", "song.asm:8: a number, found \"#1g\""},
        {"module\n.loop\n\tdw .p00\n\tdw 0\n\tdw .loop\n.p00\n\tdw #10000\n", "song.asm:7: a dw value fits 0 to 65535, found #10000"},
        {head + row + "\tdb #02\n", "song.asm:9: the end-of-pattern marker #ff (edition A) or #01 (edition B), found #02"},
        {head + row + "\tdb #ff\n.p01\n\tdw #06f7\n" + row + "\tdb #01\n",
         "song.asm:13: the end-of-pattern marker of edition A as on line 9, found edition B's #01"},
        {"\tdw .p00\n", "song.asm:1: the label \"module\" before any data"},
        {"module\n\tdw .p00\n\tdw 0\n", "song.asm:3: a \".loop\" label before one of the order entries"},
        {"module\n.loop\n\tdw .p00\n\tdw 0\n\tdw 7\n", "song.asm:5: \"dw .loop\" after the order list's \"dw 0\""},
        {head + row, "song.asm:9: the end of the last pattern, its end-of-pattern marker"},
        {head + "\tld a,1\n", "song.asm:8: a dw or db line, found \"ld a,1\""},
        {head + row + "\tdb #ff\n.p00\n", "song.asm:10: a new pattern label, found .p00 a second time (first on line 6)"},
        {"", "song.asm:1: the label \"module\"; the file holds no song"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseSongSource(c.text, "song.asm").error, c.error);
    }
}

}  // namespace
