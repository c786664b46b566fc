// One small module in each layout, its bytes written out here by hand
// from the XM format: the module writer writes exactly these bytes, the
// converter's checks and the arranger's instrument reading read back the
// fields put in them, and a module player reads each as the same module.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "external_tools.h"
#include "module_check.h"
#include "module_instruments.h"
#include "process_runner.h"
#include "temp_dir.h"
#include "xm_module_writer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Bytes, or a text's characters, from an offset on; all else is 0.
struct Patch {
    std::size_t at;
    std::vector<int> bytes;
    std::string text = "";
};

void apply(Bytes& out, std::size_t base, const std::vector<Patch>& patches) {
    for (const Patch& p : patches) {
        for (std::size_t i = 0; i < p.bytes.size(); ++i) out.at(base + p.at + i) = static_cast<std::uint8_t>(p.bytes[i]);
        for (std::size_t i = 0; i < p.text.size(); ++i) out.at(base + p.at + i) = static_cast<std::uint8_t>(p.text[i]);
    }
}

// The module header with a compact order table of two positions (its
// size field says 22), without the version, which each case sets.
const std::vector<Patch> moduleHeader = {
    {0x00, {}, "Extended Module: "},
    {0x11, {}, "fields"},
    {0x25, {0x1A}},
    {0x26, {}, "Korvel Tools        "},
    {0x3C, {22, 0, 0, 0}},
    {0x40, {2, 0}},     // song length
    {0x42, {1, 0}},     // restart position
    {0x44, {1, 0}},     // channels
    {0x46, {1, 0}},     // patterns
    {0x48, {2, 0}},     // instruments
    {0x4A, {1, 0}},     // linear frequencies
    {0x4C, {3, 0}},     // speed
    {0x4E, {150, 0}},   // BPM
    {0x50, {0, 0}},     // the order table
};

// Two rows of one channel: C-4 of instrument 1, then an empty cell.
const std::vector<int> cells = {0x83, 49, 1, 0x80};
const std::vector<Patch> patternHeader = {{0, {9, 0, 0, 0}}, {5, {2, 0}}, {7, {4, 0}}, {9, cells}};
const std::vector<Patch> byteRowCountPatternHeader = {{0, {8, 0, 0, 0}}, {5, {1}}, {6, {4, 0}}, {8, cells}};

// Instrument 1 with the full header and one looped sample; its volume
// envelope has two points, (0, 64) and (10, 32).
const std::vector<Patch> leadInstrument = {
    {0, {0x07, 0x01, 0, 0}},  // 263
    {4, {}, "lead"},
    {27, {1, 0}},
    {29, {40, 0, 0, 0}},
    {129, {0, 0, 64, 0, 10, 0, 32, 0}},
    {225, {2}},
    {233, {1}},
};
const std::vector<Patch> sawSample = {
    {0, {3, 0, 0, 0}},  // length
    {4, {1, 0, 0, 0}},  // loop start
    {8, {2, 0, 0, 0}},  // loop length
    {12, {48}},         // volume
    {13, {7}},          // fine-tune
    {14, {1}},          // forward loop, 8-bit
    {15, {128}},        // panning
    {16, {0xFB}},       // relative note -5
    {18, {}, "saw"},
};
const std::vector<Patch> sawData = {{0, {0, 16, 16}}};  // 0, 16, 32 as deltas
// Instrument 2: no samples, so only size, name, type and count.
const std::vector<Patch> emptyInstrument = {{0, {29, 0, 0, 0}}, {4, {}, "empty"}};

struct Layout {
    std::uint16_t version;
    std::size_t pattern, lead, saw, empty, data, size;  // where each part starts, and the module's size
};

// 1.04 keeps each instrument after the patterns, its sample data after
// its headers; 1.03 and 1.02 keep the instrument headers before the
// patterns and the sample data after them, and 1.02 has 8-byte pattern
// headers.
const Layout layouts[] = {
    {0x0104, 82, 95, 358, 401, 398, 430},
    {0x0103, 414, 82, 345, 385, 427, 430},
    {0x0102, 414, 82, 345, 385, 426, 429},
};

Bytes handWritten(const Layout& l) {
    Bytes out(l.size, 0);
    apply(out, 0, moduleHeader);
    apply(out, 0, {{0x3A, {l.version & 0xFF, l.version >> 8}}});
    apply(out, l.pattern, l.version == 0x0102 ? byteRowCountPatternHeader : patternHeader);
    apply(out, l.lead, leadInstrument);
    apply(out, l.saw, sawSample);
    apply(out, l.empty, emptyInstrument);
    apply(out, l.data, sawData);
    return out;
}

XmModule described(std::uint16_t version) {
    XmModule m;
    m.name = "fields";
    m.version = version;
    m.channels = 1;
    m.restartPosition = 1;
    m.defaultTempo = 3;
    m.defaultBpm = 150;
    m.orders = {0, 0};
    m.compactHeader = true;
    XmPattern pattern;
    pattern.rows = 2;
    setCell(pattern, 1, 0, 0, {49, 1});
    m.patterns = {pattern};
    XmSample saw;
    saw.name = "saw";
    saw.data = {0, 16, 32};
    saw.loopStart = 1;
    saw.loopLength = 2;
    saw.volume = 48;
    saw.relativeNote = -5;
    saw.fineTune = 7;
    m.instruments = {{"lead", {saw}, {{0, 64}, {10, 32}}}, {"empty", {}, {}}};
    return m;
}

TEST(XmFormat, WriterWritesTheHandWrittenBytes) {
    for (const Layout& l : layouts) {
        SCOPED_TRACE(testing::Message() << std::hex << l.version);
        const Bytes expected = handWritten(l);
        const Bytes written = writeXmModule(described(l.version));
        ASSERT_EQ(written.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(written[i], expected[i]) << "at byte " << i;
    }
}

TEST(XmFormat, ReadersReadTheHandWrittenFields) {
    for (const Layout& l : layouts) {
        SCOPED_TRACE(testing::Message() << std::hex << l.version);
        const Bytes bytes = handWritten(l);
        const ModuleImage image{bytes.data(), bytes.size()};
        const ModuleCheck check = checkModule(image, 1);
        ASSERT_EQ(checkErrorLine(check.error), "");
        const ModuleHeader& h = check.layout.header;
        EXPECT_EQ(h.songLength, 2);
        EXPECT_EQ(h.restartPosition, 1);
        EXPECT_EQ(h.channelCount, 1);
        EXPECT_EQ(h.patternCount, 1);
        EXPECT_EQ(h.defaultTempo, 3);
        EXPECT_EQ(h.defaultBpm, 150);
        EXPECT_EQ(check.layout.format.instrumentsFirst, l.version <= 0x0103);
        EXPECT_EQ(check.layout.format.byteRowCount, l.version == 0x0102);
        EXPECT_EQ(check.layout.instrumentsOffset, l.lead);
        ASSERT_EQ(check.layout.patterns.size(), 1u);
        const PatternLocation& p = check.layout.patterns[0];
        EXPECT_EQ(p.rowCount, 2);
        EXPECT_EQ(p.dataOffset, l.pattern + (l.version == 0x0102 ? 8 : 9));
        EXPECT_EQ(p.dataEnd, p.dataOffset + 4);
        std::uint64_t offset = p.dataOffset;
        const PatternCell first = decodeCell(image, offset, p.dataEnd);
        EXPECT_EQ(first.note, 49);
        EXPECT_EQ(first.instrument, 1);

        const std::vector<ModuleInstrument> instruments = readInstruments(image, check.layout);
        ASSERT_EQ(instruments.size(), 2u);
        EXPECT_EQ(instruments[0].name, "lead");
        EXPECT_EQ(instruments[1].name, "empty");
        EXPECT_TRUE(instruments[1].samples.empty());
        ASSERT_EQ(instruments[0].envelope.size(), 2u);
        EXPECT_EQ(instruments[0].envelope[1].tick, 10);
        EXPECT_EQ(instruments[0].envelope[1].volume, 32);
        ASSERT_EQ(instruments[0].samples.size(), 1u);
        const ModuleSample& s = instruments[0].samples[0];
        EXPECT_EQ(s.name, "saw");
        EXPECT_EQ(s.frames, 3u);
        EXPECT_TRUE(s.looped);
        EXPECT_FALSE(s.pingPong);
        EXPECT_EQ(s.loopStart, 1u);
        EXPECT_EQ(s.loopFrames, 2u);
        EXPECT_EQ(s.volume, 48);
        EXPECT_EQ(s.fineTune, 7);
        EXPECT_EQ(s.relativeNote, -5);
        EXPECT_EQ(s.sound, (std::vector<float>{0.0f, 0.125f, 0.25f}));
    }
}

// A module player reads the hand-written bytes as the module they describe.
TEST(XmFormat, ModulePlayerReadsTheHandWrittenModule) {
    REQUIRE_TOOL(openmpt123, "openmpt123");
    TempDir dir;
    for (const Layout& l : layouts) {
        SCOPED_TRACE(testing::Message() << std::hex << l.version);
        writeFile(dir.file("fields.xm"), handWritten(l));
        const ProcessResult info = runProcess(openmpt123, {"--info", "--message", dir.file("fields.xm")});
        ASSERT_EQ(info.status, 0) << info.err;
        for (const char* line : {"Title......: fields\n", "Tracker....: Korvel Tools\n", "Channels...: 1\n",
                                 "Orders.....: 2\n", "Patterns...: 1\n", "Instruments: 2\n", "Samples....: 1\n",
                                 "Message....: lead\n", "           : empty\n"})
            EXPECT_NE(info.out.find(line), std::string::npos) << line << info.out;
    }
}

}  // namespace
