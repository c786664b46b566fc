// korvelplay's outputs in memory, with faults: every write of the audio
// and of the roll, and every close, made to fail in turn while both are
// written; each run must end with its error, never status 0, and put
// neither output in place.
#include <gtest/gtest.h>

#include <climits>

#include "korvelplay_in_memory.h"

namespace {

// A module of one pattern, ended by #ff. At tempo word #0800 a row lasts (2048 - 256) * 11 /
// 140000 = 0.1408 s, so the two rows make about 2253 samples at 8000 a second: short enough to
// render again for each fault.
const std::string song =
    "module\n.loop\n\tdw .p00\n\tdw 0\n\tdw .loop\n.p00\n\tdw #0800\n"
    "\tdb #f0,#18,#00,#00,#00,#00,#00,#00,#00\n\tdb     #30,#00,#00,#00,#00,#00,#00,#00\n\tdb #ff\n";
// Built from song, so it must stay below it: the globals of one file are initialized in the order
// they stand.
const std::vector<std::uint8_t> input(song.begin(), song.end());
const std::vector<std::string> bothOutputs = {"song.asm", "--rate", "8000", "-o", "song.wav", "--roll", "song.svg"};

// write counts from 0; -1 fails no write, which leaves a fault of the close alone.
OutputFault striking(const std::string& path, int write, bool close = false) {
    OutputFault fault;
    fault.path = path;
    fault.failingWrite = write;
    fault.failingClose = close;
    return fault;
}

TEST(KorvelplayFaults, BothOutputsArePlacedTogether) {
    const InMemoryRun run = korvelplayInMemory(bothOutputs, input);
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    // Stops here on a wrong count, since at() below throws for a path that was not placed.
    ASSERT_EQ(run.placed.size(), 2u);
    EXPECT_EQ(run.placed.at("song.wav").substr(0, 4), "RIFF");
    EXPECT_NE(run.placed.at("song.svg").find("</svg>"), std::string::npos);
    EXPECT_NE(run.messages.find("\nthe audio: song.wav\nthe piano roll: song.svg\n"), std::string::npos) << run.messages;
}

TEST(KorvelplayFaults, EveryFailedWriteOrCloseOfEitherOutputLeavesBothOut) {
    for (const char* path : {"song.wav", "song.svg"}) {
        // The writes of that output alone, counted on a run that writes only it.
        const std::vector<std::string> alone = path == std::string("song.wav")
                                                   ? std::vector<std::string>{"song.asm", "--rate", "8000", "-o", path}
                                                   : std::vector<std::string>{"song.asm", "--no-audio", "--roll", path};
        // No run reaches write INT_MAX, so nothing fails, yet the fault names the output whose
        // writes are to be counted.
        const InMemoryRun counted = korvelplayInMemory(alone, input, striking(path, INT_MAX));
        ASSERT_EQ(counted.status, 0) << counted.errors;
        const int writes = counted.writes;
        ASSERT_GE(writes, 2);
        // One turn more than there are writes: with 5, k = 0 to 4 fail each write in turn and k =
        // 5 fails the close.
        for (int k = 0; k <= writes; ++k) {
            SCOPED_TRACE(std::string(path) + (k == writes ? " close" : " write " + std::to_string(k)));
            const InMemoryRun run =
                korvelplayInMemory(bothOutputs, input, k < writes ? striking(path, k) : striking(path, -1, true));
            EXPECT_EQ(run.status, 1);
            // Only the start is compared, as the reason after the path may vary; the path must be
            // the struck output's, not the other's.
            EXPECT_EQ(run.errors.rfind(std::string("korvelplay: error: cannot write ") + path + ": ", 0), 0u) << run.errors;
            EXPECT_TRUE(run.placed.empty());
            EXPECT_EQ(run.messages.find("the audio: "), std::string::npos);
        }
    }
}

TEST(KorvelplayFaults, AnOutputThatCannotBeCreatedLeavesTheOtherOut) {
    // Each output takes its turn in the missing folder, so the order in which the two are created
    // cannot hide one left behind.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"song.asm", "-o", "missing/song.wav", "--roll", "song.svg"},
          std::vector<std::string>{"song.asm", "-o", "song.wav", "--roll", "missing/song.svg"}}) {
        const InMemoryRun run = korvelplayInMemory(args, input);
        EXPECT_EQ(run.status, 1);
        // Cut before the extension, so that it fits both cases.
        EXPECT_NE(run.errors.find("korvelplay: error: cannot create missing/song."), std::string::npos) << run.errors;
        EXPECT_NE(run.errors.find(": No such file or directory\n"), std::string::npos) << run.errors;
        EXPECT_TRUE(run.placed.empty());
    }
}

}  // namespace
