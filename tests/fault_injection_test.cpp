// Every write of the song source and of the tape image, and every close,
// made to fail in turn: each run must end with its error, never status 0.
#include <gtest/gtest.h>

#include <climits>

#include "in_memory_runs.h"
#include "worked_example.h"

namespace {

TEST(FaultInjection, EverySongSourceWriteFailureIsReported) {
    XmModule longer = workedExampleModule();
    longer.patterns.push_back(longer.patterns[0]);
    longer.patterns.back().rows = 5000;  // a song source of several blocks of text
    for (const XmModule& m : {workedExampleModule(), longer}) {
        const std::vector<std::uint8_t> module = writeXmModule(m);
        const EditionProfile* profile = m.patterns.size() == 1 ? &editionA : &editionB;
        const InMemoryRun whole = convertInMemory(module, "worked.xm", *profile, {INT_MAX, false});
        ASSERT_EQ(whole.status, 0);
        ASSERT_GE(whole.writes, 1);
        for (int k = 0; k <= whole.writes; ++k) {
            SCOPED_TRACE(k == whole.writes ? std::string("close") : "write " + std::to_string(k));
            const OutputFault fault = k < whole.writes ? OutputFault{k, false} : OutputFault{-1, true};
            const InMemoryRun run = convertInMemory(module, "worked.xm", *profile, fault);
            EXPECT_EQ(run.status, -1);
            EXPECT_EQ(run.messages, "Error: Can't write file worked.asm\n");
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
        const InMemoryRun whole = tapeToolInMemory(args, input, {INT_MAX, false});
        ASSERT_EQ(whole.status, 0);
        ASSERT_GE(whole.writes, 2);
        for (int k = 0; k <= whole.writes; ++k) {
            SCOPED_TRACE(k == whole.writes ? std::string("close") : "write " + std::to_string(k));
            const OutputFault fault = k < whole.writes ? OutputFault{k, false} : OutputFault{-1, true};
            const InMemoryRun run = tapeToolInMemory(args, input, fault);
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.messages.substr(run.messages.rfind("  error")), "  error: cannot write the output file.\n");
        }
    }
}

}  // namespace
