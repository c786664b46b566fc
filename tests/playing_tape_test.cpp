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
#include "player_image.h"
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
    // The player and the song source, or the song source first for a song
    // below the player.
    bool assemble(const std::string& pasmo, const char* edition, std::uint16_t origin, std::vector<std::uint8_t>& bytes,
                  bool songFirst = false) {
        const std::string songLine = "\tinclude \"song.asm\"\n";
        writeFile(dir.file("whole.asm"), "\torg " + decimal(origin) + "\n" +
                                             (songFirst ? songLine + playerLines(edition) : playerLines(edition) + songLine));
        fs::remove(dir.file("whole.bin"));
        if (runProcess(pasmo, {"whole.asm", "whole.bin"}, cwd).status != 0) return false;
        bytes = readFile(dir.file("whole.bin"));
        return true;
    }
};

// Every corpus module in both editions, at two origins: the CODE block is
// byte for byte what pasmo assembles, at the address its header names,
// with the song after the player, or where it does not fit there the song
// first and the player after it: at the origin, or from the default origin
// up to past the song laid out from the lowest song address; a song too
// long for both is refused with what pasmo's sizes say.
TEST_F(PlayingTapeTest, CodeBlockIsWhatPasmoAssemblesForEveryCorpusModule) {
    REQUIRE_TOOL(pasmo, "pasmo");
    const fs::path corpus = KORVEL_XM_CORPUS;
    if (!fs::is_directory(corpus)) GTEST_SKIP() << "no module corpus at " << corpus;
    int compared = 0, below = 0;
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
            const std::uint64_t songSize = fs::file_size(dir.file("alone.bin"));
            const std::uint64_t size = songSize + playerSize(pasmo, edition);
            for (std::uint16_t origin : {std::uint16_t{32768}, std::uint16_t{57000}}) {
                SCOPED_TRACE(entry.path().filename().string() + " edition " + edition + " at " + decimal(origin));
                const PlayingTape tape = buildPlayingTape(parsed.song, origin, "song");
                std::uint64_t start = origin, player = origin;
                if (origin + size > 65536) {
                    if (origin >= 24000 + songSize) {
                        start = origin - songSize;
                    } else if (origin == 32768 && 24000 + size <= 65536) {
                        start = 24000;
                        player = 24000 + songSize;
                    } else {
                        const std::uint64_t over = 24000 + songSize - origin;
                        EXPECT_EQ(tape.error, "the player and the song data do not fit below 65536 from origin " +
                                                  decimal(origin) + ": " + std::to_string(origin + size - 65536) +
                                                  " bytes over, nor does the song data below it from 24000: " +
                                                  std::to_string(over) + (over == 1 ? " byte over" : " bytes over"));
                        EXPECT_TRUE(tape.bytes.empty());
                        continue;
                    }
                    ++below;
                }
                ASSERT_EQ(tape.error, "");
                EXPECT_EQ(tape.origin, player);
                ASSERT_TRUE(assemble(pasmo, edition, static_cast<std::uint16_t>(start), expected, start != origin));
                const TapeBlocks blocks = readBack(tape);
                ASSERT_TRUE(blocks.ok);
                ASSERT_EQ(blocks.blocks.size(), 4u);
                const std::vector<std::uint8_t>& header = blocks.blocks[2];
                const std::vector<std::uint8_t>& code = blocks.blocks[3];
                ASSERT_EQ(header.size(), 19u);
                EXPECT_EQ(header[1], 3);  // bytes
                EXPECT_EQ(header[14] | header[15] << 8, start);
                EXPECT_EQ(static_cast<std::size_t>(header[12] | header[13] << 8), expected.size());
                ASSERT_EQ(code.size(), expected.size() + 2);
                EXPECT_TRUE(std::equal(expected.begin(), expected.end(), code.begin() + 1));
                ++compared;
            }
        }
    }
    EXPECT_GE(compared, 20);
    EXPECT_GE(below, 1);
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

// The CODE block, loaded where its header says as LOAD "" CODE loads it and
// called at the origin, plays the song's signal edge for edge, sounds as
// korvelplay renders it, and returns to its caller when a key is pressed:
// with the song after the player, and below it where the player leaves it
// no room above.
TEST_F(PlayingTapeTest, TheLoadedCodePlaysTheSongAndReturnsOnAKey) {
    for (const char* marker : {"#ff", "#01"})
    // The second origin leaves 10 bytes above the player.
    for (const unsigned origin : {45000u, 65536u - 10u - static_cast<unsigned>(playerImage(editionA).size)}) {
        SCOPED_TRACE(std::string(marker) + " at " + std::to_string(origin));
        const ParsedSong parsed = parseSongSource(std::string("module\n.loop\n\tdw .p00\n\tdw 0\n\tdw .loop\n.p00\n\tdw #0600\n") +
                                                      "\tdb #18,#30,0,0,0,0,0,#60\n\tdb #19,#30,#40,0,0,0,0,#61\n\tdb " + marker + "\n",
                                                  "s.asm");
        ASSERT_EQ(parsed.error, "");
        const PlayingTape tape = buildPlayingTape(parsed.song, static_cast<std::uint16_t>(origin), "tune");
        ASSERT_EQ(tape.error, "");
        const auto songStart = static_cast<std::uint16_t>(origin == 45000 ? origin + playerImage(*parsed.song.edition).size
                                                                          : origin - songDataSize(parsed.song));
        ASSERT_GT(songDataSize(parsed.song), 10u);
        EXPECT_EQ(tape.songStart, songStart);
        const TapeBlocks blocks = readBack(tape);
        ASSERT_TRUE(blocks.ok);
        ASSERT_EQ(blocks.blocks.size(), 4u);
        const std::vector<std::uint8_t>& code = blocks.blocks[3];
        MachineSetup setup;
        setup.origin = static_cast<std::uint16_t>(blocks.blocks[2][14] | blocks.blocks[2][15] << 8);
        EXPECT_EQ(setup.origin, std::min<unsigned>(origin, songStart));
        setup.entry = static_cast<std::uint16_t>(origin);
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
    // 6 + 3 + 8 x 2596 = 20777 bytes: from 44777 they do not fit above the
    // player, and go below it from 24000 up, one byte too many from 44776.
    std::string rows;
    for (int r = 0; r < 2596; ++r) rows += "\tdb #18,0,0,0,0,0,0,0\n";
    const ParsedSong big = parseSongSource("module\n.loop\n\tdw .p00\n\tdw 0\n\tdw .loop\n.p00\n\tdw #0400\n" + rows + "\tdb #ff\n", "b.asm");
    ASSERT_EQ(big.error, "");
    struct Case {
        const Song& song;
        std::uint16_t origin;
        const char* error;     // empty: the tape is written
        std::uint16_t songAt;  // where it puts the song data
    };
    const Case cases[] = {
        {parsed.song, 65536 - 4 - 17, "", 65536 - 17},  // ends at 65536 exactly
        {parsed.song, 65536 - 4 - 16, "", 65536 - 4 - 16 - 17},  // one byte over: below the player
        {big.song, 44777, "", 24000},
        {big.song, 44776,
         "the player and the song data do not fit below 65536 from origin 44776: 21 bytes over, nor does the song data "
         "below it from 24000: 1 byte over", 0},
        {parsed.song, 65534, "the player does not fit below 65536 from origin 65534: 2 bytes over", 0},
        {parsed.song, 32767, "the origin 32767 is below 32768: the player runs from uncontended memory", 0},
        {withMissing.song, 32768,
         "order position 01 names .p07, a pattern the song does not define: pasmo would refuse to assemble it", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.origin);
        const PlayingTape tape = tapeAroundPlayer(stubPlayerAt(c.origin), 1, c.song, c.origin, "song");
        EXPECT_EQ(tape.error, c.error);
        EXPECT_EQ(tape.bytes.empty(), *c.error != '\0');
        if (*c.error != '\0') continue;
        EXPECT_EQ(tape.songStart, c.songAt);
        const TapeBlocks blocks = readBack(tape);
        ASSERT_TRUE(blocks.ok);
        ASSERT_EQ(blocks.blocks.size(), 4u);
        const std::vector<std::uint8_t>& code = blocks.blocks[3];
        const std::size_t player = c.songAt > c.origin ? 0 : code.size() - 2 - stubPlayerSize;  // past the flag byte
        EXPECT_EQ(code[1 + player + 1] | code[1 + player + 2] << 8, c.songAt) << "the player's word for the song";
    }
}

}  // namespace
