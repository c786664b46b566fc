/*
 * Feeds checkModule modules that are damaged, sound or only just long enough, and compares the
 * outcome with the expected message text or pattern positions. The inputs start from one small
 * module, which writeXmModule turns into bytes; a test changes either the XmModule before writing
 * or single bytes afterwards. Byte images are checked whole from memory, while the last test goes
 * through a stream and a ModuleSource to measure how much is read. An empty message means that the
 * module was accepted.
 */
#include "module_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "little_endian.h"
#include "pattern_locator.h"
#include "xm_module_writer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Two equal patterns of four rows, the second ending the written file. Tests that cut or patch
// bytes counted from the end rely on this, so a change here shifts their offsets.
XmModule validModule() {
    XmModule m;
    m.orders = {0, 1};
    XmPattern p;
    p.rows = 4;
    setCell(p, m.channels, 1, 2, {49, 1});
    m.patterns = {p, p};
    return m;
}

// The image holds only a pointer and a size, so bytes must stay alive until the message has been
// made, as it does within this one expression.
std::string check(const Bytes& bytes) { return checkErrorLine(checkModule(ModuleImage{bytes.data(), bytes.size()}).error); }

// Overwrites two bytes, low byte first, and keeps only the low 16 bits of value. The caller must
// ensure that at + 1 lies inside bytes.
void putWord(Bytes& bytes, std::size_t at, unsigned value) { putWordLE(&bytes[at], static_cast<std::uint16_t>(value)); }

// The same module with its second pattern's header length set.
Bytes withSecondHeaderLength(std::uint32_t length) {
    Bytes b = writeXmModule(validModule());
    // The writer gives this header its usual 9 bytes, so the packed data's offset less 9 is where
    // the length field starts. It has to be located before the length is overwritten, since the
    // data's offset depends on that length.
    const std::uint64_t second = locatePattern({b.data(), b.size()}, 1).dataOffset - 9;
    putLongLE(&b[second], length);
    return b;
}

TEST(ModuleCheck, EachMessageInTurn) {
    struct Case {
        const char* what;
        std::function<Bytes()> module;
        // The whole line expected, with its prefix and newline.
        const char* message;
    };
    // The lambdas capture this by reference and patch copies, so no case sees another's damage.
    const Bytes valid = writeXmModule(validModule());
    // The cases also pin the order of the checks: with song length 0 and 4 channels both wrong,
    // the order positions are reported. Sizes sit just past a limit: 0x4F is one byte short of the
    // order table at 0x50, and a header size of 21, counted from 0x3C, ends at 0x51, inside the
    // two-byte table. A header size of 0xFFFFFFFF would wrap to a small offset in 32-bit sums, yet
    // must count as past the end.
    const Case cases[] = {
        {"16 bytes", [&] { return Bytes(valid.begin(), valid.begin() + 16); }, "Error: Not XM module\n"},
        {"small m", [&] { Bytes b = valid; b[9] = 'm'; return b; }, "Error: Not XM module\n"},
        {"header cut", [&] { return Bytes(valid.begin(), valid.begin() + 0x4F); }, "Error: Module is truncated\n"},
        {"song length 0 and 4 channels",
         [&] { Bytes b = valid; putWord(b, 0x40, 0); putWord(b, 0x44, 4); return b; },
         "Error: Module should have at least one order position\n"},
        {"7 channels", [&] { Bytes b = valid; putWord(b, 0x44, 7); return b; },
         "Error: Module should have at least eight channels\n"},
        {"257 positions", [&] { Bytes b = valid; putWord(b, 0x40, 257); return b; },
         "Error: Module should have at most 256 order positions\n"},
        {"order table cut",
         [&] { XmModule m = validModule(); m.compactHeader = true; m.patterns.clear();
               // 0x51 bytes leave room for just the first of the two order entries.
               Bytes b = writeXmModule(m); b.resize(0x51); return b; },
         "Error: Module is truncated\n"},
        {"header size inside the order table",
         [&] { XmModule m = validModule(); m.headerSize = 21; return writeXmModule(m); },
         "Error: Module header is damaged\n"},
        {"header size of 4 GiB",
         [&] { Bytes b = valid; b[0x3C] = b[0x3D] = b[0x3E] = b[0x3F] = 0xFF; return b; },
         "Error: Pattern 00 is truncated\n"},
        {"second pattern header cut", [&] { Bytes b = valid; b.resize(b.size() - 34 - 4); return b; },
         "Error: Pattern 01 is truncated\n"},
        {"second pattern data cut", [&] { Bytes b = valid; b.pop_back(); return b; },
         "Error: Pattern 01 is truncated\n"},
        {"more patterns than stored", [&] { Bytes b = valid; putWord(b, 0x46, 3); return b; },
         "Error: Pattern 02 is truncated\n"},
        {"pattern header length of 4 GiB",
         [&] { XmModule m = validModule(); m.patterns[1].data = Bytes{};
               // With no packed data the second pattern is only its 9-byte header, so the length
               // field is the four bytes from size - 9 to size - 6.
               Bytes b = writeXmModule(m); b[b.size() - 9] = b[b.size() - 8] = b[b.size() - 7] = b[b.size() - 6] = 0xFF;
               return b; },
         "Error: Pattern 01 is truncated\n"},
        {"pattern header length 0", [&] { return withSecondHeaderLength(0); }, "Error: Pattern 01 header is damaged\n"},
        {"pattern header length 8", [&] { return withSecondHeaderLength(8); }, "Error: Pattern 01 header is damaged\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(check(c.module()), c.message);
    }
}

// Each check's failure as xm2korvel prints it and as korvelplay,
// korvelarrange and the page quote it after the module's name.
TEST(ModuleCheck, EachFailureAsPrintedAndAsQuoted) {
    // 308 characters, to show that a long path is quoted whole.
    const std::string longPath = std::string(300, 'd') + "/tune.xm";
    const struct {
        // Kind, pattern number and path; the number is -1 where no pattern is concerned. It prints
        // in lower-case hex with at least two digits: 0 gives 00, 0xfe gives fe and 0x100 gives
        // 100.
        CheckError error;
        std::string line;
        // The same words without the prefix and newline; a default error gives empty text in both
        // forms.
        std::string statement;
    } cases[] = {
        {{CheckKind::CantRead, -1, "songs/a tune.xm"}, "Error: Can't read file songs/a tune.xm\n",
         "Can't read file songs/a tune.xm"},
        {{CheckKind::CantRead, -1, longPath}, "Error: Can't read file " + longPath + "\n", "Can't read file " + longPath},
        {{CheckKind::CantRead, -1, "100%s.xm"}, "Error: Can't read file 100%s.xm\n", "Can't read file 100%s.xm"},
        {{CheckKind::NotXm, -1, ""}, "Error: Not XM module\n", "Not XM module"},
        {{CheckKind::Truncated, -1, ""}, "Error: Module is truncated\n", "Module is truncated"},
        {{CheckKind::NoOrder, -1, ""}, "Error: Module should have at least one order position\n",
         "Module should have at least one order position"},
        {{CheckKind::FewChannels, -1, ""}, "Error: Module should have at least eight channels\n",
         "Module should have at least eight channels"},
        {{CheckKind::LongOrder, -1, ""}, "Error: Module should have at most 256 order positions\n",
         "Module should have at most 256 order positions"},
        {{CheckKind::DamagedHeader, -1, ""}, "Error: Module header is damaged\n", "Module header is damaged"},
        {{CheckKind::TruncatedPattern, 0, ""}, "Error: Pattern 00 is truncated\n", "Pattern 00 is truncated"},
        {{CheckKind::TruncatedPattern, 0xfe, ""}, "Error: Pattern fe is truncated\n", "Pattern fe is truncated"},
        {{CheckKind::DamagedPattern, 3, ""}, "Error: Pattern 03 header is damaged\n", "Pattern 03 header is damaged"},
        {{CheckKind::DamagedPattern, 0x100, ""}, "Error: Pattern 100 header is damaged\n",
         "Pattern 100 header is damaged"},
        {{}, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(checkErrorLine(c.error), c.line);
        EXPECT_EQ(checkErrorStatement(c.error), c.statement);
    }
}

TEST(ModuleCheck, AcceptsModulesThatEndExactlyWhereTheyShould) {
    EXPECT_EQ(check(writeXmModule(validModule())), "");  // last pattern ends at the end of the file

    XmModule noPatterns = validModule();
    // The order list still names patterns 0 and 1, so an order entry without a stored pattern is
    // no reason to refuse.
    noPatterns.patterns.clear();
    Bytes orderTableOnly = writeXmModule(noPatterns);
    orderTableOnly.resize(0x50 + 2);  // the header's stated size reaches past the end: nothing reads it
    EXPECT_EQ(check(orderTableOnly), "");

    XmModule wide = validModule();
    wide.channels = 32;
    // 256 positions is the most allowed; 257 is refused above.
    wide.orders.assign(256, 1);
    EXPECT_EQ(check(writeXmModule(wide)), "");

    XmModule cut = validModule();  // packed data shorter than its cells need is read as empty cells
    // 0x81 announces a note alone, so these two bytes fill a single cell.
    cut.patterns[1].data = Bytes{0x81, 49};
    EXPECT_EQ(check(writeXmModule(cut)), "");
}

TEST(ModuleCheck, GivesEveryPatternsPlace) {
    XmModule m = validModule();
    m.patterns[1].headerLength = 20;  // packed data 11 bytes after the header's fields
    // Differs from the first pattern's 4 rows, so that mixing up the two would show.
    m.patterns[1].rows = 7;
    const Bytes b = writeXmModule(m);
    const ModuleCheck checked = checkModule(ModuleImage{b.data(), b.size()});
    ASSERT_EQ(checkErrorLine(checked.error), "");
    EXPECT_EQ(checked.layout.header.songLength, 2);
    // Stops here on a wrong count, because the loop below indexes both entries.
    ASSERT_EQ(checked.layout.patterns.size(), 2u);
    for (int p = 0; p < 2; ++p) {
        // locatePattern works from the same bytes and serves as the reference for the layout.
        const PatternLocation expected = locatePattern({b.data(), b.size()}, p);
        EXPECT_EQ(checked.layout.patterns[static_cast<std::size_t>(p)].rowCount, expected.rowCount);
        EXPECT_EQ(checked.layout.patterns[static_cast<std::size_t>(p)].dataOffset, expected.dataOffset);
        EXPECT_EQ(checked.layout.patterns[static_cast<std::size_t>(p)].dataEnd, expected.dataEnd);
    }
    EXPECT_EQ(checked.layout.patterns[1].rowCount, 7);
    EXPECT_EQ(checked.layout.patterns[1].dataEnd, b.size());
}

// Read from a file, the module is read only as far as its patterns reach:
// the instruments and samples after them never are.
TEST(ModuleCheck, ReadsTheFileOnlyAsFarAsThePatternsReach) {
    const Bytes module = writeXmModule(validModule());
    Bytes file = module;
    // 1 MiB of filler stands where instruments and samples would be.
    file.resize(module.size() + (1 << 20), 0xAA);
    // The stream reads straight from file's buffer, which must neither move nor be freed before
    // fclose.
    std::FILE* in = fmemopen(file.data(), file.size(), "rb");
    ModuleSource source = moduleSourceOf(in);
    const ModuleCheck checked = checkModule(source, "song.xm");
    EXPECT_EQ(checkErrorLine(checked.error), "");
    // Exactly the module's bytes are kept, with none of the filler.
    EXPECT_EQ(source.bytes, module);
    // The stream's position also counts bytes read but not kept, which the comparison above would
    // miss.
    EXPECT_LE(ftell(in), static_cast<long>(module.size() + 8192));  // at most what the stream buffers
    std::fclose(in);

    const Bytes zeros(1 << 20, 0);  // not a module: decided by the first 17 bytes
    in = fmemopen(const_cast<std::uint8_t*>(zeros.data()), zeros.size(), "rb");
    // A fresh source drops the bytes gathered from the first stream, so the size below counts this
    // read alone.
    source = moduleSourceOf(in);
    EXPECT_EQ(checkErrorLine(checkModule(source, "zero").error), "Error: Not XM module\n");
    EXPECT_EQ(source.bytes.size(), 17u);
    std::fclose(in);
}

}  // namespace
