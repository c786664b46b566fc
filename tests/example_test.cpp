// The bundled tune: its modules are what its description generates, each
// converts cleanly with its own edition, keeping its tones and drums, into
// the song source it always gave, and a module player plays them with their
// instruments for as long as korvelplay says the song lasts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <regex>

#include "external_tools.h"
#include "process_runner.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

const std::string examples = KORVEL_EXAMPLES_DIR;
const std::string fixtures = KORVEL_FIXTURES_DIR;

struct Edition {
    const char* letter;
    const char* program;
    const char* module;
    const char* drumCodes;
    std::vector<std::string> instruments;
};

const Edition editions[] = {
    {"a", XM2KORVEL_A_PATH, "ode_to_joy_a", "f[0-7]", {"tone (A: 1)", "drum (A: 2)"}},
    {"b", XM2KORVEL_B_PATH, "ode_to_joy_b", "0[2-9]", {"tone (B: 1)", "tone (B: 2)", "drum (B: 3)"}},
};

// Converts the committed module of the edition in a new folder; the song source's text.
std::string songSourceOf(const Edition& e, const TempDir& dir) {
    fs::copy_file(examples + "/" + e.module + ".xm", dir.file(std::string(e.module) + ".xm"));
    ProcessResult r = runProcess(e.program, {std::string(e.module) + ".xm"}, dir.path.string());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    return readText(dir.file(std::string(e.module) + ".asm"));
}

TEST(ExampleTune, ModulesAreRegeneratedFromTheirDescription) {
    TempDir dir;
    ProcessResult r = runProcess(MAKE_EXAMPLE_MODULE_PATH,
                                 {examples + "/ode_to_joy.tune", dir.file("a.xm"), dir.file("b.xm")});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(readFile(dir.file("a.xm")), readFile(examples + "/ode_to_joy_a.xm"))
        << "regenerate examples/ode_to_joy_a.xm and _b.xm from examples/ode_to_joy.tune";
    EXPECT_EQ(readFile(dir.file("b.xm")), readFile(examples + "/ode_to_joy_b.xm"));
}

// Rows of the song source with a drum byte, and note values other than 0.
struct Counts {
    long drumRows = 0;
    long notes = 0;
};

Counts countsOf(const std::string& source, const std::string& drumCodes) {
    Counts counts;
    const std::regex drumRow("\tdb #(" + drumCodes + "),");
    const std::regex nonZero("#([1-9a-f][0-9a-f]|0[1-9a-f])");
    std::istringstream lines(source);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("\tdb ", 0) != 0 || line.size() < 30) continue;  // row lines only
        const bool drum = std::regex_search(line, drumRow);
        counts.drumRows += drum;
        const std::string values = line.substr(8);
        counts.notes += std::distance(std::sregex_iterator(values.begin(), values.end(), nonZero), std::sregex_iterator());
    }
    return counts;
}

TEST(ExampleTune, EachEditionKeepsItsTonesAndDrums) {
    REQUIRE_TOOL(pasmo, "pasmo");
    Counts first;
    for (const Edition& e : editions) {
        SCOPED_TRACE(e.module);
        TempDir dir;
        const Counts counts = countsOf(songSourceOf(e, dir), e.drumCodes);
        EXPECT_GT(counts.drumRows, 40);
        EXPECT_GT(counts.notes, 1000);
        if (&e == &editions[0]) first = counts;
        EXPECT_EQ(counts.drumRows, first.drumRows) << "both editions play the same drums";
        writeFile(dir.file("song.asm"), "\torg 32768\n\tinclude \"" + std::string(e.module) + ".asm\"\n");
        ProcessResult assembled = runProcess(pasmo, {"song.asm", "song.bin"}, dir.path.string());
        EXPECT_EQ(assembled.status, 0) << assembled.out << assembled.err;
    }
}

// The fixtures are the song sources the modules gave before they carried
// instruments and samples, which the converter skips.
TEST(ExampleTune, SongSourcesAreTheOnesTheModulesAlwaysGave) {
    for (const Edition& e : editions) {
        SCOPED_TRACE(e.module);
        TempDir dir;
        EXPECT_EQ(songSourceOf(e, dir), readText(fixtures + "/" + e.module + ".asm"));
    }
}

// A "#" inside a cell is a sharp, a word starting with "#" a comment.
TEST(ExampleTune, DescriptionReadsSharpsAndComments) {
    TempDir dir;
    writeFile(dir.file("sharp.tune"),
              "# a comment line\nchannels 8  # a comment after a line\norder 0\npattern 0 rows 4\n"
              "0  0:F#3:tone #F-3 would be a comment\n");
    ProcessResult r = runProcess(MAKE_EXAMPLE_MODULE_PATH, {dir.file("sharp.tune"), dir.file("a.xm"), dir.file("b.xm")});
    ASSERT_EQ(r.status, 0) << r.out;
    // The first cell, packed: note, instrument 1 and nothing else; F#3 is note 43.
    const std::vector<std::uint8_t> cell = {0x83, 43, 1, 0x80};
    for (const char* name : {"a.xm", "b.xm"}) {
        const std::vector<std::uint8_t> module = readFile(dir.file(name));
        EXPECT_NE(std::search(module.begin(), module.end(), cell.begin(), cell.end()), module.end()) << name;
    }
}

#ifdef KORVELPLAY_PATH
// Seconds from "M:SS.mmm" or "MM:SS.mmm" at the start of text; -1 if none.
double secondsOf(const std::string& text) {
    std::smatch m;
    if (!std::regex_search(text, m, std::regex("^(\\d+):(\\d\\d\\.\\d{3})"))) return -1;
    return std::stod(m[1]) * 60 + std::stod(m[2]);
}

std::string lineAfter(const std::string& text, const std::string& start) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(start, 0) == 0) return line.substr(start.size());
    return "";
}

TEST(ExampleTune, ModulePlayerPlaysTheInstrumentsForKorvelplaysPlayTime) {
    REQUIRE_TOOL(openmpt123, "openmpt123");
    for (const Edition& e : editions) {
        SCOPED_TRACE(e.module);
        const std::string module = examples + "/" + e.module + ".xm";
        ProcessResult info = runProcess(openmpt123, {"--info", "--message", module});
        ASSERT_EQ(info.status, 0) << info.err;
        EXPECT_NE(info.out.find("Tracker....: Korvel Tools\n"), std::string::npos) << info.out;
        EXPECT_NE(info.out.find("Instruments: " + std::to_string(e.instruments.size()) + "\n"), std::string::npos);
        // libopenmpt shows an XM's instrument names as its message, one a line.
        for (std::size_t i = 0; i < e.instruments.size(); ++i)
            EXPECT_NE(info.out.find((i == 0 ? "Message....: " : "           : ") + e.instruments[i] + "\n"),
                      std::string::npos)
                << info.out;

        ProcessResult report = runProcess(KORVELPLAY_PATH, {module, "--edition", e.letter, "--no-audio"});
        ASSERT_EQ(report.status, 0) << report.err;
        const double playTime = secondsOf(lineAfter(report.out, "play time: "));
        const double duration = secondsOf(lineAfter(info.out, "Duration...: "));
        ASSERT_GT(playTime, 10) << report.out;
        EXPECT_NEAR(duration, playTime, playTime / 100) << info.out;

        // The samples sound: 16-bit mono audio from the module player is not silent.
        ProcessResult audio = runProcess(openmpt123, {"--batch", "--quiet", "--stdout", "--no-float", "--channels", "1",
                                                      "--samplerate", "8000", module});
        ASSERT_EQ(audio.status, 0) << audio.err;
        ASSERT_GT(audio.out.size(), 8000u * 2 * 10);
        double energy = 0;
        for (std::size_t i = 0; i + 1 < audio.out.size(); i += 2) {
            const auto low = static_cast<unsigned char>(audio.out[i]);
            const auto high = static_cast<unsigned char>(audio.out[i + 1]);
            const double value = static_cast<std::int16_t>(static_cast<std::uint16_t>(low | high << 8));
            energy += value * value;
        }
        EXPECT_GT(std::sqrt(energy / static_cast<double>(audio.out.size() / 2)), 1000.0);
    }
}

// The README shows the piano roll the example job draws for edition A.
TEST(ExampleTune, ReadmePictureIsTheRollTheExampleDraws) {
    REQUIRE_TOOL(rsvg, "rsvg-convert");
    TempDir dir;
    songSourceOf(editions[0], dir);
    ProcessResult roll = runProcess(KORVELPLAY_PATH, {"ode_to_joy_a.asm", "--roll", "roll.svg", "--no-audio"},
                                    dir.path.string());
    ASSERT_EQ(roll.status, 0) << roll.err;
    ProcessResult png = runProcess(rsvg, {"roll.svg", "-o", "roll.png"}, dir.path.string());
    ASSERT_EQ(png.status, 0) << png.err;
    EXPECT_TRUE(readFile(dir.file("roll.png")) == readFile(examples + "/../docs/images/ode_to_joy_a_roll.png"))
        << "the piano roll has changed: run ./quickstart and copy build/default/example/edition-a/ode_to_joy_a.png "
           "to docs/images/ode_to_joy_a_roll.png";
}

// One drum key is one drum in either edition: the tune's edition-A module
// and its edition-B module, whose drum codes differ, sound the same.
TEST(ExampleTune, BothEditionsSoundTheSame) {
    TempDir dir;
    std::string sounds[2];
    for (std::size_t e = 0; e < 2; ++e) {
        const std::string module = std::string(editions[e].module) + ".xm";
        writeFile(dir.file(module), readFile(examples + "/" + module));
        const ProcessResult r = runProcess(KORVELPLAY_PATH, {module, "--edition", editions[e].letter, "-o", "tune.wav"},
                                           dir.path.string());
        ASSERT_EQ(r.status, 0) << r.err;
        sounds[e] = readText(dir.file("tune.wav"));
    }
    EXPECT_GT(sounds[0].size(), 44100u * 2 * 20);
    EXPECT_TRUE(sounds[0] == sounds[1]);
}
#endif

}  // namespace
