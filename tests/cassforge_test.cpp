// cassforge run as a process, its images read back by tzxlist.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "expected_help.h"
#include "external_tools.h"
#include "process_runner.h"
#include "tape_tool.h"
#include "temp_dir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

const std::string cassforge = CASSFORGE_PATH;
// The banner as the program's own code has it, so that no rebuild on another day can part them.
const std::string banner = std::string(tapeToolBanner) + "\n\n";

const std::string helpText = expectedHelpText;

// One block as tzxlist reports it: its length, what its header says (empty
// for a data block) and whether its checksum holds.
struct ListedBlock {
    int length;
    std::string header;
    bool checksumPasses;
    bool operator==(const ListedBlock& o) const {
        return length == o.length && header == o.header && checksumPasses == o.checksumPasses;
    }
};

std::ostream& operator<<(std::ostream& out, const ListedBlock& b) {
    return out << "{" << b.length << ", \"" << b.header << "\", " << b.checksumPasses << "}";
}

std::vector<ListedBlock> listTape(const std::string& tzxlist, const std::string& path) {
    ProcessResult listing = runProcess(tzxlist, {path});
    EXPECT_EQ(listing.status, 0) << listing.out << listing.err;
    std::vector<ListedBlock> blocks;
    std::istringstream lines(listing.out);
    std::string line;
    std::smatch m;
    while (std::getline(lines, line)) {
        if (std::regex_search(line, m, std::regex("^  Block length: (\\d+) bytes")))
            blocks.push_back({std::stoi(m[1]), "", false});
        else if (!blocks.empty() && std::regex_search(line, m, std::regex("^  ((Program|Bytes): .*)$")))
            blocks.back().header = m[1];
        else if (!blocks.empty() && line.find("Checksum:") != std::string::npos)
            blocks.back().checksumPasses = line.find("(PASS)") != std::string::npos;
    }
    return blocks;
}

class Cassforge : public ::testing::Test {
protected:
    TempDir dir;
    void SetUp() override { writeFile(dir.file("in.bin"), Bytes{1, 2, 3}); }
    ProcessResult run(const std::vector<std::string>& args, const std::string* input = nullptr) {
        ProcessResult r = runProcess(cassforge, args, dir.path.string(), input);
        EXPECT_EQ(r.err, "") << "nothing may go to standard error";
        return r;
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(dir.file(name)); }
};

TEST_F(Cassforge, PrintsHelpWithTheBannerForms) {
    ProcessResult none = run({});
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.out, banner + helpText);

    for (const std::vector<std::string>& args : {std::vector<std::string>{"-h"}, {"--help"},
                                                 {"-b", "-h", "in.bin", "out.tap", "name"}}) {
        ProcessResult help = run(args);
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.out, "\n" + banner + helpText);
    }
    EXPECT_FALSE(exists("out.tap"));
}

TEST_F(Cassforge, ModeTable) {
    REQUIRE_TOOL(tzxlist, "tzxlist");
    const std::string name = "\"name      \"";
    struct Case {
        std::vector<std::string> args;
        std::vector<ListedBlock> blocks;  // empty: no image is written
    };
    const ListedBlock data{5, "", true};
    // tzxlist reads a raw block's first byte as a flag: 01 XOR 02 happens to be 03.
    const ListedBlock raw{3, "", true};
    const Case cases[] = {
        {{"in.bin", "out.tap"}, {data}},
        {{"-r", "in.bin", "out.tap"}, {raw}},
        {{"--raw", "in.bin", "out.tap"}, {raw}},
        {{"-b", "in.bin", "out.tap", "name"}, {{19, "Program: " + name, true}, data}},
        {{"--basic", "in.bin", "out.tap", "name", "10"}, {{19, "Program: " + name + " LINE 10", true}, data}},
        {{"-b", "in.bin", "out.tap", "name", "-5"}, {{19, "Program: " + name, true}, data}},
        {{"-b", "in.bin", "out.tap", "name", "0"}, {{19, "Program: " + name + " LINE 0", true}, data}},
        {{"-c", "in.bin", "out.tap", "name", "32768"}, {{19, "Bytes: " + name + " CODE 32768,3", true}, data}},
        {{"--code", "in.bin", "out.tap", "name", "abc"}, {{19, "Bytes: " + name + " CODE 0,3", true}, data}},
        {{"-c", "in.bin", "out.tap", "abcdefghijklmno", "-1"},
         {{19, "Bytes: \"abcdefghij\" CODE 65535,3", true}, data}},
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
        std::filesystem::remove(dir.file("out.tap"));
        ProcessResult r = run(c.args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "\n" + banner);
        ASSERT_EQ(exists("out.tap"), !c.blocks.empty());
        if (c.blocks.empty()) continue;
        std::vector<ListedBlock> listed = listTape(tzxlist, dir.file("out.tap"));
        for (ListedBlock& b : listed) b.header = std::regex_replace(b.header, std::regex(" +(\\d)"), " $1");
        for (ListedBlock& b : listed) b.header = std::regex_replace(b.header, std::regex(", "), ",");
        EXPECT_EQ(listed, c.blocks);
    }
}

TEST_F(Cassforge, InputLengthLimits) {
    REQUIRE_TOOL(tzxlist, "tzxlist");
    struct Case {
        std::vector<std::string> mode;
        std::size_t length;
        bool accepted;
        int lastBlockLength;
    };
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
        if (c.mode == std::vector<std::string>{"-b"} || c.mode == std::vector<std::string>{"-c"})
            args.insert(args.end(), {"big", "100"});
        ProcessResult r = run(args);
        if (!c.accepted) {
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, "\n" + banner + "  error: the input file is too long.\n");
            EXPECT_FALSE(exists("out.tap"));
            continue;
        }
        EXPECT_EQ(r.status, 0);
        std::vector<ListedBlock> listed = listTape(tzxlist, dir.file("out.tap"));
        ASSERT_FALSE(listed.empty());
        EXPECT_EQ(listed.back().length, c.lastBlockLength);
    }
}

TEST_F(Cassforge, InputErrorsLeaveAnExistingOutputUntouched) {
    writeFile(dir.file("out.tap"), std::string("keep me"));
    std::filesystem::create_directory(dir.file("folder"));
    for (const char* input : {"missing.bin", "folder"}) {
        SCOPED_TRACE(input);
        ProcessResult r = run({"-c", input, "out.tap", "name", "1"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "\n" + banner + "  error: cannot open the input file.\n");
        EXPECT_EQ(readText(dir.file("out.tap")), "keep me");
    }
}

TEST_F(Cassforge, OutputFailuresAreReported) {
    for (const char* output : {"no/such/folder/out.tap", "/dev/full"}) {
        SCOPED_TRACE(output);
        ProcessResult r = run({"in.bin", output});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "\n" + banner + "  error: cannot write the output file.\n");
    }
}

TEST_F(Cassforge, ReadsAPipeAndReplacesAnExistingOutput) {
    writeFile(dir.file("out.tap"), std::string(100, 'x'));
    const std::string input("\x01\x02\x03", 3);
    ProcessResult r = run({"-c", "/dev/stdin", "out.tap", "demo", "40000"}, &input);
    EXPECT_EQ(r.status, 0);
    const Bytes expected = {0x13, 0x00, 0x00, 0x03, 'd',  'e',  'm',  'o',  ' ',  ' ',  ' ',  ' ',  ' ',  ' ',
                            0x03, 0x00, 0x40, 0x9C, 0x00, 0x80, 0x5F, 0x05, 0x00, 0xFF, 0x01, 0x02, 0x03, 0xFF};
    EXPECT_EQ(readFile(dir.file("out.tap")), expected);

    const std::string endless(200000, '\0');
    ProcessResult tooLong = run({"-r", "/dev/stdin", "pipe.tap"}, &endless);
    EXPECT_EQ(tooLong.status, 1);
    EXPECT_EQ(tooLong.out, "\n" + banner + "  error: the input file is too long.\n");
    EXPECT_FALSE(exists("pipe.tap"));
}

}  // namespace
