// The bundled tune: its modules are what its description generates, and
// each converts cleanly with its own edition, keeping its tones and drums.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "external_tools.h"
#include "process_runner.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

const std::string examples = KORVEL_EXAMPLES_DIR;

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
    struct Edition {
        const char* program;
        const char* module;
        const char* drumCodes;
    };
    const Edition editions[] = {{XM2KORVEL_A_PATH, "ode_to_joy_a", "f[0-7]"}, {XM2KORVEL_B_PATH, "ode_to_joy_b", "0[2-9]"}};
    Counts first;
    for (const Edition& e : editions) {
        SCOPED_TRACE(e.module);
        TempDir dir;
        fs::copy_file(examples + "/" + e.module + ".xm", dir.file(std::string(e.module) + ".xm"));
        ProcessResult r = runProcess(e.program, {std::string(e.module) + ".xm"}, dir.path.string());
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
        const Counts counts = countsOf(readText(dir.file(std::string(e.module) + ".asm")), e.drumCodes);
        EXPECT_GT(counts.drumRows, 40);
        EXPECT_GT(counts.notes, 1000);
        if (&e == &editions[0]) first = counts;
        EXPECT_EQ(counts.drumRows, first.drumRows) << "both editions play the same drums";
        writeFile(dir.file("song.asm"), "\torg 32768\n\tinclude \"" + std::string(e.module) + ".asm\"\n");
        ProcessResult assembled = runProcess(pasmo, {"song.asm", "song.bin"}, dir.path.string());
        EXPECT_EQ(assembled.status, 0) << assembled.out << assembled.err;
    }
}

}  // namespace
