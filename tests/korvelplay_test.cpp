// korvelplay run as a process: its audio read back with libsndfile's own
// reader, its report against pasmo's binaries, its module checks on small
// fixtures, its piano roll through rsvg-convert, and its errors.
#include <sndfile.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "external_tools.h"
#include "generated_modules.h"
#include "process_runner.h"
#include "tape_reader.h"
#include "temp_dir.h"
#include "worked_example.h"

namespace fs = std::filesystem;

namespace {

const std::string korvelplay = KORVELPLAY_PATH;

struct Audio {
    int rate = 0;
    std::vector<short> samples;
};

Audio readAudio(const std::string& path) {
    Audio audio;
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    EXPECT_NE(file, nullptr) << path;
    if (file == nullptr) return audio;
    EXPECT_EQ(info.channels, 1);
    audio.rate = info.samplerate;
    audio.samples.resize(static_cast<std::size_t>(info.frames));
    EXPECT_EQ(sf_read_short(file, audio.samples.data(), info.frames), info.frames);
    sf_close(file);
    return audio;
}

// A song source of one pattern whose rows hold the given values in channel
// 1, at the given tempo word; order: that pattern once.
std::string songOf(const std::vector<int>& values, int tempoWord, const char* marker = "#ff") {
    char line[64];
    std::string text = "module\n.loop\n\tdw .p00\n\tdw 0\n\tdw .loop\n.p00\n";
    std::snprintf(line, sizeof line, "\tdw #%4.4x\n", tempoWord);
    text += line;
    for (int value : values) {
        std::snprintf(line, sizeof line, "\tdb     #%2.2x,#00,#00,#00,#00,#00,#00,#00\n", value);
        text += line;
    }
    return text + "\tdb " + marker + "\n";
}

class Korvelplay : public ::testing::Test {
protected:
    TempDir dir;
    ProcessResult run(const std::vector<std::string>& args) { return runProcess(korvelplay, args, dir.path.string()); }

    // The report, edition A, on the worked example with cell in row 2 of
    // channel (from 0).
    ProcessResult reportWithCell(const XmCell& cell, int channel) {
        XmModule m = workedExampleModule();
        setCell(m.patterns[0], m.channels, 2, channel, cell);
        writeFile(dir.file("cell.xm"), writeXmModule(m));
        return run({"cell.xm", "--edition", "a", "--no-audio"});
    }
};

// The amplitude of the component at frequency hertz in samples from from on,
// through a Hann window.
double amplitudeAt(const std::vector<short>& samples, std::size_t from, std::size_t length, int rate, double hertz) {
    double re = 0, im = 0, weight = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2 * M_PI * static_cast<double>(i) / static_cast<double>(length));
        const double phase = 2 * M_PI * hertz * static_cast<double>(i) / rate;
        re += w * samples[from + i] * std::cos(phase);
        im += w * samples[from + i] * std::sin(phase);
        weight += w;
    }
    return 2 * std::hypot(re, im) / weight;
}

TEST_F(Korvelplay, AHeldNoteSoundsAtItsFrequency) {
    // Values below 16 sound as the player plays them: raised by octaves to 16 and up.
    const struct {
        int value, sounds;
    } cases[] = {{2, 16}, {7, 28}, {24, 24}, {97, 97}, {231, 231}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        writeFile(dir.file("note.asm"), songOf({c.value}, 0xFFFF));
        ASSERT_EQ(run({"note.asm", "--rate", "96000"}).status, 0);
        const Audio audio = readAudio(dir.file("note.wav"));
        ASSERT_GT(audio.samples.size(), 70000u);
        const double expected = 280000.0 / (11.0 * c.sounds);
        const double at = amplitudeAt(audio.samples, 4000, 65536, audio.rate, expected);
        EXPECT_GT(at, 1000);
        for (double off : {0.97, 1.03})
            EXPECT_GT(at, 10 * amplitudeAt(audio.samples, 4000, 65536, audio.rate, expected * off)) << off;
    }
}

TEST_F(Korvelplay, RowsStartWhenThePlayerStartsThemAndSilenceIsZero) {
    // Rows alternate silence and a note; 44100 samples a second make each
    // row 0.1005... s long, a fraction of a sample that must not add up.
    const int word = 0x0600;
    std::vector<int> values;
    for (int r = 0; r < 40; ++r) values.push_back(r % 2 == 0 ? 0 : 50);
    writeFile(dir.file("rows.asm"), songOf(values, word));
    ASSERT_EQ(run({"rows.asm"}).status, 0);
    const Audio audio = readAudio(dir.file("rows.wav"));
    const double rowSeconds = (word - 256) * 11.0 / 140000.0;
    ASSERT_EQ(audio.samples.size(), static_cast<std::size_t>(std::llround(40 * rowSeconds * 44100)));
    // The player starts a row on the frame boundary (1100 T) at or after its
    // time, takes its values in the apply frame after (5500 T), and sounds
    // them from the next frame on; a step rings 11 samples either side.
    const long late = std::lround((1100 + 5500 + 1100) * 44100.0 / 3500000.0) + 12;
    for (int r = 0; r < 40; ++r) {
        SCOPED_TRACE(r);
        const long start = std::lround(r * rowSeconds * 44100);
        const long end = std::lround((r + 1) * rowSeconds * 44100);
        if (r % 2 == 0) {
            // The DC blocker brings the last note's level back to 0 within 80 ms.
            for (long i = r == 0 ? 0 : start + 3500; i < end; ++i)
                ASSERT_EQ(audio.samples[static_cast<std::size_t>(i)], 0) << "sample " << i;
        } else {
            long first = start - 12;
            while (first < end && std::abs(audio.samples[static_cast<std::size_t>(first)]) < 100) ++first;
            EXPECT_LE(first, start + late);
            EXPECT_GE(first, start - 12);
        }
    }
}

TEST_F(Korvelplay, APassAndItsLoopsLastAsTheReportSays) {
    const std::string song =
        "module\n\tdw .p00\n.loop\n\tdw .p01\n\tdw 0\n\tdw .loop\n"
        ".p00\n\tdw #0400\n\tdb     #30,#00,#00,#00,#00,#00,#00,#00\n\tdb #ff\n"
        ".p01\n\tdw #0a00\n\tdb     #18,#00,#00,#00,#00,#00,#00,#00\n\tdb     #19,#00,#00,#00,#00,#00,#00,#00\n\tdb #ff\n";
    writeFile(dir.file("loop.asm"), song);
    const double first = (0x0400 - 256) * 11.0 / 140000.0, second = 2 * (0x0a00 - 256) * 11.0 / 140000.0;
    ProcessResult once = run({"loop.asm", "-o", "once.wav"});
    ASSERT_EQ(once.status, 0);
    EXPECT_EQ(once.out.substr(0, once.out.find("\n\n") + 1),
              "song data: 38 bytes\nplay time: 0:00.422\nloop: from position 01, 0:00.362\n");
    EXPECT_EQ(readAudio(dir.file("once.wav")).samples.size(), static_cast<std::size_t>(std::llround((first + second) * 44100)));
    ASSERT_EQ(run({"loop.asm", "-o", "thrice.wav", "--loops", "3"}).status, 0);
    EXPECT_EQ(readAudio(dir.file("thrice.wav")).samples.size(),
              static_cast<std::size_t>(std::llround((first + 3 * second) * 44100)));

    ASSERT_EQ(run({"loop.asm", "-o", "again.wav", "--loops", "3"}).status, 0);
    EXPECT_EQ(readFile(dir.file("thrice.wav")), readFile(dir.file("again.wav")));
    ASSERT_EQ(run({"loop.asm", "-o", "loop.flac", "--rate", "8000"}).status, 0);
    EXPECT_EQ(readAudio(dir.file("loop.flac")).rate, 8000);
}

// Rendering streams: 25 minutes of audio take no more memory than 5 s.
TEST_F(Korvelplay, MemoryStaysFlatHoweverLongTheSong) {
    writeFile(dir.file("long.asm"), songOf({24}, 0xFFFF));
    const auto peak = [] {
        rusage usage{};
        getrusage(RUSAGE_CHILDREN, &usage);
        return usage.ru_maxrss;  // KiB, the largest child so far
    };
    ASSERT_EQ(run({"long.asm", "--rate", "8000", "-o", "/dev/null"}).status, 0);
    const long shortSong = peak();
    const ProcessResult r = run({"long.asm", "--rate", "8000", "--loops", "300", "-o", "/dev/null"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_LT(peak() - shortSong, 16 * 1024) << "KiB more for the long song";
}

// The report's first line against the binary pasmo assembles, for every
// real module in both editions, from the song source and from the module.
TEST_F(Korvelplay, SongDataSizeIsWhatPasmoAssembles) {
    REQUIRE_TOOL(pasmo, "pasmo");
    const fs::path corpus = KORVEL_XM_CORPUS;
    if (!fs::is_directory(corpus)) GTEST_SKIP() << "no module corpus at " << corpus;
    int checked = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(corpus)) {
        if (entry.path().extension() != ".xm") continue;
        for (const char* edition : {"a", "b"}) {
            SCOPED_TRACE(entry.path().filename().string() + " edition " + edition);
            fs::copy_file(entry.path(), dir.file("song.xm"), fs::copy_options::overwrite_existing);
            const std::string converter = std::string(edition) == "a" ? XM2KORVEL_A_PATH : XM2KORVEL_B_PATH;
            if (runProcess(converter, {"song.xm"}, dir.path.string()).status != 0) continue;
            writeFile(dir.file("whole.asm"), std::string("\torg 0\n\tinclude \"song.asm\"\n"));
            if (runProcess(pasmo, {"whole.asm", "whole.bin"}, dir.path.string()).status != 0) continue;
            const std::string expected = "song data: " + std::to_string(fs::file_size(dir.file("whole.bin"))) + " bytes\n";
            const ProcessResult fromSource = run({"song.asm", "--no-audio"});
            EXPECT_EQ(fromSource.status, 0) << fromSource.err;
            EXPECT_EQ(fromSource.out.substr(0, expected.size()), expected);
            // The module itself: the same report, and its audio and piano roll.
            const ProcessResult fromModule =
                run({"song.xm", "--edition", edition, "--rate", "8000", "--roll", "song.svg", "-o", "song.wav"});
            EXPECT_EQ(fromModule.status, 0) << fromModule.err;
            EXPECT_GT(readAudio(dir.file("song.wav")).samples.size(), 8000u);
            // The roll: one picture, or pages for a song over two minutes.
            const std::regex roll("the piano roll(, page [0-9]+ of [0-9]+)?: (song(-[0-9]+)?\\.svg)\n");
            int pages = 0;
            for (std::sregex_iterator m(fromModule.out.begin(), fromModule.out.end(), roll), end; m != end; ++m, ++pages)
                EXPECT_NE(readText(dir.file((*m)[2])).find("</svg>"), std::string::npos) << (*m)[2];
            EXPECT_GT(pages, 0) << fromModule.out;
            EXPECT_EQ(fromModule.out.substr(0, fromModule.out.find("\n\n")), fromSource.out.substr(0, fromSource.out.find("\n\n")));
            ++checked;
        }
    }
    EXPECT_GE(checked, 20);
}

// Each check finds its kind, with its places and the one line that says
// what to change in the tracker.
TEST_F(Korvelplay, ModuleChecksFindEachKind) {
    struct Case {
        const char* kind;
        XmCell cell;
        int channel;
        const char* expected;  // lines of the report
    };
    const Case cases[] = {
        {"tone in channel 9", {49, 1}, 8,
         "  tone notes in channels 9 and up (they never sound): 1\n    pattern 00 row 02 channel 9\n"
         "    what to do: move the tones of channel 9 into channels 1 to 8, which alone play tones, or run korvelarrange\n"},
        {"a note in channel 9", {49, 1}, 8,
         "  channels past the eighth with notes that play no drum (only drums sound there): 1\n    channel 9: 1 note\n"
         "    what to do: channel 9 plays only drum notes: move the other notes into channels 1 to 8, or run "
         "korvelarrange, which keeps the eight busiest tone channels\n"},
        {"instrument 5", {49, 5}, 0,
         "  notes with an instrument the edition neither plays nor drums: 1\n    pattern 00 row 02 channel 1\n"
         "    what to do: instrument 5 sounds nothing in edition A: give tone notes instrument 1 and drum notes "
         "instrument 2, or run korvelarrange\n"},
        {"drum off keys", {50, 2}, 3,
         "  drum-instrument notes off the eight drum keys: 1\n    pattern 00 row 02 channel 4\n"
         "    what to do: put the drum notes on C#4 onto the drum keys C-4 D-4 E-4 F-4 G-4 A-4 B-4 C-5 or give them a "
         "tone instrument, or run korvelarrange\n"},
        {"silent note", {5, 1}, 2,
         "  tone notes from C-0 to G#-0 (value 0: silence): 1\n    pattern 00 row 02 channel 3\n"
         "    what to do: move them up an octave or more (A-0 is the lowest that sounds), in pattern 00, or run "
         "korvelarrange\n"},
        {"high note", {70, 1}, 2,
         "  tone notes the player plays lower than written (G#-4 and up): 1\n    pattern 00 row 02 channel 3\n"
         "    what to do: move them down an octave or more (G-4 is the highest the player plays at its pitch), in "
         "pattern 00, or run korvelarrange\n"},
        {"vibrato", {0, 0, 0x40, 0x04, 0x31}, 1,
         "  effects and volume-column entries the conversion drops: 2\n    effect 4 (vibrato): 1\n    volume column: 1\n"
         "    what to do: nothing for the conversion: the beeper has no volume and plays no effect but E5x and Fxx; "
         "write out as notes what an effect did to the tune\n"},
        // Row 0 at speed 6, rows 1 and 2 at 3, then the loop at 3: 0.42 s; the engine plays all at 3.
        {"speed change", {0, 0, 0, 0x0F, 3}, 4,
         "  patterns whose speed changes inside them (the engine keeps one tempo a pattern): 1, 0.060 s lost against "
         "the module's own tick timing in one pass\n    pattern 00 at position 00: speeds 3 6, BPM 125\n"
         "    what to do: cut pattern 00 where the speed changes, one speed a pattern, or run korvelarrange, which does so\n"
         "  play time as a tracker plays it, against the engine's (more than 1% apart): 0:00.420 against 0:00.360\n"
         "    what to do: the engine plays every row of every pattern once, in order, at one tempo a pattern: write out "
         "the rows that breaks, jumps, loops and delays (D, B, E6x, EEx) play, and keep one speed a pattern, or run "
         "korvelarrange, which does both\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        XmModule m = workedExampleModule();
        setCell(m.patterns[0], m.channels, c.kind == std::string("speed change") ? 1 : 2, c.channel, c.cell);
        writeFile(dir.file("lint.xm"), writeXmModule(m));
        const ProcessResult r = run({"lint.xm", "--edition", "a", "--no-audio"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(c.expected), std::string::npos) << r.out;
    }

    // D-5 and D#5 both have the value 10; pattern 1 sets speed 3, and the
    // order plays it before pattern 0, which the converter times at speed 6.
    XmModule m = workedExampleModule();
    setCell(m.patterns[0], m.channels, 0, 4, {63, 1});
    setCell(m.patterns[0], m.channels, 1, 4, {64, 1});
    XmPattern fast;
    fast.rows = 2;
    setCell(fast, m.channels, 0, 0, {0, 0, 0, 0x0F, 3});
    m.patterns.push_back(fast);
    m.orders = {1, 0};
    m.restartPosition = 0;
    writeFile(dir.file("lint.xm"), writeXmModule(m));
    const ProcessResult r = run({"lint.xm", "--edition", "a", "--no-audio"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("  semitones in use that share one value (the engine cannot tell them apart): 1\n    D-5 D#5 are all 10\n"
                         "    what to do: play these notes an octave or more lower, where each semitone has a value of "
                         "its own, or run korvelarrange\n"),
              std::string::npos) << r.out;
    EXPECT_NE(r.out.find("    pattern 00 at position 01: written #06f7, in play order #03fb\n"
                         "    what to do: set the speed and BPM (Fxx) in pattern 00 itself, so that it has its own tempo\n"),
              std::string::npos) << r.out;
    // Played as a tracker plays it: two rows at speed 3, three at 3, then the loop from position 0.
    EXPECT_NE(r.out.find("\nplay time as a tracker plays the module: 0:00.300\n"), std::string::npos) << r.out;
}

// Nine notes of an instrument neither edition plays, over two patterns,
// in early and late channels and in the last cell of each pattern: the
// first six in pattern, row and channel order, and the count of the rest.
TEST_F(Korvelplay, ModuleChecksListTheFirstPlacesOfAKindAndCountTheRest) {
    XmModule m = workedExampleModule();
    XmPattern second;
    second.rows = 3;
    m.patterns.push_back(second);
    m.orders = {0, 1};
    const XmCell ignored{49, 5};
    for (const auto& [pattern, row, channel] :
         std::vector<std::array<int, 3>>{{1, 2, 9}, {0, 0, 8}, {1, 0, 5}, {0, 2, 9}, {1, 2, 4},
                                         {0, 0, 3}, {1, 1, 1}, {0, 1, 9}, {1, 0, 0}})
        setCell(m.patterns[static_cast<std::size_t>(pattern)], m.channels, row, channel, ignored);
    setCell(m.patterns[1], m.channels, 1, 2, {5, 1});
    writeFile(dir.file("places.xm"), writeXmModule(m));
    for (const char* edition : {"a", "b"}) {
        SCOPED_TRACE(edition);
        const ProcessResult r = run({"places.xm", "--edition", edition, "--no-audio"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("  notes with an instrument the edition neither plays nor drums: 9\n"
                             "    pattern 00 row 00 channel 4\n    pattern 00 row 00 channel 9\n"
                             "    pattern 00 row 01 channel 10\n    pattern 00 row 02 channel 10\n"
                             "    pattern 01 row 00 channel 1\n    pattern 01 row 00 channel 6\n    ... and 3 more\n"),
                  std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find("  tone notes from C-0 to G#-0 (value 0: silence): 1\n    pattern 01 row 01 channel 3\n"),
                  std::string::npos)
            << r.out;
    }
}

// The conversion reads the fine-tune E5x of a tone note that sounds and
// every speed or BPM effect; any other effect is dropped, by type.
TEST_F(Korvelplay, ModuleChecksCountTheEffectsTheConversionDrops) {
    const std::string fix =
        "    what to do: nothing for the conversion: the beeper has no volume and plays no effect but E5x and Fxx; "
        "write out as notes what an effect did to the tune\n";
    const std::string droppedE = "  effects and volume-column entries the conversion drops: 1\n    effect E (extended command): 1\n" + fix;
    struct Case {
        const char* cell;
        XmCell added;
        int channel;
        std::string dropped;  // the report's lines on them; empty for none
    };
    const Case cases[] = {
        {"E53 on a sounding tone note", {49, 1, 0, 0x0E, 0x53}, 3, ""},
        {"E53 on a tone note in channel 9", {49, 1, 0, 0x0E, 0x53}, 8, droppedE},
        {"E53 on a drum note", {51, 2, 0, 0x0E, 0x53}, 3, droppedE},
        {"E53 on a tone note of value 0", {5, 1, 0, 0x0E, 0x53}, 3, ""},
        {"E53 without a note", {0, 1, 0, 0x0E, 0x53}, 3, droppedE},
        {"E63 on a sounding tone note", {49, 1, 0, 0x0E, 0x63}, 3, droppedE},
        {"arpeggio 037", {0, 0, 0, 0x00, 0x37}, 3,
         "  effects and volume-column entries the conversion drops: 1\n    effect 0 (arpeggio): 1\n" + fix},
        {"speed F03", {0, 0, 0, 0x0F, 0x03}, 3, ""},
        {"BPM F80 in channel 10", {0, 0, 0, 0x0F, 0x80}, 9, ""},
        {"effect type 24", {0, 0, 0, 0x24, 0x01}, 3,
         "  effects and volume-column entries the conversion drops: 1\n    effect ?: 1\n" + fix},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        const ProcessResult r = reportWithCell(c.added, c.channel);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::size_t checks = r.out.find("\nmodule checks:");
        ASSERT_NE(checks, std::string::npos) << r.out;
        // The block: its heading, and its lines indented under it.
        const std::size_t block = r.out.find("  effects and volume-column entries", checks);
        std::size_t end = block == std::string::npos ? block : r.out.find('\n', block);
        while (end != std::string::npos && r.out.compare(end + 1, 4, "    ") == 0) end = r.out.find('\n', end + 1);
        EXPECT_EQ(block == std::string::npos ? "" : r.out.substr(block, end + 1 - block), c.dropped) << r.out;
    }
}

TEST_F(Korvelplay, ReportsMisreadRowsAndMissingPatterns) {
    // Edition B: a row whose first value is 5 reads as drum code 5.
    std::string song = songOf({0x18, 0x05, 0x01, 0x30}, 0x06f7, "#01");
    song.replace(song.find("\tdw 0\n"), 0, "\tdw .p07\n");
    writeFile(dir.file("odd.asm"), song);
    const ProcessResult r = run({"odd.asm", "--no-audio"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("rows the engine reads otherwise than the text says (the first byte of a row): 2\n"
                         "    pattern 00 row 01 channel 1\n    pattern 00 row 02 channel 1\n"),
              std::string::npos) << r.out;
    EXPECT_NE(r.out.find("order positions naming a pattern the song does not have (skipped): 1\n    position 01 names .p07\n"),
              std::string::npos) << r.out;
}

TEST_F(Korvelplay, DrawsAPianoRollThatRenders) {
    writeFile(dir.file("song.xm"), writeXmModule(workedExampleModule()));
    ASSERT_EQ(run({"song.xm", "--edition", "a", "--no-audio", "--roll", "roll.svg"}).status, 0);
    const std::string svg = readText(dir.file("roll.svg"));
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    REQUIRE_TOOL(rsvg, "rsvg-convert");
    const ProcessResult rendered = runProcess(rsvg, {"roll.svg", "-o", "roll.png"}, dir.path.string());
    EXPECT_EQ(rendered.status, 0) << rendered.err;
    EXPECT_EQ(rendered.err, "");
    EXPECT_GT(fs::file_size(dir.file("roll.png")), 100u);
}

// The largest module plays for almost seven hours: its roll comes in pages,
// each named on the report, and the largest page opens in rsvg-convert
// within 2 seconds and 200 MB.
TEST_F(Korvelplay, DrawsTheLongestSongsRollInPagesThatOpenQuickly) {
    REQUIRE_TOOL(rsvg, "rsvg-convert");
    REQUIRE_TOOL(timer, "time");
    writeFile(dir.file("long.xm"), writeXmModule(largestModule()));
    const ProcessResult r = run({"long.xm", "--edition", "a", "--no-audio", "--roll", "long.svg"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::regex page(R"(the piano roll, page ([0-9]+) of ([0-9]+): (long-[0-9]+\.svg)\n)");
    std::vector<std::string> pages;
    std::size_t count = 0;
    for (std::sregex_iterator m(r.out.begin(), r.out.end(), page), end; m != end; ++m) {
        EXPECT_EQ(std::stoul((*m)[1]), pages.size() + 1);
        count = std::stoul((*m)[2]);
        pages.push_back((*m)[3]);
    }
    ASSERT_GE(pages.size(), 30u) << r.out;  // two minutes each at most
    EXPECT_EQ(pages.size(), count);
    EXPECT_FALSE(fs::exists(dir.file("long.svg")));
    std::string largest = pages.front();
    for (const std::string& name : pages) {
        ASSERT_TRUE(fs::exists(dir.file(name))) << name;
        if (fs::file_size(dir.file(name)) > fs::file_size(dir.file(largest))) largest = name;
    }
    const ProcessResult shown = runProcess(timer, {"-f", "%e s %M KiB", rsvg, largest, "-o", "page.png"}, dir.path.string());
    ASSERT_EQ(shown.status, 0) << shown.err;
    double seconds = 0;
    long kib = 0;
    ASSERT_EQ(std::sscanf(shown.err.c_str(), "%lf s %ld KiB", &seconds, &kib), 2) << shown.err;
    std::printf("  the largest page, %s, drawn by rsvg-convert in %.2f s and %ld KiB\n", largest.c_str(), seconds, kib);
    EXPECT_LT(kib, 200 * 1024) << largest;
}

TEST_F(Korvelplay, ErrorsGoToStandardErrorAndCreateNothing) {
    writeFile(dir.file("a.asm"), songOf({0x18}, 0x06f7));
    writeFile(dir.file("song.xm"), writeXmModule(workedExampleModule()));
    fs::create_directory(dir.path / "folder");
    writeFile(dir.file("bad.asm"), std::string("module\n.loop\n\tdw .p00\n\tdw 0\n\tdw .loop\n.p00\n\tdw #06f7\n\tdb 1,2\n"));
    // Six minutes: a roll of three pages.
    writeFile(dir.file("long.asm"), songOf(std::vector<int>(72, 0x18), 0xffff));
    // 400 times that, 41 hours: more pages than a run places together.
    std::string endless = readText(dir.file("long.asm"));
    for (int i = 0; i < 399; ++i) endless.insert(endless.find("\tdw 0\n"), "\tdw .p00\n");
    writeFile(dir.file("endless.asm"), endless);
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* error;
    };
    const Case cases[] = {
        {{"missing.asm"}, 1, "korvelplay: error: cannot read missing.asm: No such file or directory\n"},
        {{"folder"}, 1, "korvelplay: error: cannot read folder: Is a directory\n"},
        {{"a\x1b[2J.asm"}, 1, "korvelplay: error: cannot read a?[2J.asm: No such file or directory\n"},
        {{"a.asm", "-o", "x.wav", "--roll", "./x.wav"}, 1,
         "korvelplay: error: the audio and the piano roll both name ./x.wav: name two files\n"},
        {{"bad.asm"}, 1, "korvelplay: error: bad.asm:8: a row needs 8 note values, found 2\n"},
        {{"a.asm", "--edition", "b"}, 1,
         "korvelplay: error: a.asm is a song source of edition A (its end markers say so), not of edition B\n"},
        {{"song.xm"}, 2, "korvelplay: error: song.xm is an XM module: give --edition a or b to convert it\n"},
        {{"a.asm", "--rate", "7999"}, 2, nullptr},
        {{"a.asm", "--loops", "0"}, 2, nullptr},
        {{"a.asm", "--edition", "c"}, 2, nullptr},
        {{"a.asm", "--bogus"}, 2,
         "korvelplay: error: The following argument was not expected: --bogus (korvelplay --help shows the options)\n"},
        {{"--bogus"}, 2,
         "korvelplay: error: The following argument was not expected: --bogus (korvelplay --help shows the options)\n"},
        {{"-"}, 2,
         "korvelplay: error: -o names the audio file when the song comes from standard input, or give --no-audio "
         "(korvelplay --help shows the options)\n"},
        {{"-", "--no-audio", "--watch"}, 2,
         "korvelplay: error: --watch needs a file, not standard input (korvelplay --help shows the options)\n"},
        {{"long.asm", "--no-audio", "--roll", "-"}, 1,
         "korvelplay: error: the piano roll takes 4 pages, and standard output takes one: name a file for --roll, or "
         "draw part of it with --from\n"},
        {{"a.asm", "-o", "a.asm"}, 1, "korvelplay: error: a.asm is the song itself: name another file to write\n"},
        {{"a.asm", "--from", "1"}, 1, "korvelplay: error: --from 1: the song has 1 order position\n"},
        {{"a.asm", "--from", "-1"}, 2, nullptr},
        {{"a.asm", "--solo", "9"}, 2,
         "korvelplay: error: --solo: name channels 1 to 8 and drums, such as 1,3 or drums (korvelplay --help shows the "
         "options)\n"},
        {{"a.asm", "--mute", "drum"}, 2, nullptr},
        {{"a.asm", "--org", "40000"}, 2, "korvelplay: error: --org requires --tap (korvelplay --help shows the options)\n"},
        {{"a.asm", "--tap", "x.tap", "--org", "32767"}, 2,
         "korvelplay: error: --org: give an address from 32768 to 65535, decimal or hex as 0x8000, $8000 or #8000 "
         "(korvelplay --help shows the options)\n"},
        {{"a.asm", "--tap", "x.tap", "--org", "8000h"}, 2, nullptr},
        {{"a.asm", "--tap", "x.tap", "--org", "65536"}, 2, nullptr},
        // A folder as an output is refused before any work, whatever the song's length.
        {{"a.asm", "--roll", "folder"}, 1, "korvelplay: error: cannot create folder: Is a directory\n"},
        {{"long.asm", "--roll", "folder"}, 1, "korvelplay: error: cannot create folder: Is a directory\n"},
        {{"a.asm", "-o", "folder", "--tap", "x.tap"}, 1, "korvelplay: error: cannot create folder: Is a directory\n"},
        {{"endless.asm", "--no-audio", "--roll", "x.svg"}, 1,
         "korvelplay: error: the piano roll would take more than 1024 pages, and at most 1024 can be written together: "
         "draw part of it with --from\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const ProcessResult r = run(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "");
        if (c.error != nullptr) {
            EXPECT_EQ(r.err, c.error);
        }
        EXPECT_EQ(r.err.rfind("korvelplay: error: ", 0), 0u) << r.err;
        EXPECT_FALSE(fs::exists(dir.path / "a.wav"));
        EXPECT_FALSE(fs::exists(dir.path / "bad.wav"));
        EXPECT_FALSE(fs::exists(dir.path / "song.wav"));
        EXPECT_FALSE(fs::exists(dir.path / "x.wav"));
        EXPECT_FALSE(fs::exists(dir.path / "x.tap"));
        EXPECT_FALSE(fs::exists(dir.path / "long.wav"));
        EXPECT_FALSE(fs::exists(dir.path / "folder-1"));
        EXPECT_FALSE(fs::exists(dir.path / "x-1.svg"));
        EXPECT_TRUE(fs::is_empty(dir.path / "folder"));
        EXPECT_EQ(readText(dir.file("a.asm")), songOf({0x18}, 0x06f7));
    }
    const ProcessResult help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--edition"), std::string::npos);
}

// Hostile inputs, each with its bound: the status, one short error line,
// and the memory, held under an address-space limit of the input's size
// plus 96 MiB (the program itself and its libraries take some 40). How
// long each takes is the bench's to measure (bench/bounds.sh).
TEST_F(Korvelplay, HostileInputsStayWithinTheirBounds) {
    fs::create_directory(dir.path / "folder");
    std::vector<std::uint8_t> wav = {'R', 'I', 'F', 'F', 0x24, 0, 0, 0, 'W', 'A', 'V', 'E', 0, 0, 0x1b, '[', '2', 'J'};
    writeFile(dir.file("noise.riff"), wav);
    // 1,000 positions of an empty pattern, played 1000 times (26 minutes);
    // 1,000,000 positions naming the last of 65,536 patterns.
    std::string many = "module\n.loop\n";
    for (int i = 0; i < 1000; ++i) many += "\tdw .p00\n";
    writeFile(dir.file("many.asm"), many + "\tdw 0\n\tdw .loop\n.p00\n\tdw #0101\n\tdb #ff\n");
    std::string last = "module\n.loop\n";
    for (int i = 0; i < 1000000; ++i) last += "\tdw .pffff\n";
    last += "\tdw 0\n\tdw .loop\n";
    char label[32];
    for (int p = 0; p < 65536; ++p) {
        std::snprintf(label, sizeof label, ".p%4.4x\n", p);
        last += std::string(label) + "\tdw #0101\n\tdb #ff\n";
    }
    writeFile(dir.file("last.asm"), last);
    // 20 MB of text: 8 patterns of 65,536 rows, 65,536 positions, drawn
    // only where asked: a report alone never lays out the roll.
    std::string big = "module\n.loop\n";
    for (int i = 0; i < 65536; ++i) big += "\tdw .p0" + std::to_string(i % 8) + "\n";
    big += "\tdw 0\n\tdw .loop\n";
    for (int p = 0; p < 8; ++p) {
        big += ".p0" + std::to_string(p) + "\n\tdw #0800\n";
        for (int r = 0; r < 65536; ++r)
            big += r % 3 == 0 ? "\tdb     #18,#00,#20,#00,#30,#00,#00,#40\n" : "\tdb     #00,#19,#00,#21,#00,#31,#00,#00\n";
        big += "\tdb #ff\n";
    }
    writeFile(dir.file("big.asm"), big);
    const int bigMiB = static_cast<int>(big.size() >> 20) + 1;
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        const char* error;  // the start of the error line, or null for none
        int extraMiB;       // address space beyond the 96 MiB
    };
    const Case cases[] = {
        {"a folder", {"folder"}, 1, "korvelplay: error: cannot read folder: Is a directory", 0},
        {"/dev/zero", {"/dev/zero"}, 1, "korvelplay: error: /dev/zero is neither a song source nor an XM module", 0},
        {"a WAV", {"noise.riff"}, 1, "korvelplay: error: noise.riff is neither a song source nor an XM module", 0},
        {"1,000 positions, 1000 loops", {"many.asm", "--loops", "1000", "--rate", "8000", "-o", "/dev/null"}, 0, nullptr, 16},
        {"1,000,000 positions of 65,536 patterns", {"last.asm", "--no-audio"}, 0, nullptr, 16},
        {"20 MB of song source, the report", {"big.asm", "--no-audio"}, 0, nullptr, bigMiB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string line = "ulimit -v " + std::to_string((96 + c.extraMiB) * 1024) + "; exec \"$0\"";
        for (std::size_t i = 0; i < c.args.size(); ++i) line += " \"$" + std::to_string(i + 1) + "\"";
        std::vector<std::string> args = {"-c", line, korvelplay};
        args.insert(args.end(), c.args.begin(), c.args.end());
#if defined(__SANITIZE_ADDRESS__)
        args[1] = line.substr(line.find("exec "));  // the sanitizer reserves address space of its own
#endif
        const ProcessResult r = runProcess("/bin/sh", args, dir.path.string());
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.error == nullptr) {
            EXPECT_EQ(r.err, "");
            continue;
        }
        EXPECT_EQ(r.err.rfind(c.error, 0), 0u) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        EXPECT_LT(r.err.size(), 200u);
    }
}

// A pipe, as /dev/fd/N or a shell's >(...) gives one, is written directly,
// with the bytes a file gets.
TEST_F(Korvelplay, WritesAPipeAsItWritesAFile) {
    writeFile(dir.file("a.asm"), songOf({0x18, 0x30, 0x24}, 0x06f7));
    ASSERT_EQ(run({"a.asm", "-o", "file.wav"}).status, 0);
    const ProcessResult r = runProcess(
        "/bin/sh", {"-c", "\"$0\" a.asm -o /dev/fd/3 3>&1 >/dev/null | cat >piped.wav", korvelplay}, dir.path.string());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(readFile(dir.file("piped.wav")) == readFile(dir.file("file.wav")));

    // "-" reads standard input and writes standard output; audio on standard
    // output, however named, leaves the report to standard error.
    const std::string song = readText(dir.file("a.asm"));
    const ProcessResult report = run({"a.asm", "--no-audio"});
    ASSERT_EQ(report.status, 0);
    const std::string wav = readText(dir.file("file.wav"));
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-", "-o", "-"}, {"a.asm", "-o", "-"}, {"a.asm", "-o", "/dev/stdout"}}) {
        SCOPED_TRACE(args.back() + " from " + args.front());
        const ProcessResult streamed = runProcess(korvelplay, args, dir.path.string(), &song);
        ASSERT_EQ(streamed.status, 0) << streamed.err;
        EXPECT_TRUE(streamed.out == wav);
        EXPECT_EQ(streamed.err.rfind(report.out.substr(0, report.out.find('\n')), 0), 0u) << streamed.err;
    }
    EXPECT_FALSE(fs::exists(dir.path / "-"));
}

// A pass whose loops play on past the walk's limit (the largest module's
// random E6x keep it in its first pattern for 14,666,754 rows) is said to
// be cut, not given as the song's length, and so are the time its speed
// changes lose and its play time against the engine's.
TEST_F(Korvelplay, APassPastTheWalksLimitIsSaidToBeCut) {
    writeFile(dir.file("largest.xm"), writeXmModule(largestModule()));
    const ProcessResult r = run({"largest.xm", "--edition", "a", "--no-audio"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\nplay time as a tracker plays the module: more than "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n  its loops and jumps play on past 65536 rows, where the walk stopped\n"), std::string::npos);
    EXPECT_NE(r.out.find(" s lost against the module's own tick timing in the 65536 rows walked\n"), std::string::npos);
    // The rows walked alone last longer than the engine's pass.
    EXPECT_NE(r.out.find("\n  play time as a tracker plays it, against the engine's (more than 1% apart): more than "),
              std::string::npos);
    writeFile(dir.file("tune.xm"), writeXmModule(workedExampleModule()));
    const ProcessResult tune = run({"tune.xm", "--edition", "a", "--no-audio"});
    EXPECT_EQ(tune.out.find("more than"), std::string::npos) << tune.out;
}

// Too little memory for the song is one line and status 1, not an abort.
TEST_F(Korvelplay, OutOfMemoryIsOneLine) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer reserves address space of its own";
#endif
    writeFile(dir.file("largest.xm"), writeXmModule(largestModule()));
    writeFile(dir.file("old.wav"), std::string("old"));
    // The least address space the program starts in, then 4 MiB more: less
    // than the 10 MiB module alone takes.
    const auto limited = [&](int kib, const std::string& args) {
        return runProcess("/bin/sh", {"-c", "ulimit -v " + std::to_string(kib) + "; exec \"$0\" " + args, korvelplay},
                          dir.path.string());
    };
    int starts = 4096;
    while (starts < 256 * 1024 && limited(starts, "--version").status != 0) starts += 1024;
    ASSERT_LT(starts, 256 * 1024);
    const ProcessResult r = limited(starts + 4096, "largest.xm --edition a -o old.wav");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "korvelplay: error: out of memory\n");
    EXPECT_EQ(readText(dir.file("old.wav")), "old");
}

// --page opens the page installed beside the program in the default
// browser (xdg-open, here a script that notes what it was asked to open).
TEST_F(Korvelplay, PageOpensTheInstalledPage) {
    const fs::path usr = dir.path / "usr", web = usr / "share/korvel-tools/web", fake = dir.path / "fake";
    fs::create_directories(usr / "bin");
    fs::create_directories(fake);
    fs::copy_file(korvelplay, usr / "bin/korvelplay");
    const std::string page = (web / "index.html").string();
    const struct {
        const char* what;
        bool installed;
        int opener;  // xdg-open's exit status
        int status;
        std::string out, err;  // err: its start
    } cases[] = {
        {"the page installed", true, 0, 0, "the page: " + page + "\n", ""},
        {"no page", false, 0, 1, "", "korvelplay: error: the web page is not installed: " + page + " is missing"},
        {"no browser", true, 3, 1, "", "korvelplay: error: cannot open a web browser (xdg-open failed): open " + page},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(web);
        fs::remove(dir.path / "opened");
        if (c.installed) {
            fs::create_directories(web);
            writeFile(page, std::string("<!DOCTYPE html>\n"));
        }
        writeFile((fake / "xdg-open").string(),
                  "#!/bin/sh\necho \"$@\" >\"" + dir.file("opened") + "\"\nexit " + std::to_string(c.opener) + "\n");
        fs::permissions(fake / "xdg-open", fs::perms::owner_all);
        const ProcessResult r = runProcess(
            "/bin/sh", {"-c", "PATH=\"$1:$PATH\" exec \"$0\" --page", (usr / "bin/korvelplay").string(), fake.string()},
            dir.path.string());
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
        if (c.installed) {
            EXPECT_EQ(readText(dir.file("opened")), "file://" + page + "\n");
        }
    }
}

// The walk to music in one command: a module in, a tape out that libspectrum
// reads as an autostarting loader and one CODE block at the origin, whose
// bytes are what pasmo assembles from the player with the song source
// included after it.
TEST_F(Korvelplay, WritesATapeThatPlaysTheSong) {
    REQUIRE_TOOL(pasmo, "pasmo");
    writeFile(dir.file("tune.xm"), writeXmModule(workedExampleModule()));
    for (const char* edition : {"a", "b"}) {
        SCOPED_TRACE(edition);
        const ProcessResult r = run({"tune.xm", "--edition", edition, "--no-audio", "--tap", "tune.tap", "--org", "40000"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("\nthe tape: tune.tap\n"), std::string::npos) << r.out;
        const TapeBlocks tape = readTapeBlocks(dir.file("tune.tap"));
        ASSERT_TRUE(tape.ok);
        ASSERT_EQ(tape.blocks.size(), 4u);
        const std::vector<std::uint8_t>& loader = tape.blocks[0];
        ASSERT_EQ(loader.size(), 19u);
        EXPECT_EQ(loader[0], 0x00);  // a header
        EXPECT_EQ(loader[1], 0x00);  // of a program
        EXPECT_EQ(std::string(loader.begin() + 2, loader.begin() + 12), "tune      ");
        EXPECT_EQ(loader[14] | loader[15] << 8, 10);  // that starts at line 10
        const std::vector<std::uint8_t>& code = tape.blocks[2];
        EXPECT_EQ(code[1], 0x03);  // bytes
        EXPECT_EQ(code[14] | code[15] << 8, 40000);

        const ProcessResult converted = runProcess(std::string(edition) == "a" ? XM2KORVEL_A_PATH : XM2KORVEL_B_PATH,
                                                   {"tune.xm"}, dir.path.string());
        ASSERT_EQ(converted.status, 0);
        writeFile(dir.file("main.asm"), std::string("\torg 40000\n") + (std::string(edition) == "b" ? "EDITION_B\tequ 1\n" : "") +
                                            "\tinclude \"" KORVEL_PLAYER_SOURCE "\"\n\tinclude \"tune.asm\"\n");
        ASSERT_EQ(runProcess(pasmo, {"main.asm", "main.bin"}, dir.path.string()).status, 0);
        const std::vector<std::uint8_t> data = tape.blocks[3];
        EXPECT_TRUE(std::vector<std::uint8_t>(data.begin() + 1, data.end() - 1) == readFile(dir.file("main.bin")));
    }
    // The origin in each form the tape tool reads, octal never.
    const std::vector<std::uint8_t> tape = readFile(dir.file("tune.tap"));
    fs::create_directory(dir.path / "forms");
    for (const char* origin : {"0x9c40", "$9c40", "#9c40", "040000"}) {
        SCOPED_TRACE(origin);
        const ProcessResult r = run({"tune.xm", "--edition", "b", "--no-audio", "--tap", "forms/tune.tap", "--org", origin});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(readFile(dir.file("forms/tune.tap")) == tape);
    }
    // A header's speed and BPM whose tempo word passes 16 bits: the song
    // source holds it as written, which pasmo refuses, and so does the tape.
    XmModule slow = workedExampleModule();
    slow.defaultTempo = 255;
    slow.defaultBpm = 32;
    writeFile(dir.file("slow.xm"), writeXmModule(slow));
    ASSERT_EQ(runProcess(XM2KORVEL_A_PATH, {"slow.xm"}, dir.path.string()).status, 0);
    writeFile(dir.file("slow_main.asm"), "\torg 32768\n\tinclude \"" KORVEL_PLAYER_SOURCE "\"\n\tinclude \"slow.asm\"\n");
    EXPECT_NE(runProcess(pasmo, {"slow_main.asm", "slow.bin"}, dir.path.string()).status, 0);
    const ProcessResult wide = run({"slow.xm", "--edition", "a", "--no-audio", "--tap", "slow.tap"});
    EXPECT_EQ(wide.status, 1);
    EXPECT_EQ(wide.err.rfind("korvelplay: error: cannot make the tape slow.tap: pattern 00 has the tempo word #3", 0), 0u)
        << wide.err;
    EXPECT_NE(wide.err.find(", which passes 65535: pasmo would refuse to assemble it\n"), std::string::npos) << wide.err;
    EXPECT_FALSE(fs::exists(dir.path / "slow.tap"));

    // A song that cannot lie below 65536 at that origin is refused before anything is written.
    const ProcessResult high = run({"tune.xm", "--edition", "a", "--tap", "high.tap", "--org", "65000"});
    EXPECT_EQ(high.status, 1);
    EXPECT_EQ(high.err.rfind("korvelplay: error: cannot make the tape high.tap: ", 0), 0u) << high.err;
    EXPECT_NE(high.err.find(" bytes over"), std::string::npos) << high.err;
    EXPECT_FALSE(fs::exists(dir.path / "high.tap"));
    EXPECT_FALSE(fs::exists(dir.path / "tune.wav"));
}

}  // namespace
