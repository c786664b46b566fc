// The playing tape against the real tools: its CODE block against what
// pasmo assembles from the player and the song source, its loader against
// zmakebas, its blocks as libspectrum reads them, and its code loaded and
// run on an emulated Z80.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "audio_renderer.h"
#include "beeper_signal.h"
#include "external_tools.h"
#include "player_machine.h"
#include "playing_tape.h"
#include "process_runner.h"
#include "song_source_parser.h"
#include "tape_reader.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

// A stand-in player of a known size for the limits: ld hl,module / ret.
constexpr std::size_t stubPlayerSize = 4;

std::vector<std::uint8_t> stubPlayerAt(std::uint16_t origin) {
    const std::uint16_t module = static_cast<std::uint16_t>(origin + stubPlayerSize);
    return {0x21, static_cast<std::uint8_t>(module & 0xFF), static_cast<std::uint8_t>(module >> 8), 0xC9};
}

std::string decimal(std::uint16_t value) { return std::to_string(value); }

class PlayingTapeTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string cwd = dir.path.string();

    // The tape written out and read back by libspectrum.
    TapeBlocks readBack(const PlayingTape& tape) {
        writeFile(dir.file("song.tap"), tape.bytes);
        return readTapeBlocks(dir.file("song.tap"));
    }

    std::string playerLines(const char* edition) {
        return std::string(edition) == "b" ? "EDITION_B\tequ 1\n\tinclude \"" KORVEL_PLAYER_SOURCE "\"\n"
                                           : "\tinclude \"" KORVEL_PLAYER_SOURCE "\"\n";
    }

    std::uint64_t playerSize(const std::string& pasmo, const char* edition) {
        writeFile(dir.file("player.asm"), "\torg 32768\n" + playerLines(edition) + "module:\n");
        EXPECT_EQ(runProcess(pasmo, {"player.asm", "player.bin"}, cwd).status, 0);
        return fs::file_size(dir.file("player.bin"));
    }

    // pasmo's bytes for the edition's player with the song source included after it.
    bool assemble(const std::string& pasmo, const char* edition, std::uint16_t origin, std::vector<std::uint8_t>& bytes) {
        writeFile(dir.file("whole.asm"), "\torg " + decimal(origin) + "\n" + playerLines(edition) + "\tinclude \"song.asm\"\n");
        fs::remove(dir.file("whole.bin"));
        if (runProcess(pasmo, {"whole.asm", "whole.bin"}, cwd).status != 0) return false;
        bytes = readFile(dir.file("whole.bin"));
        return true;
    }
};

// Every corpus module in both editions, at two origins: the CODE block is
// byte for byte what pasmo assembles, at the origin its header names; a
// song too long for an origin is refused with what pasmo's size says.
TEST_F(PlayingTapeTest, CodeBlockIsWhatPasmoAssemblesForEveryCorpusModule) {
    REQUIRE_TOOL(pasmo, "pasmo");
    const fs::path corpus = KORVEL_XM_CORPUS;
    if (!fs::is_directory(corpus)) GTEST_SKIP() << "no module corpus at " << corpus;
    int compared = 0, refusedForSize = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(corpus)) {
        if (entry.path().extension() != ".xm") continue;
        for (const char* edition : {"a", "b"}) {
            fs::copy_file(entry.path(), dir.file("song.xm"), fs::copy_options::overwrite_existing);
            const std::string converter = std::string(edition) == "a" ? XM2KORVEL_A_PATH : XM2KORVEL_B_PATH;
            if (runProcess(converter, {"song.xm"}, cwd).status != 0) continue;
            const ParsedSong parsed = parseSongSource(readText(dir.file("song.asm")), "song.asm");
            ASSERT_EQ(parsed.error, "");
            std::vector<std::uint8_t> expected;
            // The song's size alone, assembled at 0, and the player's.
            writeFile(dir.file("alone.asm"), std::string("\torg 0\n\tinclude \"song.asm\"\n"));
            ASSERT_EQ(runProcess(pasmo, {"alone.asm", "alone.bin"}, cwd).status, 0);
            const std::uint64_t size = fs::file_size(dir.file("alone.bin")) + playerSize(pasmo, edition);
            for (std::uint16_t origin : {std::uint16_t{32768}, std::uint16_t{57000}}) {
                SCOPED_TRACE(entry.path().filename().string() + " edition " + edition + " at " + decimal(origin));
                const PlayingTape tape = buildPlayingTape(parsed.song, origin, "song");
                const std::uint64_t end = origin + size;
                if (end > 65536) {
                    EXPECT_EQ(tape.error, "the player and the song data do not fit below 65536 from origin " +
                                              decimal(origin) + ": " + std::to_string(end - 65536) + (end - 65536 == 1 ? " byte over" : " bytes over"));
                    EXPECT_TRUE(tape.bytes.empty());
                    ++refusedForSize;
                    continue;
                }
                ASSERT_EQ(tape.error, "");
                ASSERT_TRUE(assemble(pasmo, edition, origin, expected));
                const TapeBlocks blocks = readBack(tape);
                ASSERT_TRUE(blocks.ok);
                ASSERT_EQ(blocks.blocks.size(), 4u);
                const std::vector<std::uint8_t>& header = blocks.blocks[2];
                const std::vector<std::uint8_t>& code = blocks.blocks[3];
                ASSERT_EQ(header.size(), 19u);
                EXPECT_EQ(header[1], 3);  // bytes
                EXPECT_EQ(header[14] | header[15] << 8, origin);
                EXPECT_EQ(static_cast<std::size_t>(header[12] | header[13] << 8), expected.size());
                ASSERT_EQ(code.size(), expected.size() + 2);
                EXPECT_TRUE(std::equal(expected.begin(), expected.end(), code.begin() + 1));
                ++compared;
            }
        }
    }
    EXPECT_GE(compared, 20);
    EXPECT_GE(refusedForSize, 1);
}

// The loader is the line zmakebas tokenises, under the same name and
// autostart line, for origins from the lowest to near the top; the CODE
// file loads at the origin.
TEST_F(PlayingTapeTest, LoaderIsTheLineZmakebasTokenises) {
    REQUIRE_TOOL(zmakebas, "zmakebas");
    const ParsedSong parsed = parseSongSource(
        "module\n.loop\n\tdw .p00\n\tdw 0\n\tdw .loop\n.p00\n\tdw #0400\n\tdb #18,0,0,0,0,0,0,0\n\tdb #ff\n", "s.asm");
    ASSERT_EQ(parsed.error, "");
    for (std::uint16_t origin : {std::uint16_t{32768}, std::uint16_t{40000}, std::uint16_t{60000}}) {
        SCOPED_TRACE(origin);
        writeFile(dir.file("loader.bas"), "10 CLEAR " + decimal(static_cast<std::uint16_t>(origin - 1)) +
                                              ": LOAD \"\" CODE : RANDOMIZE USR " + decimal(origin) + "\n");
        ASSERT_EQ(runProcess(zmakebas, {"-a", "10", "-n", "ode", "-o", "loader.tap", "loader.bas"}, cwd).status, 0);
        const std::vector<std::uint8_t> expected = readFile(dir.file("loader.tap"));
        const PlayingTape tape = buildPlayingTape(parsed.song, origin, "ode");
        ASSERT_EQ(tape.error, "");
        ASSERT_GT(tape.bytes.size(), expected.size());
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), tape.bytes.begin()));

        const TapeBlocks blocks = readBack(tape);
        ASSERT_TRUE(blocks.ok);
        ASSERT_EQ(blocks.blocks.size(), 4u);
        const std::vector<std::uint8_t>& header = blocks.blocks[0];
        EXPECT_EQ(header[1], 0);  // program
        EXPECT_EQ(header[14] | header[15] << 8, 10);  // autostart line
        EXPECT_EQ(std::string(blocks.blocks[2].begin() + 2, blocks.blocks[2].begin() + 12), "ode       ");
        EXPECT_EQ(blocks.blocks[2][14] | blocks.blocks[2][15] << 8, origin);
    }
}

// The CODE block, loaded where its header says as LOAD "" CODE loads it,
// plays the song's signal edge for edge, sounds as korvelplay renders it,
// and returns to its caller when a key is pressed.
TEST_F(PlayingTapeTest, TheLoadedCodePlaysTheSongAndReturnsOnAKey) {
    for (const char* marker : {"#ff", "#01"}) {
        SCOPED_TRACE(marker);
        const ParsedSong parsed = parseSongSource(std::string("module\n.loop\n\tdw .p00\n\tdw 0\n\tdw .loop\n.p00\n\tdw #0600\n") +
                                                      "\tdb #18,#30,0,0,0,0,0,#60\n\tdb #19,#30,#40,0,0,0,0,#61\n\tdb " + marker + "\n",
                                                  "s.asm");
        ASSERT_EQ(parsed.error, "");
        const PlayingTape tape = buildPlayingTape(parsed.song, 45000, "tune");
        ASSERT_EQ(tape.error, "");
        const TapeBlocks blocks = readBack(tape);
        ASSERT_TRUE(blocks.ok);
        ASSERT_EQ(blocks.blocks.size(), 4u);
        const std::vector<std::uint8_t>& code = blocks.blocks[3];
        MachineSetup setup;
        setup.origin = static_cast<std::uint16_t>(blocks.blocks[2][14] | blocks.blocks[2][15] << 8);
        setup.code.assign(code.begin() + 1, code.end() - 1);
        setup.keyAt = 7000000;
        setup.keyUntil = setup.keyAt + 175000;  // 50 ms
        setup.runFor = 10000000;
        const MachineRun run = runPlayer(setup);
        ASSERT_TRUE(run.returned);
        EXPECT_GT(run.returnedAt, setup.keyAt);
        EXPECT_EQ(run.sp, callerStack);

        // The first 1.5 seconds, the key's half a second later: the song's
        // two rows of 0.1 s played round its loop.
        const std::uint64_t until = 5250000;
        std::vector<Edge> machine;
        for (const Edge& edge : beeperEdges(run.writes))
            if (edge.tstate < until) machine.push_back(edge);
        BeeperSignal signal = startSignal(parsed.song, 100);
        std::vector<BeeperEdge> model(machine.size() + 1);
        std::size_t got = 0;
        while (got < model.size()) {
            const std::size_t more = nextEdges(signal, model.data() + got, model.size() - got);
            if (more == 0) break;
            got += more;
        }
        ASSERT_GT(machine.size(), 1000u);
        ASSERT_EQ(got, model.size());
        for (std::size_t i = 0; i < machine.size(); ++i)
            ASSERT_TRUE(machine[i].tstate == model[i].tstate && machine[i].level == model[i].level) << "edge " << i;
        EXPECT_GE(model.back().tstate, until);

        // And so the machine's edges sound sample for sample as korvelplay renders the song.
        const std::int64_t count = 61740;  // 1.4 s
        std::vector<std::int16_t> fromMachine, rendered;
        const SampleSink machineSink = [&fromMachine](const std::int16_t* block, std::size_t length) {
            fromMachine.insert(fromMachine.end(), block, block + length);
            return true;
        };
        BandLimitedSteps steps = startSteps(44100, count, machineSink);
        for (const Edge& edge : machine) addEdge(steps, edge.tstate, edge.level != 0);
        ASSERT_TRUE(finishSteps(steps));
        renderSong(parsed.song, 44100, 8, [&rendered](const std::int16_t* block, std::size_t length) {
            rendered.insert(rendered.end(), block, block + length);
            return true;
        });
        ASSERT_GE(rendered.size(), fromMachine.size());
        EXPECT_TRUE(std::equal(fromMachine.begin(), fromMachine.end(), rendered.begin()));
    }
}

TEST_F(PlayingTapeTest, RefusesWhatCannotBeAssembledOrPlayed) {
    // 17 bytes of song data: the order list's three words, one pattern of one row.
    const std::string song =
        "module\n.loop\n\tdw .p00\n\tdw 0\n\tdw .loop\n.p00\n\tdw #0400\n\tdb #18,0,0,0,0,0,0,0\n\tdb #ff\n";
    const ParsedSong parsed = parseSongSource(song, "s.asm");
    ASSERT_EQ(parsed.error, "");
    std::string missing = song;
    missing.replace(missing.find("\tdw 0\n"), 0, "\tdw .p07\n");
    const ParsedSong withMissing = parseSongSource(missing, "m.asm");
    ASSERT_EQ(withMissing.error, "");
    struct Case {
        const Song& song;
        std::uint16_t origin;
        const char* error;  // empty: the tape is written
    };
    const Case cases[] = {
        {parsed.song, 65536 - 4 - 17, ""},  // ends at 65536 exactly
        {parsed.song, 65536 - 4 - 16, "the player and the song data do not fit below 65536 from origin 65516: 1 byte over"},
        {parsed.song, 65535, "the player and the song data do not fit below 65536 from origin 65535: 20 bytes over"},
        {parsed.song, 32767, "the origin 32767 is below 32768: the player runs from uncontended memory"},
        {withMissing.song, 32768,
         "order position 01 names .p07, a pattern the song does not define: pasmo would refuse to assemble it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.origin);
        const PlayingTape tape = tapeAroundPlayer(stubPlayerAt(c.origin), c.song, c.origin, "song");
        EXPECT_EQ(tape.error, c.error);
        EXPECT_EQ(tape.bytes.empty(), *c.error != '\0');
    }
}

}  // namespace
