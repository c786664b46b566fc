#include "module_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "console_capture.h"
#include "xm_module_writer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

XmModule validModule() {
    XmModule m;
    m.orders = {0, 1};
    XmPattern p;
    p.rows = 4;
    setCell(p, m.channels, 1, 2, {49, 1});
    m.patterns = {p, p};
    return m;
}

std::string check(const Bytes& bytes) {
    ConsoleCapture console;
    bool passed = checkModule({bytes.data(), bytes.size()}, console.stream);
    std::string text = console.text();
    EXPECT_EQ(passed, text.empty());
    return text;
}

void putWord(Bytes& bytes, std::size_t at, unsigned value) {
    bytes[at] = static_cast<std::uint8_t>(value);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

TEST(ModuleCheck, EachMessageInTurn) {
    struct Case {
        const char* what;
        std::function<Bytes()> module;
        const char* message;
    };
    const Bytes valid = writeXmModule(validModule());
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
               Bytes b = writeXmModule(m); b[b.size() - 9] = b[b.size() - 8] = b[b.size() - 7] = b[b.size() - 6] = 0xFF;
               return b; },
         "Error: Pattern 01 is truncated\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(check(c.module()), c.message);
    }
}

TEST(ModuleCheck, AcceptsModulesThatEndExactlyWhereTheyShould) {
    EXPECT_EQ(check(writeXmModule(validModule())), "");  // last pattern ends at the end of the file

    XmModule noPatterns = validModule();
    noPatterns.patterns.clear();
    Bytes orderTableOnly = writeXmModule(noPatterns);
    orderTableOnly.resize(0x50 + 2);  // the header's stated size reaches past the end: nothing reads it
    EXPECT_EQ(check(orderTableOnly), "");

    XmModule wide = validModule();
    wide.channels = 32;
    wide.orders.assign(256, 1);
    EXPECT_EQ(check(writeXmModule(wide)), "");

    XmModule cut = validModule();  // packed data shorter than its cells need is read as empty cells
    cut.patterns[1].data = Bytes{0x81, 49};
    EXPECT_EQ(check(writeXmModule(cut)), "");
}

}  // namespace
