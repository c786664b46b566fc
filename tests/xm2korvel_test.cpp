// Both xm2korvel programs run as processes; what they write is assembled
// by pasmo, as a musician would assemble it.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "external_tools.h"
#include "little_endian.h"
#include "module_reader.h"
#include "pattern_locator.h"
#include "process_runner.h"
#include "temp_dir.h"
#include "worked_example.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// One converter program under test. The name goes into the trace of a failing check, so a failure
// inside a loop over both programs tells which one it was.
struct Edition {
    const char* name;
    std::string program;
};
// The order matters: tests pick a program as editions[0] or editions[1], and the recorded table's
// "B" maps to index 1.
const Edition editions[] = {{"edition A", XM2KORVEL_A_PATH}, {"edition B", XM2KORVEL_B_PATH}};

// Compared whole with standard output, so both programs must print exactly these two lines,
// newlines included.
const std::string usage =
    "xm2korvel v2 converter by Korvel Tools (korvel-tools@example.org) 02'11\n"
    "Usage: xm2korvel filename.xm\n";

// A small module that still varies its input: ten channels, patterns of 4 and 2 rows, and notes on
// channels 0, 1, 2 and 9. It also has a key off (note 97), an E5x and a speed effect, and a
// restart at position 1. It has no instruments, so pattern 1 is the last thing in the file; the
// cut pattern case relies on that.
XmModule smallModule() {
    XmModule m;
    m.channels = 10;
    m.orders = {0, 1, 0};
    m.restartPosition = 1;
    XmPattern first, second;
    first.rows = 4;
    setCell(first, 10, 0, 0, {49, 1});
    setCell(first, 10, 1, 9, {53, 2});
    setCell(first, 10, 2, 1, {58, 1, 0, 0x0E, 0x5F});
    setCell(first, 10, 3, 0, {97, 0});
    second.rows = 2;
    setCell(second, 10, 0, 2, {61, 3, 0, 0x0F, 0x03});
    m.patterns = {first, second};
    return m;
}

// What one pasmo run gave. The binary and symbols stay empty unless ok is true, so check ok first;
// messages holds standard output followed by standard error and explains a failure.
struct Assembled {
    bool ok;
    Bytes binary;
    std::string symbols;
    std::string messages;
};

// Assembles the song source at 32768 from a wrapper that includes it.
Assembled assemble(const std::string& pasmo, const std::string& songSource) {
    // The song source is copied under a fixed name into a directory of its own, so the wrapper's
    // include line suits any output name, even one such as "asm".
    TempDir work;
    fs::copy_file(songSource, work.file("song.asm"));
    writeFile(work.file("wrapper.asm"), std::string("\torg 32768\n\tinclude \"song.asm\"\n"));
    // Run inside the work directory, because the arguments and the wrapper's include are all
    // relative names: source, then binary, then symbol file.
    ProcessResult r = runProcess(pasmo, {"wrapper.asm", "song.bin", "song.sym"}, work.path.string());
    Assembled result{r.status == 0, {}, "", r.out + r.err};
    if (result.ok) {
        result.binary = readFile(work.file("song.bin"));
        result.symbols = readText(work.file("song.sym"));
    }
    return result;
}

// GoogleTest builds a new fixture for each test, so files in dir never pass from one test to
// another. Within a test they stay: the second edition runs among the files the first one left.
class Xm2korvel : public ::testing::Test {
protected:
    TempDir dir;
    // Runs the program with dir as its working directory, so a test passes plain names such as
    // "song.xm" and the same short names appear in the messages. Standard error must be empty on
    // every run through here, which means error messages are expected on standard output.
    ProcessResult run(const Edition& edition, const std::vector<std::string>& args) {
        ProcessResult r = runProcess(edition.program, args, dir.path.string());
        EXPECT_EQ(r.err, "") << "nothing may go to standard error";
        return r;
    }
    bool exists(const std::string& name) const { return fs::exists(dir.file(name)); }
};

// Asking for nothing is not an error: the status is 0, where the refused modules further down give
// 255.
TEST_F(Xm2korvel, WithoutArgumentsPrintsUsage) {
    for (const Edition& edition : editions) {
        SCOPED_TRACE(edition.name);
        ProcessResult r = run(edition, {});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, usage);
    }
}

TEST_F(Xm2korvel, ConvertsBesideTheModuleAndAssembles) {
    REQUIRE_TOOL(pasmo, "pasmo");
    writeFile(dir.file("song.xm"), writeXmModule(smallModule()));
    for (const Edition& edition : editions) {
        SCOPED_TRACE(edition.name);
        // Far longer than the new song source and made of a letter that must not occur in it, so
        // one x left after the run shows that the old file was not fully replaced. It is written
        // again for each edition.
        writeFile(dir.file("song.asm"), std::string(100000, 'x'));  // an old song source, replaced
        // Only the first argument is converted. The second names a file that does not exist, and
        // it must cause neither an error nor an output file.
        ProcessResult r = run(edition, {"song.xm", "ignored.xm"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
        const std::string source = readText(dir.file("song.asm"));
        EXPECT_EQ(source.substr(0, 7), "module\n");
        EXPECT_EQ(source.find('x'), std::string::npos);
        EXPECT_FALSE(exists("ignored.asm"));
        Assembled a = assemble(pasmo, dir.file("song.asm"));
        EXPECT_TRUE(a.ok) << a.messages;
    }
}

// Checks the assembled bytes rather than the text. With the origin at 0x8000, the order list's
// four words take 8 bytes, so .p00 is at 0x8008, stored low byte first as 08 80. The last word, 02
// 80, is the address of .loop, the list's second entry. Only the row with a drum has the extra
// leading byte: 9 bytes against 8.
TEST_F(Xm2korvel, WorkedExampleAssemblesToItsBytes) {
    REQUIRE_TOOL(pasmo, "pasmo");
    writeFile(dir.file("worked.xm"), writeXmModule(workedExampleModule()));
    ASSERT_EQ(run(editions[0], {"worked.xm"}).status, 0);
    Assembled a = assemble(pasmo, dir.file("worked.asm"));
    ASSERT_TRUE(a.ok) << a.messages;
    const Bytes expected = {
        0x08, 0x80, 0x08, 0x80, 0x00, 0x00, 0x02, 0x80,        // order list: .p00 .p00 0 .loop
        0xF7, 0x06,                                            // tempo word
        0xF2, 0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // drum and eight values
        0x18, 0x00, 0x15, 0x00, 0x00, 0x00, 0x00, 0x00,        //
        0x00, 0x00, 0x15, 0x00, 0x00, 0x00, 0x00, 0x00,        //
        0xFF,                                                  // end of pattern
    };
    EXPECT_EQ(a.binary, expected);
    // The labels are checked as well as the bytes, since the symbol file shows where .loop, .p00
    // and module really landed.
    EXPECT_TRUE(std::regex_search(a.symbols, std::regex("\\.loop\\s+EQU 08002H")));
    EXPECT_TRUE(std::regex_search(a.symbols, std::regex("\\.p00\\s+EQU 08008H")));
    EXPECT_TRUE(std::regex_search(a.symbols, std::regex("module\\s+EQU 08000H")));
}

// The output name is the input name with its last two characters replaced by "asm", whatever they
// are: "song.mod" keeps "song.m" and gives "song.masm", and "ab" keeps nothing and gives "asm". A
// directory in the name is kept, so the output lands beside the module.
TEST_F(Xm2korvel, OutputNames) {
    REQUIRE_TOOL(pasmo, "pasmo");
    const Bytes module = writeXmModule(smallModule());
    fs::create_directory(dir.file("music"));
    const std::pair<const char*, const char*> names[] = {
        {"song.xm", "song.asm"}, {"TUNE.XM", "TUNE.asm"}, {"music/song.xm", "music/song.asm"},
        {"song.mod", "song.masm"}, {"tune", "tuasm"}, {"ab", "asm"},
    };
    for (const auto& [input, output] : names) {
        SCOPED_TRACE(input);
        writeFile(dir.file(input), module);
        ProcessResult r = run(editions[1], {input});
        EXPECT_EQ(r.status, 0) << r.out;
        // Stops the test here if the file is absent, since assemble would otherwise try to copy a
        // file that is not there.
        ASSERT_TRUE(exists(output));
        Assembled a = assemble(pasmo, dir.file(output));
        EXPECT_TRUE(a.ok) << a.messages;
    }
}

// Overwrites a 16-bit field of a module image in place, low byte first; at + 1 must still lie
// inside bytes.
void putWord(Bytes& bytes, std::size_t at, unsigned value) { putWordLE(&bytes[at], static_cast<std::uint16_t>(value)); }

// Each case damages one thing in a copy of a valid module, so the message can be tied to that
// damage. Both programs must print the same message, exit with 255 and leave the song source from
// before the run as it was.
TEST_F(Xm2korvel, ErrorsLeaveAnExistingSongSourceUntouched) {
    const Bytes valid = writeXmModule(smallModule());
    struct Case {
        const char* what;
        std::string path;
        Bytes module;  // written at path unless empty
        std::string message;
    };
    Bytes small = valid;
    // Byte 9 is the M of "Extended Module: ", so this also shows that the signature is matched
    // with regard to case.
    small[9] = 'm';
    Bytes noOrders = valid;
    // In an XM header the song length is the word at 0x40 and the channel count the word at 0x44.
    putWord(noOrders, 0x40, 0);
    Bytes fourChannels = valid;
    putWord(fourChannels, 0x44, 4);
    Bytes tooManyOrders = valid;
    putWord(tooManyOrders, 0x40, 300);
    Bytes damaged = valid;
    // The header size at 0x3C counts from its own offset, so a size of 4 ends the header at 0x40,
    // before the song length.
    damaged[0x3C] = 4;
    damaged[0x3D] = 0;
    // One byte short is enough: the file ends with the packed data of pattern 1, so that pattern
    // is the one reported.
    Bytes cut(valid.begin(), valid.end() - 1);
    // Pattern 1's header length, 0 or 8: its data would start inside the header.
    const std::size_t second = locatePattern({valid.data(), valid.size()}, 1).dataOffset - 9;
    Bytes headerLength0 = valid, headerLength8 = valid;
    putLongLE(&headerLength0[second], 0);
    putLongLE(&headerLength8[second], 8);
    const Case cases[] = {
        {"missing", "missing.xm", {}, "Error: Can't open file missing.xm\n"},
        {"not XM", "song.xm", small, "Error: Not XM module\n"},
        {"short", "song.xm", Bytes(valid.begin(), valid.begin() + 40), "Error: Module is truncated\n"},
        {"song length 0", "song.xm", noOrders, "Error: Module should have at least one order position\n"},
        {"four channels", "song.xm", fourChannels, "Error: Module should have at least eight channels\n"},
        {"300 positions", "song.xm", tooManyOrders, "Error: Module should have at most 256 order positions\n"},
        {"damaged header", "song.xm", damaged, "Error: Module header is damaged\n"},
        {"cut pattern", "song.xm", cut, "Error: Pattern 01 is truncated\n"},
        {"header length 0", "song.xm", headerLength0, "Error: Pattern 01 header is damaged\n"},
        {"header length 8", "song.xm", headerLength8, "Error: Pattern 01 header is damaged\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both possible outputs are put back for each case, and missing.xm is removed so that it
        // stays absent; the empty module of that case then writes nothing.
        writeFile(dir.file("song.asm"), std::string("keep me"));
        writeFile(dir.file("missing.asm"), std::string("keep me"));
        fs::remove(dir.file("missing.xm"));
        if (!c.module.empty()) writeFile(dir.file(c.path), c.module);
        for (const Edition& edition : editions) {
            ProcessResult r = run(edition, {c.path});
            EXPECT_EQ(r.status, 255);
            EXPECT_EQ(r.out, c.message);
            EXPECT_EQ(readText(dir.file("song.asm")), "keep me");
            EXPECT_EQ(readText(dir.file("missing.asm")), "keep me");
        }
    }
}

// Failures of the file system rather than of the module: all the files hold a valid module, so the
// message can only come from the name, the reading or the writing.
TEST_F(Xm2korvel, FileErrors) {
    const Bytes valid = writeXmModule(smallModule());
    // On Linux a directory can be opened for reading but not read, hence "Can't read" and not
    // "Can't open".
    fs::create_directory(dir.file("folder.xm"));
    writeFile(dir.file("x"), valid);
    writeFile(dir.file("blocked.xm"), valid);
    fs::create_directory(dir.file("blocked.asm"));
    writeFile(dir.file("full.xm"), valid);
    // Opening /dev/full succeeds and writing to it fails for lack of space, so the error appears
    // only once data is flushed. The link has to outlast the first edition's run: were it deleted,
    // the second would create an ordinary full.asm and succeed.
    fs::create_symlink("/dev/full", dir.file("full.asm"));
    struct Case {
        const char* path;
        const char* message;
    };
    const Case cases[] = {
        {"folder.xm", "Error: Can't read file folder.xm\n"},
        {"x", "Error: File name x is too short\n"},
        {"blocked.xm", "Error: Can't create file blocked.asm\n"},
        {"full.xm", "Error: Can't write file full.asm\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        for (const Edition& edition : editions) {
            ProcessResult r = run(edition, {c.path});
            EXPECT_EQ(r.status, 255);
            EXPECT_EQ(r.out, c.message);
        }
    }
}

// A module of a few hundred bytes may declare millions of rows: the song
// source is written a pattern at a time, in the memory of one pattern's
// rows, not of the whole song's (some 10 MB here, 43 GB at the most a
// module can declare).
TEST_F(Xm2korvel, ManyDeclaredRowsConvertInTheMemoryOfOnePattern) {
    XmModule module = smallModule();
    XmPattern empty;
    empty.rows = 65535;
    // The packed data is given as empty, so each pattern takes only its header in the file while
    // declaring 65535 rows.
    empty.data = std::vector<std::uint8_t>{};
    module.patterns.assign(16, empty);
    module.orders.clear();
    for (int p = 0; p < 16; ++p) module.orders.push_back(static_cast<std::uint8_t>(p));
    writeFile(dir.file("rows.xm"), writeXmModule(module));
    for (const Edition& edition : editions) {
        SCOPED_TRACE(edition.name);
        // ulimit -v counts in KiB, so the program gets 16 MiB of address space. The path after the
        // script becomes $0, and exec puts the program in the shell's place under that limit.
        std::vector<std::string> args = {"-c", "ulimit -v 16384; exec \"$0\" rows.xm", edition.program};
#if defined(__SANITIZE_ADDRESS__)
        args[1] = "exec \"$0\" rows.xm";  // the sanitizer reserves address space of its own
#endif
        const ProcessResult r = runProcess("/bin/sh", args, dir.path.string());
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out, "");
        // The order list's 20 lines, then each pattern's label, tempo word,
        // rows and end marker.
        const std::string text = readText(dir.file("rows.asm"));
        // That is 20 + 16 * 65538 = 1048628 lines. The exact count shows that no row was dropped
        // to stay within the memory.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 20 + 16 * (65535 + 3));
    }
}

// Versions 1.02 and 1.03 keep the instruments before the patterns, and
// 1.02 a pattern's row count less one in a byte: each converts to the song
// source of the same module saved as 1.04, and a module player reads each
// fixture as that module. Cut inside its instrument headers, it is
// truncated.
TEST_F(Xm2korvel, OlderLayoutsConvertAsVersion104Does) {
    XmModule m = smallModule();
    XmPattern longest;
    longest.rows = 256;  // 255 in the byte of version 1.02
    setCell(longest, 10, 255, 0, {50, 1});
    m.patterns.push_back(longest);
    m.orders = {0, 2, 1};
    XmSample tone;
    tone.data.assign(64, 0);
    // Half the wave at 100 and half at 0, looped over its whole length; the noise made from it has
    // no loop, and its values run from -100 to 99, within a signed byte.
    for (std::size_t i = 0; i < 32; ++i) tone.data[i] = 100;
    tone.loopLength = 64;
    XmSample noise = tone;
    noise.loopLength = 0;
    for (std::size_t i = 0; i < 64; ++i) noise.data[i] = static_cast<std::int8_t>((i * 37) % 200 - 100);
    // One, two and no samples: the instrument headers differ in length, so a reader that steps
    // over them by a fixed size would miss the patterns in the older layouts.
    m.instruments = {{"tone", {tone}, {}}, {"drum", {noise, tone}, {}}, {"empty", {}, {}}};
    std::string expected[2];
    std::string duration;
    const std::string openmpt123 = findTool("openmpt123");
    if (openmpt123.empty() && toolsRequired()) FAIL() << "openmpt123 is not installed";
    // Version 1.04 must come first: its pass fills expected and duration, which the other two are
    // compared with. In that first pass the comparisons hold by themselves.
    for (const std::uint16_t version : {std::uint16_t{0x0104}, std::uint16_t{0x0103}, std::uint16_t{0x0102}}) {
        SCOPED_TRACE(version);
        m.version = version;
        const Bytes bytes = writeXmModule(m);
        writeFile(dir.file("song.xm"), bytes);
        for (std::size_t e = 0; e < 2; ++e) {
            SCOPED_TRACE(editions[e].name);
            ProcessResult r = run(editions[e], {"song.xm"});
            ASSERT_EQ(r.status, 0) << r.out;
            EXPECT_EQ(r.out, "");
            const std::string source = readText(dir.file("song.asm"));
            // Kept per edition, so the two programs are not required to write the same text as
            // each other.
            if (version == 0x0104) expected[e] = source;
            EXPECT_EQ(source, expected[e]);
        }
        if (!openmpt123.empty()) {
            ProcessResult info = runProcess(openmpt123, {"--info", "song.xm"}, dir.path.string());
            ASSERT_EQ(info.status, 0) << info.err;
            for (const char* line : {"Channels...: 10\n", "Orders.....: 3\n", "Patterns...: 3\n", "Instruments: 3\n",
                                     "Samples....: 3\n"})
                EXPECT_NE(info.out.find(line), std::string::npos) << line << info.out;
            const std::size_t at = info.out.find("Duration...: ");
            ASSERT_NE(at, std::string::npos) << info.out;
            if (version == 0x0104) duration = info.out.substr(at, info.out.find('\n', at) - at);
            EXPECT_EQ(info.out.substr(at, info.out.find('\n', at) - at), duration);
        }
        // The module header ends at 0x150; the second instrument's header starts 263 + 40 bytes on.
        writeFile(dir.file("song.xm"), Bytes(bytes.begin(), bytes.begin() + 0x150 + 303 + 20));
        EXPECT_EQ(run(editions[0], {"song.xm"}).out,
                  version == 0x0104 ? "Error: Pattern 02 is truncated\n" : "Error: Module is truncated\n");
    }
}

// The modules saved by real trackers, beside the project.
TEST_F(Xm2korvel, RealModules) {
    const fs::path corpus = KORVEL_XM_CORPUS;
    if (!fs::is_directory(corpus)) GTEST_SKIP() << "no module corpus at " << corpus;
    REQUIRE_TOOL(pasmo, "pasmo");
    // Modules that must be refused, with the message expected; any other .xm file in the corpus
    // must convert and assemble. A new module that should be refused needs an entry here.
    const std::pair<const char*, const char*> refused[] = {
        {"lucifer_cut_in_patterns.xm", "^Error: Pattern [0-9a-f]{2} is truncated\n$"},
        {"theday_header_only.xm", "^Error: Module is truncated\n$"},
        {"sv_ttt.xm", "^Error: Module should have at least eight channels\n$"},
        {"roadblas.xm", "^Error: Module should have at least eight channels\n$"},
        {"delay1.xm", "^Error: Module should have at least eight channels\n$"},
    };
    int converted = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(corpus)) {
        if (entry.path().extension() != ".xm") continue;
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        const char* refusal = nullptr;
        for (const auto& [file, message] : refused)
            if (name == file) refusal = message;
        for (const Edition& edition : editions) {
            SCOPED_TRACE(edition.name);
            // A new directory for each run, so an output found there was written by this edition
            // and not by the one before.
            TempDir work;
            fs::copy_file(entry.path(), work.file(name));
            ProcessResult r = runProcess(edition.program, {name}, work.path.string());
            const std::string output = work.file(entry.path().stem().string() + ".asm");
            if (refusal != nullptr) {
                EXPECT_EQ(r.status, 255);
                EXPECT_TRUE(std::regex_search(r.out, std::regex(refusal))) << r.out;
                EXPECT_FALSE(fs::exists(output));
                continue;
            }
            EXPECT_EQ(r.status, 0) << r.out;
            // Warnings do not fail a conversion: the output may be empty or consist of lines that
            // start with "Warning: ".
            EXPECT_TRUE(std::regex_search(r.out, std::regex("^(Warning: [^\n]*\n)*$"))) << r.out;
            Assembled a = assemble(pasmo, output);
            EXPECT_TRUE(a.ok) << a.messages;
            ++converted;
        }
    }
    // Counts runs, not modules, so a module both editions convert adds two. Without this check an
    // empty corpus directory would pass.
    EXPECT_GT(converted, 0);
}

// FNV-1a, 64 bits: the fixture's hash of a text.
std::string hashOf(const std::string& text) {
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3u;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return hex;
}

// Every corpus module's song source and console text, in both editions,
// against what xm2korvel wrote for them when the fixture was made.
TEST_F(Xm2korvel, RealModulesGiveTheRecordedSongSources) {
    const fs::path corpus = KORVEL_XM_CORPUS;
    if (!fs::is_directory(corpus)) GTEST_SKIP() << "no module corpus at " << corpus;
    std::istringstream table(readText(std::string(KORVEL_FIXTURES_DIR) + "/corpus_song_sources.txt"));
    std::string line;
    int compared = 0;
    while (std::getline(table, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string name, edition, bytes, hash, consoleBytes, consoleHash;
        int status = -1;
        // Fields are split at white space, so a module name in the table cannot contain a space. A
        // line without a song source has "-" for its size and still needs something in the hash
        // field, or the console fields would shift.
        fields >> name >> edition >> status >> bytes >> hash >> consoleBytes >> consoleHash;
        SCOPED_TRACE(name + " " + edition);
        // A listed module that the corpus lacks is passed over, so a partial corpus still runs;
        // the count at the end demands at least one comparison.
        if (!fs::exists(corpus / name)) continue;
        TempDir work;
        fs::copy_file(corpus / name, work.file(name));
        const ProcessResult r = runProcess(editions[edition == "B" ? 1 : 0].program, {name}, work.path.string());
        EXPECT_EQ(r.status, status);
        const std::string console = r.out + r.err;
        // Size and hash are joined into one text, so a failure shows both; the console text itself
        // is printed because a hash alone would not tell what changed.
        EXPECT_EQ(std::to_string(console.size()) + " " + hashOf(console), consoleBytes + " " + consoleHash) << console;
        const std::string output = work.file(fs::path(name).stem().string() + ".asm");
        if (bytes == "-") {
            EXPECT_FALSE(fs::exists(output));
            continue;
        }
        const std::string source = readText(output);
        EXPECT_EQ(std::to_string(source.size()) + " " + hashOf(source), bytes + " " + hash);
        ++compared;
    }
    EXPECT_GT(compared, 0);
}

// The two modules of a pair must give the same text, byte for byte. They have different names, so
// both outputs stay in dir side by side.
TEST_F(Xm2korvel, RepairedModulesGiveTheSameSongSource) {
    const fs::path corpus = KORVEL_XM_CORPUS;
    if (!fs::is_directory(corpus)) GTEST_SKIP() << "no module corpus at " << corpus;
    const std::pair<const char*, const char*> pairs[] = {
        {"milky.xm", "milky_compact_header.xm"},
        {"lucifer.xm", "lucifer_samples_cut.xm"},
    };
    for (const auto& [original, resaved] : pairs) {
        SCOPED_TRACE(resaved);
        std::string sources[2];
        for (int i = 0; i < 2; ++i) {
            const std::string name = i == 0 ? original : resaved;
            fs::copy_file(corpus / name, dir.file(name), fs::copy_options::overwrite_existing);
            ASSERT_EQ(run(editions[0], {name}).status, 0);
            sources[i] = readText(dir.file(fs::path(name).stem().string() + ".asm"));
        }
        EXPECT_EQ(sources[0], sources[1]);
    }
}

}  // namespace
