// The bundled tune: its module is what its description generates, and it
// converts cleanly with both editions.
#include <gtest/gtest.h>

#include <filesystem>

#include "external_tools.h"
#include "process_runner.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

const std::string examples = KORVEL_EXAMPLES_DIR;

TEST(ExampleTune, ModuleIsRegeneratedFromItsDescription) {
    TempDir dir;
    ProcessResult r = runProcess(MAKE_EXAMPLE_MODULE_PATH, {examples + "/ode_to_joy.tune", dir.file("tune.xm")});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(readFile(dir.file("tune.xm")), readFile(examples + "/ode_to_joy.xm"))
        << "regenerate examples/ode_to_joy.xm from examples/ode_to_joy.tune";
}

TEST(ExampleTune, ConvertsWithoutWarningsAndAssembles) {
    REQUIRE_TOOL(pasmo, "pasmo");
    for (const char* program : {XM2KORVEL_A_PATH, XM2KORVEL_B_PATH}) {
        SCOPED_TRACE(program);
        TempDir dir;
        fs::copy_file(examples + "/ode_to_joy.xm", dir.file("ode_to_joy.xm"));
        ProcessResult r = runProcess(program, {"ode_to_joy.xm"}, dir.path.string());
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
        writeFile(dir.file("song.asm"), std::string("\torg 32768\n\tinclude \"ode_to_joy.asm\"\n"));
        ProcessResult assembled = runProcess(pasmo, {"song.asm", "song.bin"}, dir.path.string());
        EXPECT_EQ(assembled.status, 0) << assembled.out << assembled.err;
    }
}

}  // namespace
