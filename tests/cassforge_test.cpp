// cassforge run as a process, its images read back by libspectrum, one by tzxlist.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "expected_help.h"
#include "external_tools.h"
#include "little_endian.h"
#include "process_runner.h"
#include "tape_reader.h"
#include "tape_tool.h"
#include "temp_dir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

const std::string cassforge = CASSFORGE_PATH;
// The banner as the program's own code has it, so that no rebuild on another day can part them.
const std::string banner = std::string(tapeToolBanner) + "\n\n";

const std::string helpText = expectedHelpText;

// A header block as the image must hold it: flag 0, the 17 header bytes
// and their checksum.
Bytes headerBlock(std::uint8_t type, const std::string& name, unsigned length, unsigned param1, unsigned param2) {
    // The finished block is 19 bytes: flag, type, ten name characters, three words and the
    // checksum.
    Bytes block = {0x00, type};
    // A name is cut at ten characters or filled up with spaces, so the words after it stay at
    // fixed offsets.
    for (std::size_t i = 0; i < 10; ++i) block.push_back(static_cast<std::uint8_t>(i < name.size() ? name[i] : ' '));
    for (unsigned word : {length, param1, param2}) {
        // The two bytes are made first, because putWordLE writes through a pointer into room that
        // must already exist.
        block.resize(block.size() + 2);
        putWordLE(&block[block.size() - 2], static_cast<std::uint16_t>(word));
    }
    std::uint8_t checksum = 0;
    // The checksum is the XOR of everything before it, the flag included.
    for (std::uint8_t b : block) checksum ^= b;
    block.push_back(checksum);
    return block;
}

// Gives a test its own directory with a three-byte in.bin, so that images left by one test cannot
// mislead another. The arguments name files relative to that directory, while the checks reach the
// same files through dir.file.
class Cassforge : public ::testing::Test {
protected:
    TempDir dir;
    void SetUp() override { writeFile(dir.file("in.bin"), Bytes{1, 2, 3}); }
    ProcessResult run(const std::vector<std::string>& args, const std::string* input = nullptr) {
        ProcessResult r = runProcess(cassforge, args, dir.path.string(), input);
        // Checked here for every run of cassforge in these tests. EXPECT rather than ASSERT, since
        // a fatal assertion cannot be used in a function that returns a value.
        EXPECT_EQ(r.err, "") << "nothing may go to standard error";
        return r;
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(dir.file(name)); }
};

TEST_F(Cassforge, PrintsHelpWithTheBannerForms) {
    // Without arguments the output starts with the banner itself; in the runs below an empty line
    // comes before it.
    ProcessResult none = run({});
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.out, banner + helpText);

    // The last form would be a complete -b command without its -h. Help must win over it and leave
    // no image, which the check after the loop confirms.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"-h"}, {"--help"},
                                                 {"-b", "-h", "in.bin", "out.tap", "name"}}) {
        ProcessResult help = run(args);
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.out, "\n" + banner + helpText);
    }
    EXPECT_FALSE(exists("out.tap"));
}

TEST_F(Cassforge, ModeTable) {
    struct Case {
        std::vector<std::string> args;
        std::vector<Bytes> blocks;  // as libspectrum reads them; empty: no image is written
    };
    // Flag, contents and checksum. As 1 ^ 2 ^ 3 is 0, the checksum equals the flag, 0xFF.
    const Bytes data = {0xFF, 1, 2, 3, 0xFF ^ 1 ^ 2 ^ 3};
    // In raw mode the input's bytes are the whole block, with no flag or checksum added.
    const Bytes raw = {1, 2, 3};
    // A program's header has type 0, the autostart line as its first parameter and the length
    // again as its second.
    const auto program = [](unsigned line) { return headerBlock(0, "name", 3, line, 3); };
    const auto code = [](const std::string& name, unsigned address) { return headerBlock(3, name, 3, address, 0x8000); };
    // The refused forms come last. Of the accepted ones, -b without a line stores 0x8000 in its
    // place, #270f is 9999, and $fffd is 65533, the highest address at which three bytes fit. The
    // fifteen-letter name comes back cut to ten.
    const Case cases[] = {
        {{"in.bin", "out.tap"}, {data}},
        {{"-r", "in.bin", "out.tap"}, {raw}},
        {{"--raw", "in.bin", "out.tap"}, {raw}},
        {{"-b", "in.bin", "out.tap", "name"}, {program(0x8000), data}},
        {{"--basic", "in.bin", "out.tap", "name", "10"}, {program(10), data}},
        {{"-b", "in.bin", "out.tap", "name", "0"}, {program(0), data}},
        {{"-b", "in.bin", "out.tap", "name", "#270f"}, {program(9999), data}},
        {{"-c", "in.bin", "out.tap", "name", "32768"}, {code("name", 32768), data}},
        {{"--code", "in.bin", "out.tap", "name", "0x8000"}, {code("name", 32768), data}},
        {{"-c", "in.bin", "out.tap", "abcdefghijklmno", "$fffd"}, {code("abcdefghij", 65533), data}},
        {{"in.bin"}, {}},
        {{"in.bin", "out.tap", "-r"}, {}},
        {{"-r", "-r", "in.bin", "out.tap"}, {}},
        {{"-rb", "in.bin", "out.tap", "name"}, {}},
        {{"-x", "in.bin", "out.tap"}, {}},
        {{"-b", "in.bin", "out.tap", "name", "1", "2"}, {}},
        {{"-c", "in.bin", "out.tap", "name"}, {}},
        {{"-b", "-c", "in.bin", "out.tap", "name", "1"}, {}},
    };
    for (const Case& c : cases) {
        std::string where;
        for (const std::string& a : c.args) where += a + " ";
        SCOPED_TRACE(where);
        // An image left by the row before would make a refused command look as if it had written
        // one.
        std::filesystem::remove(dir.file("out.tap"));
        ProcessResult r = run(c.args);
        // Fatal, because the rest of an accepted row reads the image.
        ASSERT_EQ(exists("out.tap"), !c.blocks.empty());
        if (c.blocks.empty()) {
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, "\n" + banner + "  error: the command line fits no form; cassforge -h shows the forms.\n");
            continue;
        }
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "\n" + banner);
        const TapeBlocks tape = readTapeBlocks(dir.file("out.tap"));
        ASSERT_TRUE(tape.ok);
        EXPECT_EQ(tape.blocks, c.blocks);
    }
}

TEST_F(Cassforge, StartValuesOutsideTheirRangeWriteNothing) {
    const std::string address = " is not a number from 0 to 65535 (decimal, or hex as 0x8000, $8000 or #8000).\n";
    struct Case {
        std::vector<std::string> args;
        std::string error;  // after "  error: "
    };
    // The number must fill its argument: a leading space or a trailing letter is refused. 65534 is
    // a valid address by itself, but three bytes from there would end at 65536, so it gets an
    // error of its own. In the last row the line feed and the escape character come out as
    // question marks, which keeps the message on one line.
    const Case cases[] = {
        {{"-c", "in.bin", "out.tap", "n", "65536"}, "the load address 65536" + address},
        {{"-c", "in.bin", "out.tap", "n", "-5"}, "the load address -5" + address},
        {{"-c", "in.bin", "out.tap", "n", "70000"}, "the load address 70000" + address},
        {{"-c", "in.bin", "out.tap", "n", "abc"}, "the load address abc" + address},
        {{"-c", "in.bin", "out.tap", "n", " 8000"}, "the load address  8000" + address},
        {{"-c", "in.bin", "out.tap", "n", "32768k"}, "the load address 32768k" + address},
        {{"-c", "in.bin", "out.tap", "n", ""}, "the load address " + address},
        {{"-c", "in.bin", "out.tap", "n", "65534"}, "the code of 3 bytes loaded at 65534 runs past the end of memory at 65535.\n"},
        {{"-b", "in.bin", "out.tap", "n", "10000"}, "the autostart line 10000 is not a number from 0 to 9999.\n"},
        {{"-b", "in.bin", "out.tap", "n", "-1"}, "the autostart line -1 is not a number from 0 to 9999.\n"},
        {{"-b", "in.bin", "out.tap", "n", "1\n2\x1b"}, "the autostart line 1?2? is not a number from 0 to 9999.\n"},
    };
    for (const Case& c : cases) {
        // The value under test is the last argument of every row.
        SCOPED_TRACE(c.args.back());
        ProcessResult r = run(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "\n" + banner + "  error: " + c.error);
        EXPECT_FALSE(exists("out.tap"));
    }
    // The last byte of a code file may be the last byte of memory.
    ProcessResult last = run({"-c", "in.bin", "out.tap", "n", "65533"});
    EXPECT_EQ(last.status, 0);
    EXPECT_TRUE(exists("out.tap"));
}

TEST_F(Cassforge, InputLengthLimits) {
    struct Case {
        std::vector<std::string> mode;
        std::size_t length;
        bool accepted;
        // Zero in the refused rows, where it is not looked at.
        std::size_t lastBlockLength;
    };
    // A block holds at most 65535 bytes. The flag and checksum take two of them, leaving 65533 for
    // the contents except in raw mode, where the input may use them all. An empty code file still
    // gives a data block of two bytes.
    const Case cases[] = {
        {{}, 65533, true, 65535},           {{}, 65534, false, 0},
        {{"-r"}, 65535, true, 65535},       {{"-r"}, 65536, false, 0},
        {{"-b"}, 65533, true, 65535},       {{"-b"}, 65534, false, 0},
        {{"-c"}, 65533, true, 65535},       {{"-c"}, 65534, false, 0},
        {{"-c"}, 0, true, 2},               {{"-r"}, 3000000, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.mode.empty() ? "" : c.mode[0]) << " " << c.length);
        writeFile(dir.file("big.bin"), Bytes(c.length, 0xA5));
        std::filesystem::remove(dir.file("out.tap"));
        std::vector<std::string> args = c.mode;
        args.insert(args.end(), {"big.bin", "out.tap"});
        // These modes need a name, and -c an address too. Loaded at 1, even 65533 bytes end at
        // 65533, so the end of memory does not interfere with the length limit.
        if (c.mode == std::vector<std::string>{"-b"} || c.mode == std::vector<std::string>{"-c"})
            args.insert(args.end(), {"big", "1"});
        ProcessResult r = run(args);
        if (!c.accepted) {
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, "\n" + banner + "  error: the input file is too long.\n");
            EXPECT_FALSE(exists("out.tap"));
            continue;
        }
        EXPECT_EQ(r.status, 0);
        const TapeBlocks tape = readTapeBlocks(dir.file("out.tap"));
        ASSERT_TRUE(tape.ok);
        // The calls of back() below need at least one block.
        ASSERT_FALSE(tape.blocks.empty());
        EXPECT_EQ(tape.blocks.back().size(), c.lastBlockLength);
        if (c.mode != std::vector<std::string>{"-r"}) {
            // An even number of 0xA5 bytes cancels out under XOR and leaves the flag, 0xFF; an odd
            // number leaves 0xFF ^ 0xA5, which is 0x5A.
            EXPECT_EQ(tape.blocks.back().back(), c.length % 2 == 0 ? 0xFF : 0xFF ^ 0xA5);  // the checksum
        }
    }
}

// The one end-to-end run of the tape lister musicians use.
TEST_F(Cassforge, TzxlistListsACodeFile) {
    REQUIRE_TOOL(tzxlist, "tzxlist");
    ASSERT_EQ(run({"-c", "in.bin", "out.tap", "tune", "32768"}).status, 0);
    ProcessResult listing = runProcess(tzxlist, {dir.file("out.tap")});
    EXPECT_EQ(listing.status, 0);
    // The name is listed with the spaces that fill it to ten characters; the gaps between the
    // columns may vary.
    EXPECT_TRUE(std::regex_search(listing.out, std::regex("Bytes: \"tune      \" CODE +32768, *3")));
    EXPECT_EQ(std::regex_search(listing.out, std::regex("Checksum: .*\\(PASS\\)")), true);
    // The search above is content with one passing checksum, so this one rules out a failing one
    // beside it.
    EXPECT_EQ(listing.out.find("FAIL"), std::string::npos);
}

TEST_F(Cassforge, InputErrorsLeaveAnExistingOutputUntouched) {
    // Known contents show whether the output was opened, and so emptied, before the input proved
    // readable.
    writeFile(dir.file("out.tap"), std::string("keep me"));
    std::filesystem::create_directory(dir.file("folder"));
    // On Linux a folder can be opened for reading and fails at the first read, yet it must give
    // the same message as a missing file.
    for (const char* input : {"missing.bin", "folder"}) {
        SCOPED_TRACE(input);
        ProcessResult r = run({"-c", input, "out.tap", "name", "1"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "\n" + banner + "  error: cannot open the input file.\n");
        EXPECT_EQ(readText(dir.file("out.tap")), "keep me");
    }
}

TEST_F(Cassforge, OutputFailuresAreReported) {
    // The first path fails when it is opened. /dev/full opens normally and refuses the data, an
    // error that buffered output may not meet until it is flushed or closed.
    for (const char* output : {"no/such/folder/out.tap", "/dev/full"}) {
        SCOPED_TRACE(output);
        ProcessResult r = run({"in.bin", output});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "\n" + banner + "  error: cannot write the output file.\n");
    }
}

TEST_F(Cassforge, ReadsAPipeAndReplacesAnExistingOutput) {
    // Longer than the 28-byte image to come, so old bytes left behind it would show in the
    // comparison.
    writeFile(dir.file("out.tap"), std::string(100, 'x'));
    const std::string input("\x01\x02\x03", 3);
    ProcessResult r = run({"-c", "/dev/stdin", "out.tap", "demo", "40000"}, &input);
    EXPECT_EQ(r.status, 0);
    // The whole file, byte by byte: 0x13 is the header's length of 19, 0x40 0x9C is 40000 with its
    // low byte first, and 0x5F is the header's checksum. The data block of 5 bytes follows.
    const Bytes expected = {0x13, 0x00, 0x00, 0x03, 'd',  'e',  'm',  'o',  ' ',  ' ',  ' ',  ' ',  ' ',  ' ',
                            0x03, 0x00, 0x40, 0x9C, 0x00, 0x80, 0x5F, 0x05, 0x00, 0xFF, 0x01, 0x02, 0x03, 0xFF};
    EXPECT_EQ(readFile(dir.file("out.tap")), expected);

    // A pipe does not tell its size beforehand, so the limit has to be noticed while reading.
    const std::string endless(200000, '\0');
    ProcessResult tooLong = run({"-r", "/dev/stdin", "pipe.tap"}, &endless);
    EXPECT_EQ(tooLong.status, 1);
    EXPECT_EQ(tooLong.out, "\n" + banner + "  error: the input file is too long.\n");
    EXPECT_FALSE(exists("pipe.tap"));
}

}  // namespace
