// The walk from song to tape that the guide writes down, run with the real
// tools: a BASIC loader tokenised by zmakebas and joined to the code, and
// two songs in one program after the renaming recipe.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "external_tools.h"
#include "process_runner.h"
#include "temp_dir.h"
#include "worked_example.h"

namespace {

// Tool paths come from macros that the build must define.
const std::string cassforge = CASSFORGE_PATH;
const std::string converter = XM2KORVEL_A_PATH;

TEST(TapeWalk, ALoaderAndItsCodeOnOneTapeInOrder) {
    REQUIRE_TOOL(zmakebas, "zmakebas");
    REQUIRE_TOOL(tzxlist, "tzxlist");
    TempDir dir;
    const std::string cwd = dir.path.string();
    // CLEAR 32767 keeps BASIC below the code's address, 32768. LOAD "" CODE names no address, so
    // it takes the one in the code file's header.
    writeFile(dir.file("loader.bas"), std::string("10 CLEAR 32767\n20 LOAD \"\" CODE\n30 RANDOMIZE USR 32768\n"));
    writeFile(dir.file("mysong.bin"), std::string(1000, '\x5a'));
    // With -r zmakebas writes the bare tokenised program, leaving the tape header to the next
    // step.
    ASSERT_EQ(runProcess(zmakebas, {"-r", "-o", "loader.bin", "loader.bas"}, cwd).status, 0);
    ASSERT_EQ(runProcess(cassforge, {"-b", "loader.bin", "loader.tap", "loader", "10"}, cwd).status, 0);
    ASSERT_EQ(runProcess(cassforge, {"-c", "mysong.bin", "code.tap", "mysong", "32768"}, cwd).status, 0);
    // A TAP image is a plain run of blocks, so joining files joins tapes. The loader must come
    // first, because its LOAD takes the next code file.
    ASSERT_EQ(runProcess("/bin/sh", {"-c", "cat loader.tap code.tap > mysong.tap"}, cwd).status, 0);

    const ProcessResult listing = runProcess(tzxlist, {"mysong.tap"}, cwd);
    ASSERT_EQ(listing.status, 0);
    // Here [^]* also crosses line ends, and it fixes the order of the two files. Names appear
    // padded to ten characters.
    const std::regex files("Program: \"loader    \" LINE +10[^]*Bytes: \"mysong    \" CODE +32768, *1000");
    EXPECT_TRUE(std::regex_search(listing.out, files)) << listing.out;
    EXPECT_EQ(listing.out.find("FAIL"), std::string::npos);
}

TEST(TapeWalk, TwoSongsInOneProgramAfterRenaming) {
    REQUIRE_TOOL(pasmo, "pasmo");
    TempDir dir;
    const std::string cwd = dir.path.string();
    writeFile(dir.file("first.xm"), writeXmModule(workedExampleModule()));
    XmModule second = workedExampleModule();
    // A second pattern gives this song a .p01 label too, so the recipe has more than one pattern
    // label to rename.
    second.patterns.push_back(second.patterns[0]);
    second.orders = {1, 0, 1};
    writeFile(dir.file("second.xm"), writeXmModule(second));
    // Given only an input name, the converter leaves first.asm in the working directory, where the
    // include finds it.
    ASSERT_EQ(runProcess(converter, {"first.xm"}, cwd).status, 0);
    ASSERT_EQ(runProcess(converter, {"second.xm"}, cwd).status, 0);
    // The recipe exactly as the guide prints it.
    const std::string recipe =
        "sed -e 's/^module$/song2/' -e 's/\\.loop\\b/.song2_loop/g' -e 's/\\.p\\([0-9a-f][0-9a-f]*\\)\\b/.song2_p\\1/g' "
        "second.asm > second_renamed.asm";
    ASSERT_EQ(runProcess("/bin/sh", {"-c", recipe}, cwd).status, 0);

    // Both sources would define module, .loop and .p00, so the second is included in its renamed
    // form.
    writeFile(dir.file("both.asm"), std::string("\torg 32768\n\tinclude \"first.asm\"\n\tinclude \"second_renamed.asm\"\n"));
    const ProcessResult both = runProcess(pasmo, {"both.asm", "both.bin", "both.sym"}, cwd);
    ASSERT_EQ(both.status, 0) << both.out << both.err;
    const std::string symbols = readText(dir.file("both.sym"));
    // The tab ends the symbol's name, so a longer name starting the same way does not match.
    EXPECT_NE(symbols.find("module\t"), std::string::npos) << symbols;
    EXPECT_NE(symbols.find("song2\t"), std::string::npos) << symbols;

    // Renamed, the second song assembles to the same bytes as before.
    for (const char* name : {"second", "second_renamed"}) {
        // Both are assembled at the same origin, because the order list holds absolute addresses
        // that would otherwise differ.
        writeFile(dir.file(std::string(name) + "_alone.asm"), "\torg 40000\n\tinclude \"" + std::string(name) + ".asm\"\n");
        ASSERT_EQ(runProcess(pasmo, {std::string(name) + "_alone.asm", std::string(name) + ".bin"}, cwd).status, 0);
    }
    EXPECT_EQ(readFile(dir.file("second.bin")), readFile(dir.file("second_renamed.bin")));
    const std::vector<std::uint8_t> first = readFile(dir.file("both.bin"));
    // More bytes than the second song alone means that the first was assembled as well.
    EXPECT_GT(first.size(), readFile(dir.file("second.bin")).size());
}

}  // namespace
