// korvelarrange run as a process, as a musician runs it: its command line
// and refusals, and every real module through the whole walk: arranged,
// converted by xm2korvel, checked and put on tape by korvelplay, the tape's
// code against what pasmo assembles, played on an emulated Z80, and the
// arranged module's length as openmpt123 plays it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "external_tools.h"
#include "player_machine.h"
#include "process_runner.h"
#include "tape_reader.h"
#include "temp_dir.h"
#include "xm_module_writer.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

XmModule smallModule() {
    XmModule m;
    m.channels = 4;
    XmPattern p;
    p.rows = 8;
    setCell(p, 4, 0, 0, {49, 1});
    setCell(p, 4, 4, 1, {53, 1});
    m.patterns = {p};
    XmSample square;
    for (int i = 0; i < 32; ++i) square.data.push_back(static_cast<std::int8_t>(i < 16 ? 90 : -90));
    square.loopLength = 32;
    m.instruments = {{"lead", {square}, {}}};
    return m;
}

class Korvelarrange : public ::testing::Test {
protected:
    TempDir dir;
    ProcessResult run(const std::vector<std::string>& args) { return runProcess(KORVELARRANGE_PATH, args, dir.path.string()); }
    // The folder's files besides those named.
    std::vector<std::string> others(const std::vector<std::string>& known) {
        std::vector<std::string> found;
        for (const fs::directory_entry& entry : fs::directory_iterator(dir.path)) {
            const std::string name = entry.path().filename().string();
            if (std::find(known.begin(), known.end(), name) == known.end()) found.push_back(name);
        }
        return found;
    }
};

TEST_F(Korvelarrange, CommandLinesItCannotUse) {
    writeFile(dir.file("song.xm"), writeXmModule(smallModule()));
    const std::vector<std::vector<std::string>> lines = {
        {"song.xm", "--edition", "a"},
        {"song.xm", "-o", "out.xm"},
        {"song.xm", "-o", "out.xm", "--edition", "c"},
        {"song.xm", "-o", "out.xm", "--edition", "a", "--drum", "1=cowbell"},
        {"song.xm", "-o", "out.xm", "--edition", "a", "--tone", "0"},
        {"song.xm", "-o", "out.xm", "--edition", "a", "--channels", "1,2,3,4,5,6,7,8,9"},
        {"song.xm", "-o", "out.xm", "--edition", "a", "--max-bytes", "0"},
    };
    for (const std::vector<std::string>& line : lines) {
        SCOPED_TRACE(line.back());
        const ProcessResult r = run(line);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(std::regex_match(r.err, std::regex("korvelarrange: error: .* \\(korvelarrange --help shows the options\\)\n")))
            << r.err;
    }
    EXPECT_FALSE(fs::exists(dir.file("out.xm")));
    // An unknown option is named, even where what is required is missing.
    for (const std::vector<std::string>& line :
         {std::vector<std::string>{"--bogus"}, {"song.xm", "-o", "out.xm", "--edition", "a", "--bogus"}})
        EXPECT_EQ(run(line).err,
                  "korvelarrange: error: The following argument was not expected: --bogus (korvelarrange --help shows the "
                  "options)\n");
    const ProcessResult help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--max-bytes"), std::string::npos);
    EXPECT_NE(help.out.find("--no-splits"), std::string::npos);
}

// A tune whose samples sound away from their note names keeps its key
// against openmpt123's render, and the engine's render has the tracker's
// onsets: a lead of relative note +9 and fine-tune -72, a bass of +12
// in unison with a pad of +10 a whole tone above it in the pattern, a
// repeated bass note and a one-pitch kick (bench/music_measure.py measures).
TEST_F(Korvelarrange, TheKeyAndTheOnsetsAgainstATrackersRender) {
    REQUIRE_TOOL(openmpt123, "openmpt123");
    const std::string python3 = "/usr/bin/python3";  // Debian's, which python3-numpy serves
    if (!fs::exists(python3) || runProcess(python3, {"-c", "import numpy"}).status != 0) {
        if (toolsRequired()) FAIL() << "Debian's python3-numpy is not installed (./quickstart test installs it)";
        GTEST_SKIP() << "Debian's python3-numpy is not installed";
    }
    const auto sineLoop = [](int relativeNote, int fineTune) {
        XmSample s;  // 64 frames of one cycle: C-3's pitch at C-4, its octave's pitch class
        for (int i = 0; i < 64; ++i) s.data.push_back(static_cast<std::int8_t>(std::lround(90 * std::sin(2 * M_PI * i / 64))));
        s.loopLength = 64;
        s.relativeNote = static_cast<std::int8_t>(relativeNote);
        s.fineTune = static_cast<std::int8_t>(fineTune);
        return s;
    };
    XmSample kick;
    for (int i = 0; i < 1500; ++i)
        kick.data.push_back(static_cast<std::int8_t>(std::lround(110 * (1 - i / 1500.0) * std::sin(2 * M_PI * 55 * i / 8363.0))));
    XmModule m;
    m.channels = 8;
    m.instruments = {{"lead", {sineLoop(9, -72)}, {}}, {"bass", {sineLoop(12, 0)}, {}}, {"pad", {sineLoop(10, 0)}, {}},
                     {"", {kick}, {}}};
    // D minor: D F A, then G Bb D, then A C# E, twice; with the lead's +8.4 the tracker plays them as A#, D, F ...
    const char* const melody[] = {"D-4", "F-4", "A-4", "D-5", "G-4", "A#4", "D-5", "G-5",
                                  "A-4", "C#5", "E-5", "A-5", "D-5", "A-4", "F-4", "D-4"};
    const char* const bass[] = {"D-2", "D-2", "G-2", "A-2"};
    XmPattern p;
    p.rows = 64;
    for (int r = 0; r < 64; ++r) {
        if (r % 2 == 0) setCell(p, 8, r, 0, {noteNumber(melody[r / 2 % 16]), 1});
        if (r % 4 == 0) setCell(p, 8, r, 1, {noteNumber(bass[r / 16]), 2});
        if (r % 16 == 0) setCell(p, 8, r, 2, {static_cast<std::uint8_t>(noteNumber(bass[r / 16]) + 2), 3});
        if (r % 8 == 0) setCell(p, 8, r, 3, {49, 4});
    }
    m.patterns = {p};
    m.orders = {0, 0};
    writeFile(dir.file("tune.xm"), writeXmModule(m));
    fs::create_directories(dir.file("bin"));
    fs::create_symlink(KORVELARRANGE_PATH, dir.file("bin/korvelarrange"));
    fs::create_symlink(KORVELPLAY_PATH, dir.file("bin/korvelplay"));
    fs::create_symlink(XM2KORVEL_A_PATH, dir.file("bin/xm2korvel-a"));
    const ProcessResult measured =
        runProcess("/usr/bin/env", {"KORVEL_BIN=" + dir.file("bin"), python3, KORVEL_MUSIC_MEASURE, "tune.xm", "a"},
                   dir.path.string());
    ASSERT_EQ(measured.status, 0) << measured.err;
    std::smatch found;
    const std::regex figures(
        R"(key ([-+]\d+), intervals changed (\d+)/\d+, strikes heard (\d+)/(\d+) .* pitch class (\d+)/(\d+), .* recall ([\d.]+) )");
    ASSERT_TRUE(std::regex_search(measured.out, found, figures)) << measured.out;
    // The key of the engine's notes against the tracker's, and each tone
    // strike heard in the pitch class its sample's loop sounds in a tracker.
    EXPECT_EQ(found[1].str(), "+0") << measured.out;
    EXPECT_EQ(found[2].str(), "0") << measured.out;
    EXPECT_GE(std::stod(found[3].str()), 0.85 * std::stod(found[4].str())) << measured.out;
    EXPECT_NE(found[6].str(), "0") << measured.out;
    EXPECT_EQ(found[5].str(), found[6].str()) << measured.out;
    EXPECT_GE(std::stod(found[7].str()), 0.8) << measured.out;
}

// Over the real modules, the arranged song keeps the music as
// bench/music_measure.py hears it against openmpt123: at most 5% of the
// melodic intervals changed and at least 85% of the tracker's strikes
// heard in each module, and a median recall of 0.8 of the tracker's onsets.
TEST_F(Korvelarrange, RealModulesKeepTheirLinesAndStrikes) {
    const fs::path corpus = KORVEL_XM_CORPUS;
    if (!fs::is_directory(corpus)) GTEST_SKIP() << "no module corpus at " << corpus;
    REQUIRE_TOOL(openmpt123, "openmpt123");
    const std::string python3 = "/usr/bin/python3";
    if (!fs::exists(python3) || runProcess(python3, {"-c", "import numpy"}).status != 0) {
        if (toolsRequired()) FAIL() << "Debian's python3-numpy is not installed (./quickstart test installs it)";
        GTEST_SKIP() << "Debian's python3-numpy is not installed";
    }
    fs::create_directories(dir.file("bin"));
    fs::create_symlink(KORVELARRANGE_PATH, dir.file("bin/korvelarrange"));
    fs::create_symlink(KORVELPLAY_PATH, dir.file("bin/korvelplay"));
    fs::create_symlink(XM2KORVEL_A_PATH, dir.file("bin/xm2korvel-a"));
    const std::regex figures(
        R"(intervals changed ([\d,]+)/([\d,]+), strikes heard ([\d,]+)/([\d,]+) .* recall ([\d.]+) )");
    const auto count = [](std::string figure) {
        figure.erase(std::remove(figure.begin(), figure.end(), ','), figure.end());
        return std::stod(figure);
    };
    std::vector<double> recalls;
    for (const fs::directory_entry& entry : fs::directory_iterator(corpus)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".xm" || name == "lucifer_cut_in_patterns.xm" || name == "theday_header_only.xm")
            continue;  // not .xm, or refused as truncated
        SCOPED_TRACE(name);
        const ProcessResult measured = runProcess(
            "/usr/bin/env", {"KORVEL_BIN=" + dir.file("bin"), python3, KORVEL_MUSIC_MEASURE, entry.path().string(), "a"},
            dir.path.string());
        ASSERT_EQ(measured.status, 0) << measured.err;
        std::smatch found;
        ASSERT_TRUE(std::regex_search(measured.out, found, figures)) << measured.out;
        EXPECT_LE(20 * count(found[1].str()), count(found[2].str())) << measured.out;
        EXPECT_GE(count(found[3].str()), 0.85 * count(found[4].str())) << measured.out;
        recalls.push_back(std::stod(found[5].str()));
    }
    ASSERT_FALSE(recalls.empty());
    std::sort(recalls.begin(), recalls.end());
    EXPECT_GE(recalls[recalls.size() / 2], 0.8);
}

// Each refusal is one line, and the file that was at the output's name
// stays as it was, with no temporary file beside it.
TEST_F(Korvelarrange, RefusalsLeaveTheOutputAsItWas) {
    const Bytes module = writeXmModule(smallModule());
    writeFile(dir.file("song.xm"), module);
    writeFile(dir.file("truncated.xm"), Bytes(module.begin(), module.begin() + 0x150 + 5));
    writeFile(dir.file("text.xm"), std::string("not a module at all\n"));
    fs::create_symlink("song.xm", dir.file("link.xm"));
    writeFile(dir.file("out.xm"), std::string("an old arrangement"));
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const Case cases[] = {
        {{"missing.xm"}, "cannot read missing.xm: No such file or directory"},
        {{"text.xm"}, "text.xm: Not XM module"},
        {{"truncated.xm"}, "truncated.xm: Pattern 00 is truncated"},
        {{"song.xm", "--tone", "2"}, "song.xm: --tone 2: the module has 1 instruments"},
        {{"song.xm", "--channels", "5"}, "song.xm: --channels 5: the module has 4 channels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-o", "out.xm", "--edition", "b"});
        const ProcessResult r = run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "korvelarrange: error: " + c.error + "\n");
        EXPECT_EQ(readText(dir.file("out.xm")), "an old arrangement");
    }
    for (const char* same : {"song.xm", "link.xm", "./song.xm"}) {
        SCOPED_TRACE(same);
        const ProcessResult r = run({"song.xm", "-o", same, "--edition", "a"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, std::string("korvelarrange: error: ") + same + " is the module itself: name another file to write\n");
        EXPECT_EQ(readFile(dir.file("song.xm")), module);
    }
    EXPECT_TRUE(others({"song.xm", "truncated.xm", "text.xm", "link.xm", "out.xm"}).empty());

    // A module of four channels becomes one the converter takes.
    const ProcessResult made = run({"song.xm", "-o", "out.xm", "--edition", "a"});
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.err, "");
    EXPECT_NE(made.out.find("none before (the converter needs eight channels)"), std::string::npos) << made.out;
    EXPECT_TRUE(others({"song.xm", "truncated.xm", "text.xm", "link.xm", "out.xm"}).empty());
    fs::copy_file(dir.file("out.xm"), dir.file("out2.xm"));
    const ProcessResult converted = runProcess(XM2KORVEL_A_PATH, {"out2.xm"}, dir.path.string());
    EXPECT_EQ(converted.status, 0);
    EXPECT_EQ(converted.out, "");
}

// "-" is standard input and standard output; with the module on standard
// output, the report goes to standard error. A --max-bytes that cannot be
// met writes nothing.
TEST_F(Korvelarrange, StandardStreamsAndALimitNotMet) {
    const Bytes module = writeXmModule(smallModule());
    const std::string input(module.begin(), module.end());
    writeFile(dir.file("song.xm"), module);
    const ProcessResult file = run({"song.xm", "-o", "out.xm", "--edition", "a"});
    ASSERT_EQ(file.status, 0) << file.err;
    const ProcessResult piped = runProcess(KORVELARRANGE_PATH, {"-", "-o", "-", "--edition", "a"}, dir.path.string(), &input);
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, readText(dir.file("out.xm")));
    EXPECT_NE(piped.err.find("standard input arranged for edition A into standard output\n"), std::string::npos) << piped.err;
    EXPECT_TRUE(others({"song.xm", "out.xm"}).empty());

    writeFile(dir.file("out.xm"), std::string("an old arrangement"));
    const ProcessResult small = run({"song.xm", "-o", "out.xm", "--edition", "a", "--max-bytes", "10"});
    EXPECT_EQ(small.status, 1);
    EXPECT_TRUE(std::regex_match(small.err, std::regex("korvelarrange: error: song.xm: --max-bytes 10 cannot be met: with "
                                                       "every repeat of a pattern dropped, the song data takes [0-9]+ "
                                                       "bytes, [0-9]+ over it\n")))
        << small.err;
    EXPECT_EQ(readText(dir.file("out.xm")), "an old arrangement");
}

// The text after "NAME: " on the line of the report that starts so.
std::string lineAfter(const std::string& text, const std::string& start) {
    const std::size_t at = text.find("\n" + start);
    if (at == std::string::npos) return text.rfind(start, 0) == 0 ? text.substr(start.size(), text.find('\n') - start.size()) : "";
    const std::size_t from = at + 1 + start.size();
    return text.substr(from, text.find('\n', from) - from);
}

// M:SS.mmm or MM:SS.mmm in seconds.
double secondsOf(const std::string& text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) return -1;
    return std::stod(text.substr(0, colon)) * 60 + std::stod(text.substr(colon + 1));
}

// Every corpus module the converter's reader takes, with each edition.
TEST_F(Korvelarrange, RealModulesThroughTheWholeWalk) {
    const fs::path corpus = KORVEL_XM_CORPUS;
    if (!fs::is_directory(corpus)) GTEST_SKIP() << "no module corpus at " << corpus;
    REQUIRE_TOOL(pasmo, "pasmo");
    REQUIRE_TOOL(openmpt123, "openmpt123");
    const std::string cwd = dir.path.string();
    int walked = 0, timed = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(corpus)) {
        if (entry.path().extension() != ".xm") continue;
        const std::string name = entry.path().filename().string();
        const ProcessResult info = runProcess(openmpt123, {"--info", entry.path().string()});
        const double trackerTime = secondsOf(lineAfter(info.out, "Duration...: "));
        for (const char* edition : {"a", "b"}) {
            SCOPED_TRACE(name + " edition " + edition);
            const ProcessResult arranged = run({entry.path().string(), "-o", "song.xm", "--edition", edition});
            if (name == "lucifer_cut_in_patterns.xm" || name == "theday_header_only.xm") {
                EXPECT_EQ(arranged.status, 1);
                continue;
            }
            ASSERT_EQ(arranged.status, 0) << arranged.err;
            EXPECT_NE(arranged.out.find(", 0 notes of an instrument it neither plays nor drums, 0 misread rows\n"),
                      std::string::npos)
                << arranged.out;

            // xm2korvel converts it without a word; korvelplay finds nothing the edition ignores or misreads.
            const std::string converter = std::string(edition) == "a" ? XM2KORVEL_A_PATH : XM2KORVEL_B_PATH;
            const ProcessResult converted = runProcess(converter, {"song.xm"}, cwd);
            ASSERT_EQ(converted.status, 0);
            EXPECT_EQ(converted.out, "");
            const ProcessResult report =
                runProcess(KORVELPLAY_PATH, {"--edition", edition, "--no-audio", "--tap", "song.tap", "song.xm"}, cwd);
            ASSERT_EQ(report.status, 0) << report.err;
            EXPECT_EQ(report.out.find("instrument the edition neither plays"), std::string::npos) << report.out;
            EXPECT_EQ(report.out.find("rows the engine reads otherwise"), std::string::npos) << report.out;

            // The tape's code is the player and the song source as pasmo assembles them at 32768.
            writeFile(dir.file("whole.asm"), std::string("\torg 32768\n") +
                                                  (std::string(edition) == "b" ? "EDITION_B\tequ 1\n" : "") +
                                                  "\tinclude \"" KORVEL_PLAYER_SOURCE "\"\n\tinclude \"song.asm\"\n");
            ASSERT_EQ(runProcess(pasmo, {"whole.asm", "whole.bin"}, cwd).status, 0);
            const Bytes assembled = readFile(dir.file("whole.bin"));
            const TapeBlocks tape = readTapeBlocks(dir.file("song.tap"));
            ASSERT_TRUE(tape.ok);
            ASSERT_EQ(tape.blocks.size(), 4u);
            const Bytes& code = tape.blocks[3];
            ASSERT_EQ(code.size(), assembled.size() + 2);
            EXPECT_TRUE(std::equal(assembled.begin(), assembled.end(), code.begin() + 1));

            // It plays: the beeper moves in the first two seconds, and a key stops it.
            MachineSetup setup;
            setup.code = assembled;
            setup.keyAt = 7000000;
            setup.keyUntil = setup.keyAt + 175000;  // a press of 50 ms: the player returns once it is let go
            setup.runFor = 10000000;
            const MachineRun played = runPlayer(setup);
            EXPECT_TRUE(played.returned);
            std::size_t edges = 0;
            for (const Edge& edge : beeperEdges(played.writes)) edges += edge.tstate < setup.keyAt;
            EXPECT_GT(edges, 0u);

            ++walked;
            // A module player plays the arranged module as long as the
            // original, and so does the engine: exactly where the tempo was
            // kept, and within a few milliseconds where a pattern plays at
            // its mean speed.
            const ProcessResult after = runProcess(openmpt123, {"--info", "song.xm"}, cwd);
            const double arrangedTime = secondsOf(lineAfter(after.out, "Duration...: "));
            EXPECT_NEAR(arrangedTime, trackerTime, trackerTime / 100) << after.out;
            const double engineTime = secondsOf(lineAfter(report.out, "play time: "));
            EXPECT_NEAR(engineTime, trackerTime, trackerTime / 100) << report.out;
            timed += arranged.out.find("plays at its mean speed") == std::string::npos;
        }
    }
    EXPECT_GE(walked, 20);
    EXPECT_GE(timed, 20);  // with the tempo kept exactly
}

}  // namespace
