// Opening a song as korvelplay and the page open one: a song source by its
// first bytes, a module by its signature with the edition asked, and each
// refusal with its status and korvelplay's words.
#include "opened_song.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "captured_text.h"
#include "in_memory_runs.h"
#include "temp_dir.h"
#include "worked_example.h"

namespace {

// 17 bytes of edition A's song data: three order words, one pattern of one
// row of 1527 steps, C-4 in channel 1.
const std::string handWritten =
    "module\n.loop\n\tdw .p00\n\tdw 0\n\tdw .loop\n.p00\n\tdw #06f7\n\tdb #18,0,0,0,0,0,0,0\n\tdb #ff\n";

OpenedSong openBytes(const std::string& bytes, const char* name, const EditionProfile* asked,
                     std::FILE* songSource = nullptr) {
    std::string held = bytes;
    std::FILE* in = fmemopen(held.data(), held.size(), "rb");
    EXPECT_NE(in, nullptr);
    OpenedSong opened = openSong(in, name, asked, songSource);
    std::fclose(in);
    return opened;
}

std::string moduleBytes(const XmModule& module) {
    const std::vector<std::uint8_t> bytes = writeXmModule(module);
    return {bytes.begin(), bytes.end()};
}

TEST(OpenedSong, ReadsASongSourceOfTheEditionItsEndMarkersSay) {
    for (const EditionProfile* asked : {static_cast<const EditionProfile*>(nullptr), &editionA}) {
        const OpenedSong opened = openBytes(handWritten, "s.asm", asked);
        ASSERT_EQ(opened.status, 0) << opened.error;
        EXPECT_EQ(opened.error, "");
        EXPECT_FALSE(opened.module);
        EXPECT_EQ(opened.song.edition, &editionA);
        EXPECT_EQ(opened.song.order, std::vector<std::uint32_t>{0});
        ASSERT_EQ(opened.song.patterns.size(), 1u);
        EXPECT_EQ(opened.song.patterns[0].tempoWord, 0x06f7);
        ASSERT_EQ(opened.song.patterns[0].rows.size(), 1u);
        EXPECT_EQ(opened.song.patterns[0].rows[0].values[0], 24);
        EXPECT_EQ(opened.report.rfind("song data: 17 bytes\nplay time: 0:00.120\nloop: from position 00, 0:00.120\n", 0), 0u)
            << opened.report;
    }
}

TEST(OpenedSong, ConvertsAModuleWithTheEditionAskedAndGivesItsSongSource) {
    const std::string module = moduleBytes(workedExampleModule());
    OpenedSong opened;
    const std::string source = captured([&](std::FILE* out) { opened = openBytes(module, "tune.xm", &editionA, out); });
    ASSERT_EQ(opened.status, 0) << opened.error;
    EXPECT_TRUE(opened.module);
    EXPECT_EQ(opened.song.edition, &editionA);
    EXPECT_EQ(opened.song.order, (std::vector<std::uint32_t>{0, 0}));
    EXPECT_EQ(opened.song.loopPosition, 1u);
    ASSERT_EQ(opened.song.patterns.size(), 1u);
    EXPECT_EQ(opened.song.patterns[0].tempoWord, 0x06f7);  // speed 6 at 125 BPM
    ASSERT_EQ(opened.song.patterns[0].rows.size(), 3u);
    EXPECT_EQ(opened.song.patterns[0].rows[0].values[0], 24);  // C-4
    EXPECT_EQ(opened.song.patterns[0].rows[2].values[0], 0);   // the key off
    // Two positions of three rows of 1527 steps, the loop one of them; 8
    // bytes of order list, 2 + 9 + 8 + 8 + 1 of pattern.
    EXPECT_EQ(opened.report.rfind("song data: 36 bytes\nplay time: 0:00.720\nloop: from position 01, 0:00.360\n", 0), 0u)
        << opened.report;
    // What xm2korvel writes of the module, from the same pass.
    const InMemoryRun converted =
        convertInMemory(std::vector<std::uint8_t>(module.begin(), module.end()), "tune.xm", editionA);
    ASSERT_EQ(converted.status, 0) << converted.messages;
    EXPECT_EQ(source, converted.output);
}

TEST(OpenedSong, RefusesWithKorvelplaysWordsAndStatus) {
    XmModule few = workedExampleModule();
    few.channels = 4;
    few.patterns[0] = XmPattern{};
    few.patterns[0].rows = 3;
    const struct {
        std::string bytes;
        const EditionProfile* asked;
        int status;
        const char* error;
        const char* reported;  // in the report, where one is given
    } cases[] = {
        {moduleBytes(workedExampleModule()), nullptr, 2, "in.xm is an XM module: give --edition a or b to convert it", nullptr},
        {handWritten, &editionB, 1,
         "in.xm is a song source of edition A (its end markers say so), not of edition B", nullptr},
        {moduleBytes(few), &editionB, 1, "in.xm: Module should have at least eight channels",
         "channels, fewer than the eight the converter needs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        const OpenedSong opened = openBytes(c.bytes, "in.xm", c.asked);
        EXPECT_EQ(opened.status, c.status);
        EXPECT_EQ(opened.error, c.error);
        if (c.reported == nullptr) EXPECT_EQ(opened.report, "");
        else EXPECT_NE(opened.report.find(c.reported), std::string::npos) << opened.report;
    }

    // A stream that cannot be read: the system's reason.
    TempDir dir;
    std::FILE* folder = std::fopen(dir.path.c_str(), "rb");
    ASSERT_NE(folder, nullptr);
    const OpenedSong unread = openSong(folder, "in.xm", &editionA);
    std::fclose(folder);
    EXPECT_EQ(unread.status, 1);
    EXPECT_EQ(unread.error, "cannot read in.xm: Is a directory");
}

}  // namespace
