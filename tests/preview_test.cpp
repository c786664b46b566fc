// korvelplay's pieces through their functions, in memory: the song read
// from a module against the song read from its song source, the report,
// the play order's timing, the drums and the piano roll.
#include <sndfile.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "audio_file.h"
#include "audio_renderer.h"
#include "console_capture.h"
#include "generated_modules.h"
#include "in_memory_runs.h"
#include "module_song.h"
#include "piano_roll.h"
#include "same_song.h"
#include "song_report.h"
#include "song_source_parser.h"
#include "song_timing.h"
#include "temp_dir.h"
#include "worked_example.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

ModuleSong moduleSong(const Bytes& module, const EditionProfile& profile) {
    ModuleSource source;
    source.bytes = module;
    return songFromModule(source, "song.xm", profile);
}

// The song korvelplay reads from a module, without the text, is the song
// it reads from the song source that module converts to.
TEST(ModuleSong, IsTheSongOfItsSongSource) {
    std::vector<Bytes> modules = {writeXmModule(workedExampleModule()), writeXmModule(typicalModule()),
                                  writeXmModule(largestModule(4))};
    XmModule missing = workedExampleModule();
    missing.orders = {0, 3, 0, 3};
    modules.push_back(writeXmModule(missing));
    const fs::path corpus = KORVEL_XM_CORPUS;
    if (fs::is_directory(corpus))
        for (const fs::directory_entry& entry : fs::directory_iterator(corpus))
            if (entry.path().extension() == ".xm") modules.push_back(readFile(entry.path().string()));
    for (const Bytes& module : modules)
        for (const EditionProfile* profile : {&editionA, &editionB}) {
            SCOPED_TRACE(std::string("module of ") + std::to_string(module.size()) + " bytes, edition " + profile->name);
            const InMemoryRun converted = convertInMemory(module, "song.xm", *profile);
            const ModuleSong fromModule = moduleSong(module, *profile);
            ASSERT_EQ(fromModule.converted, converted.status == 0);
            if (!fromModule.converted) {
                EXPECT_EQ(fromModule.error.line, converted.messages);
                continue;
            }
            const ParsedSong fromText = parseSongSource(converted.output, "song.asm", profile);
            ASSERT_EQ(fromText.error, "");
            expectSameSong(fromModule.song, fromText.song);
            // Every message, counted as xm2korvel prints them.
            std::string lines;
            for (const ConversionMessage& message : fromModule.messages) lines += message.line;
            if (fromModule.messageCount <= static_cast<long>(messagesKept)) {
                EXPECT_EQ(lines, converted.messages);
            }
        }
}

std::string reportOf(const Song& song) {
    ConsoleCapture out;
    printSongReport(out.stream, song);
    return out.text();
}

const char* const oneRowSong =
    "module\n.loop\n\tdw .p00\n\tdw 0\n\tdw .loop\n.p00\n\tdw #06f7\n"
    "\tdb #f0,#18,#00,#00,#00,#00,#00,#00,#00\n\tdb #ff\n";

TEST(SongReport, CountsInWordsAndSaysHowPlacesAreNumbered) {
    const ParsedSong one = parseSongSource(oneRowSong, "one.asm");
    ASSERT_EQ(one.error, "");
    const std::string report = reportOf(one.song);
    EXPECT_NE(report.find("edition A: 1 order position, 1 pattern, 1 row, 1 drum code in use\n"), std::string::npos)
        << report;
    EXPECT_NE(report.find("places below: pattern and row in hex, channel from 1, as trackers show them\n"),
              std::string::npos);
    std::string two = oneRowSong;
    two.replace(two.find("\tdw 0"), 0, "\tdw .p00\n");
    two.replace(two.find("\tdb #ff"), 0, "\tdb #f1,#18,#00,#00,#00,#00,#00,#00,#00\n");
    const ParsedSong more = parseSongSource(two, "two.asm");
    ASSERT_EQ(more.error, "");
    EXPECT_NE(reportOf(more.song).find("edition A: 2 order positions, 1 pattern, 2 rows, 2 drum codes in use\n"),
              std::string::npos);
}

// A song of two patterns whose second position names an undefined label
// and whose loop starts at the third.
TEST(SongTiming, WalksThePlayOrderWithoutCopies) {
    const std::string text =
        "module\n\tdw .p00\n\tdw .p09\n.loop\n\tdw .p01\n\tdw .p00\n\tdw 0\n\tdw .loop\n"
        ".p00\n\tdw #0120\n\tdb     #18,#00,#00,#00,#00,#00,#00,#00\n\tdb #ff\n"
        ".p01\n\tdw #0140\n\tdb     #18,#00,#00,#00,#00,#00,#00,#00\n\tdb     #18,#00,#00,#00,#00,#00,#00,#00\n\tdb #ff\n";
    const ParsedSong parsed = parseSongSource(text, "walk.asm");
    ASSERT_EQ(parsed.error, "");
    std::vector<std::size_t> positions;
    forEachPlayedPattern(parsed.song, 3, [&](std::size_t position, const SongPattern&) {
        positions.push_back(position);
        return true;
    });
    EXPECT_EQ(positions, (std::vector<std::size_t>{0, 2, 3, 2, 3, 2, 3}));
    // A row step is 44 units: pattern 0 is one row of 32 steps, pattern 1
    // two rows of 64.
    EXPECT_EQ(sectionUnits(parsed.song, 0), (32 + 128 + 32) * 44);
    EXPECT_EQ(playedUnits(parsed.song, 3), (192 + 2 * 160) * 44);
    // As the player plays them: no row is shorter than 20 steps, and a
    // pattern without rows plays one silent row.
    EXPECT_EQ(rowUnits(0x0101), 20 * 44);
    EXPECT_EQ(rowUnits(0x0000), 20 * 44);
    EXPECT_EQ(rowUnits(0x0114), 20 * 44);
    EXPECT_EQ(rowUnits(0x0115), 21 * 44);
    EXPECT_EQ(patternUnits(SongPattern{".p05", 0x0200, {}}), 256 * 44);
    int visited = 0;
    EXPECT_FALSE(forEachPlayedPattern(parsed.song, 1000000, [&](std::size_t, const SongPattern&) { return ++visited < 5; }));
    EXPECT_EQ(visited, 5);
}

std::vector<std::int16_t> rendered(const Song& song) {
    std::vector<std::int16_t> samples;
    renderSong(song, 44100, 1, [&samples](const std::int16_t* block, std::size_t count) {
        samples.insert(samples.end(), block, block + count);
        return true;
    });
    return samples;
}

// A drum key is the same drum in either edition, whatever its code.
TEST(Drums, SoundTheSameForOneKeyInBothEditions) {
    for (int key = 0; key < drumCount; ++key) {
        SCOPED_TRACE(key);
        std::string songs[2];
        for (const EditionProfile* profile : {&editionA, &editionB}) {
            char text[256];
            std::snprintf(text, sizeof text,
                          "module\n.loop\n\tdw .p00\n\tdw 0\n\tdw .loop\n.p00\n\tdw #0800\n"
                          "\tdb #%2.2x,#30,#00,#00,#00,#00,#00,#00,#00\n\tdb #%2.2x\n",
                          profile->drumCodes[static_cast<std::size_t>(key)], profile->endMarker);
            songs[profile == &editionB] = text;
        }
        const ParsedSong a = parseSongSource(songs[0], "a.asm"), b = parseSongSource(songs[1], "b.asm");
        ASSERT_EQ(a.error, "");
        ASSERT_EQ(b.error, "");
        EXPECT_EQ(rendered(a.song), rendered(b.song));
    }
}

// The roll of a fixture of four rows at #0800 in edition A: channel 1
// holds value #18 over rows 0 and 1, channel 3 sounds #30 in row 1, row 2
// has drum #f1 (the second drum), and row 3's first value #f9 is misread.
TEST(PianoRoll, DrawsTheFixturesNotesDrumAndMisreadRow) {
    const std::string text =
        "module\n.loop\n\tdw .p00\n\tdw 0\n\tdw .loop\n.p00\n\tdw #0800\n"
        "\tdb     #18,#00,#00,#00,#00,#00,#00,#00\n"
        "\tdb     #18,#00,#30,#00,#00,#00,#00,#00\n"
        "\tdb #f1,#00,#00,#00,#00,#00,#00,#00,#00\n"
        "\tdb     #f9,#00,#00,#00,#00,#00,#00,#00\n\tdb #ff\n";
    const ParsedSong parsed = parseSongSource(text, "roll.asm");
    ASSERT_EQ(parsed.error, "");
    ConsoleCapture svg;
    writePianoRoll(svg.stream, parsed.song);
    const std::string roll = svg.text();

    struct Rect {
        double x, y, width;
        std::string fill;
    };
    std::vector<Rect> notes, drums;
    const std::regex rect(R"re(<rect x="([0-9.]+)" y="([0-9.]+)" width="([0-9.]+)" height="([0-9.]+)" fill="(#[0-9a-f]{6})"( fill-opacity="0.8")?/>)re");
    for (std::sregex_iterator m(roll.begin(), roll.end(), rect), end; m != end; ++m) {
        const Rect r{std::stod((*m)[1]), std::stod((*m)[2]), std::stod((*m)[3]), (*m)[5]};
        if ((*m)[6].matched) notes.push_back(r);
        else if (r.width == 2) drums.push_back(r);
    }
    // Channel 1 (red) over rows 0 and 1, and again in row 3; channel 3
    // (blue) over row 1 alone, an octave below: #30 is twice #18's period.
    ASSERT_EQ(notes.size(), 3u) << roll;
    const Rect* held = nullptr;
    const Rect* third = nullptr;
    for (const Rect& r : notes) {
        if (r.fill == "#4363d8") third = &r;
        if (r.fill == "#e6194b" && (held == nullptr || r.x < held->x)) held = &r;
    }
    ASSERT_NE(held, nullptr) << roll;
    ASSERT_NE(third, nullptr) << roll;
    const double row = third->width;
    EXPECT_NEAR(third->x - held->x, row, 0.02);  // channel 3 starts a row later
    EXPECT_NEAR(held->width, 2 * row, 0.02);
    EXPECT_NEAR(third->y - held->y, 12 * 6.0, 0.01);  // an octave of 6-pixel semitones lower
    ASSERT_EQ(drums.size(), 1u) << roll;
    EXPECT_EQ(drums[0].fill, "#3cb44b");  // the second drum's colour
    EXPECT_NEAR(drums[0].x, held->x + 2 * row, 0.02);
    const std::regex misread(R"re(<line x1="([0-9.]+)"[^>]*stroke="#ff0000")re");
    std::smatch mark;
    ASSERT_TRUE(std::regex_search(roll, mark, misread)) << roll;
    EXPECT_NEAR(std::stod(mark[1]), held->x + 3 * row, 0.02);
}

// A WAV's sizes are 32 bits: a song past 4 GiB of samples becomes RF64,
// which libsndfile writes onto the run's stream and reads back whole.
TEST(AudioFile, PastFourGibibytesAWavBecomesRf64) {
    const std::int64_t fits = (0xFFFFFFFFll - 44) / 2;
    EXPECT_EQ(audioFormatFor(AudioFormat::Wav, fits), AudioFormat::Wav);
    EXPECT_EQ(audioFormatFor(AudioFormat::Wav, fits + 1), AudioFormat::Rf64);
    EXPECT_EQ(audioFormatFor(AudioFormat::Flac, fits + 1), AudioFormat::Flac);

    const ParsedSong parsed = parseSongSource(oneRowSong, "one.asm");
    ASSERT_EQ(parsed.error, "");
    TempDir dir;
    const std::string path = dir.file("song.rf64");
    std::FILE* out = std::fopen(path.c_str(), "w+b");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(writeAudio(out, AudioFormat::Rf64, parsed.song, 8000, 1, {}), "");
    ASSERT_EQ(std::fclose(out), 0);
    SF_INFO info{};
    SNDFILE* in = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_RF64);
    EXPECT_EQ(info.frames, renderedSamples(parsed.song, 8000, 1));
    sf_close(in);
}

}  // namespace
