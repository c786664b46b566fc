// Every write of the song source and of the tape image, and every close,
// made to fail in turn: each run must end with its error, never status 0,
// and put nothing in place.
#include <gtest/gtest.h>

#include <climits>

#include "in_memory_runs.h"
#include "worked_example.h"

namespace {

// Unbuffered, so that every write of the program is counted, but failing none.
OutputFault countingEveryWrite() {
    OutputFault fault;
    fault.failingWrite = INT_MAX;
    return fault;
}

// The k-th write failing, or the close once k is past the writes.
OutputFault failingAt(int k, int writes) {
    OutputFault fault;
    if (k < writes)
        fault.failingWrite = k;
    else
        fault.failingClose = true;
    return fault;
}

std::string faultName(int k, int writes) { return k == writes ? std::string("close") : "write " + std::to_string(k); }

TEST(FaultInjection, EverySongSourceWriteFailureIsReported) {
    XmModule longer = workedExampleModule();
    longer.patterns.push_back(longer.patterns[0]);
    longer.patterns.back().rows = 5000;  // a song source of several blocks of text
    for (const XmModule& m : {workedExampleModule(), longer}) {
        const std::vector<std::uint8_t> module = writeXmModule(m);
        const EditionProfile* profile = m.patterns.size() == 1 ? &editionA : &editionB;
        const InMemoryRun whole = convertInMemory(module, "worked.xm", *profile, countingEveryWrite());
        ASSERT_EQ(whole.status, 0);
        ASSERT_GE(whole.writes, 1);
        EXPECT_EQ(whole.placed, (std::map<std::string, std::string>{{"worked.asm", whole.output}}));
        for (int k = 0; k <= whole.writes; ++k) {
            SCOPED_TRACE(faultName(k, whole.writes));
            const InMemoryRun run = convertInMemory(module, "worked.xm", *profile, failingAt(k, whole.writes));
            EXPECT_EQ(run.status, -1);
            EXPECT_EQ(run.messages, "Error: Can't write file worked.asm\n");
            EXPECT_FALSE(run.kept);
            EXPECT_TRUE(run.placed.empty());
        }
    }
}

TEST(FaultInjection, EveryTapeImageWriteFailureIsReported) {
    const std::vector<std::vector<std::string>> commands = {
        {"-c", "in.bin", "out.tap", "demo", "40000"},
        {"-b", "in.bin", "out.tap", "demo"},
        {"in.bin", "out.tap"},
        {"-r", "in.bin", "out.tap"},
    };
    const std::vector<std::uint8_t> input = {1, 2, 3};
    for (const std::vector<std::string>& args : commands) {
        SCOPED_TRACE(args[0]);
        const InMemoryRun whole = tapeToolInMemory(args, input, countingEveryWrite());
        ASSERT_EQ(whole.status, 0);
        ASSERT_GE(whole.writes, 2);
        EXPECT_EQ(whole.placed, (std::map<std::string, std::string>{{"out.tap", whole.output}}));
        for (int k = 0; k <= whole.writes; ++k) {
            SCOPED_TRACE(faultName(k, whole.writes));
            const InMemoryRun run = tapeToolInMemory(args, input, failingAt(k, whole.writes));
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.messages.substr(run.messages.rfind("  error")), "  error: cannot write the output file.\n");
            EXPECT_FALSE(run.kept);
            EXPECT_TRUE(run.placed.empty());
        }
    }
}

// The context in memory places several outputs as the system's does:
// all of them, or none when one fails.
TEST(FaultInjection, OutputsInMemoryArePlacedAllOrNone) {
    const struct {
        const char* name;
        std::vector<std::string> paths;
        std::string failingClose;  // the output whose close fails, if any
        bool placed;
    } cases[] = {
        {"all complete", {"song.wav", "roll.txt", "song.tap"}, "", true},
        {"a failing close", {"song.wav", "roll.txt", "song.tap"}, "roll.txt", false},
        {"one that cannot be created", {"song.wav", "roll.txt", "missing/song.tap"}, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InMemoryRun run;
        OutputFault fault;
        fault.failingClose = !c.failingClose.empty();
        fault.path = c.failingClose;
        InMemoryContext memory(run, {}, fault);
        bool finished = true;
        for (const std::string& path : c.paths) {
            std::FILE* out = memory.context.createOutput(path.c_str(), OutputMode::Binary);
            if (out == nullptr) {
                finished = false;
                continue;
            }
            std::fputs(path.c_str(), out);
            finished = memory.context.finishOutput(out, true) && finished;
        }
        EXPECT_EQ(finished, c.placed);
        EXPECT_EQ(memory.context.placeOutputs(true), c.placed);
        std::map<std::string, std::string> expected;
        if (c.placed)
            for (const std::string& path : c.paths) expected[path] = path;
        EXPECT_EQ(run.placed, expected);
    }
}

TEST(FaultInjection, AnOutputThatCannotBeCreatedIsReported) {
    const InMemoryRun run = tapeToolInMemory({"in.bin", "missing/out.tap"}, {1, 2, 3});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.messages.substr(run.messages.rfind("  error")), "  error: cannot write the output file.\n");
    EXPECT_FALSE(run.created);
    EXPECT_TRUE(run.placed.empty());
}

}  // namespace
