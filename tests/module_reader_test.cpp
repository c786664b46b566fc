/*
 * Checks the module reading functions against XM files built in memory by writeXmModule and
 * against short byte strings written by hand. A test wraps its bytes as an image, then reads the
 * signature, header fields, order entries, pattern positions or cells from it. The pattern tests
 * chain two calls: locatePattern gives a data offset and a data end, and decodeCell takes both,
 * moving the offset past the cell it read. Expected offsets and lengths are worked out by hand, so
 * a change in the writer can break these tests as well as one in the reader.
 */
#include "module_reader.h"

#include <gtest/gtest.h>

#include <vector>

#include "pattern_locator.h"
#include "xm_module_writer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The image is made from the vector's pointer and size, so keep the vector alive and its size
// unchanged while the image is in use.
ModuleImage imageOf(const Bytes& bytes) { return {bytes.data(), bytes.size()}; }

TEST(ModuleSignature, MustMatchExactly) {
    const Bytes module = writeXmModule(XmModule{});
    EXPECT_TRUE(hasModuleSignature(imageOf(module)));
    // Each text misses in one way: a small m, a wrong last character, a missing last character,
    // and no bytes at all.
    for (const char* text : {"Extended module: ", "Extended Module:_", "Extended Module:", ""}) {
        Bytes bytes(text, text + std::string(text).size());
        SCOPED_TRACE(text);
        EXPECT_FALSE(hasModuleSignature(imageOf(bytes)));
    }
}

TEST(ModuleHeaderFields, AreReadLittleEndian) {
    XmModule m;
    // The two bytes of each value differ, so swapped bytes show: 0x0120 read the wrong way round
    // would be 0x2001. 0xFF06 also has its top bit set and would turn negative as a signed 16-bit
    // number.
    m.channels = 0x0120;
    m.restartPosition = 0x0302;
    m.defaultTempo = 0x0504;
    m.defaultBpm = 0xFF06;
    m.orders = {7, 9};
    m.patternCount = 0x1234;
    const Bytes bytes = writeXmModule(m);
    const ModuleHeader h = readModuleHeader(imageOf(bytes));
    EXPECT_EQ(h.songLength, 2);
    EXPECT_EQ(h.restartPosition, 0x0302);
    EXPECT_EQ(h.channelCount, 0x0120);
    EXPECT_EQ(h.patternCount, 0x1234);
    EXPECT_EQ(h.defaultTempo, 0x0504);
    EXPECT_EQ(h.defaultBpm, 0xFF06);
    EXPECT_EQ(orderEntry(imageOf(bytes), 0), 7);
    EXPECT_EQ(orderEntry(imageOf(bytes), 1), 9);
}

TEST(CellDecoding, FlagBytesAndUnpackedCells) {
    struct Case {
        Bytes bytes;
        PatternCell cell;
        std::uint64_t length;
    };
    // With bit 7 set, the first byte is a set of flags: bits 0 to 4 announce note, instrument,
    // volume, effect type and effect parameter, in that order. 0x9A has bits 1, 3 and 4, so 2,
    // 0x0E and 0x5F are instrument, type and parameter, four bytes in all. Bits 5 and 6 change
    // nothing, as 0xE1 against 0x81 shows. With bit 7 clear, the byte is itself the note of a
    // five-byte cell. The expected cells list volume last, unlike the bytes.
    const Case cases[] = {
        {{0x80}, {0, 0, 0, 0, 0}, 1},
        {{0x84, 0x40}, {0, 0, 0, 0, 0x40}, 2},
        {{0x9F, 49, 1, 0x40, 0x0F, 0x20}, {49, 1, 0x0F, 0x20, 0x40}, 6},
        {{0xE1, 61}, {61, 0, 0, 0, 0}, 2},
        {{0x81, 61}, {61, 0, 0, 0, 0}, 2},
        {{0x9A, 2, 0x0E, 0x5F}, {0, 2, 0x0E, 0x5F, 0}, 4},
        {{0x90, 0x33}, {0, 0, 0, 0x33, 0}, 2},
        {{0, 3, 0x40, 0x0F, 6}, {0, 3, 0x0F, 6, 0x40}, 5},
        {{97, 0, 0, 0, 0}, {97, 0, 0, 0, 0}, 5},
        {{49, 1, 0x40, 0x0E, 0x58}, {49, 1, 0x0E, 0x58, 0x40}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "first byte " << int(c.bytes[0]));
        Bytes bytes = c.bytes;
        bytes.push_back(0xAA);  // a byte after the cell, never read as part of it
        std::uint64_t offset = 0;
        PatternCell cell = decodeCell(imageOf(bytes), offset, bytes.size());
        EXPECT_EQ(cell.note, c.cell.note);
        EXPECT_EQ(cell.instrument, c.cell.instrument);
        EXPECT_EQ(cell.effectType, c.cell.effectType);
        EXPECT_EQ(cell.effectParam, c.cell.effectParam);
        EXPECT_EQ(cell.volume, c.cell.volume);
        EXPECT_EQ(offset, c.length);
    }
}

TEST(CellDecoding, BytesAtOrPastTheDataEndReadAsZero) {
    const Bytes bytes = {0x9F, 49, 1, 0x40, 0x0F, 0x20, 0x81, 50};
    std::uint64_t offset = 0;
    // The data ends inside the first cell: the missing fields are 0.
    PatternCell cut = decodeCell(imageOf(bytes), offset, 3);
    EXPECT_EQ(cut.note, 49);
    EXPECT_EQ(cut.instrument, 1);
    EXPECT_EQ(cut.effectType, 0);
    EXPECT_EQ(cut.effectParam, 0);
    // The offset moves on by the full length the flags announce, 6, although the data ended at 3.
    EXPECT_EQ(offset, 6u);
    // Past the end a cell reads as an unpacked empty one, five bytes long.
    PatternCell past = decodeCell(imageOf(bytes), offset, 3);
    // The bytes at offset 6 would decode as note 50 if the data end were ignored. The first byte
    // reads as 0 instead, which means an unpacked cell, so the offset goes from 6 to 11.
    EXPECT_EQ(past.note, 0);
    EXPECT_EQ(offset, 11u);
    // And past the image itself likewise.
    offset = 1000;
    // Here the given data end lies beyond the image too, so the image's own size has to stop the
    // read.
    EXPECT_EQ(decodeCell(imageOf(bytes), offset, 5000).note, 0);
}

// Cells are numbered along the rows: with 8 channels, index 3 is row 0, channel 3, and index 8 is
// row 1, channel 0.
XmPattern patternOf(int rows, int channels, std::vector<std::pair<int, XmCell>> cells = {}) {
    XmPattern p;
    p.rows = rows;
    for (auto& [index, cell] : cells) setCell(p, channels, index / channels, index % channels, cell);
    return p;
}

// A pattern is found by walking over those before it, so one wrong header or data size shifts all
// that follow. The four patterns vary what the walk depends on: a packed one, one without rows and
// with a 12-byte header, an unpacked one with an odd packing type, and a full one.
TEST(PatternLocation, WalksHeadersOfDifferentSizes) {
    for (bool compact : {false, true}) {
        SCOPED_TRACE(compact ? "compact header" : "header size 276");
        XmModule m;
        m.compactHeader = compact;
        m.orders = {0, 1, 2, 3};
        m.patterns = {patternOf(4, 8, {{3, {49, 1}}}), patternOf(0, 8), patternOf(2, 8, {{0, {61, 1, 0, 0xF, 3}}}),
                      patternOf(64, 8)};
        m.patterns[1].headerLength = 12;
        m.patterns[2].packed = false;
        m.patterns[2].packingType = 0x55;
        const Bytes bytes = writeXmModule(m);
        const ModuleImage image = imageOf(bytes);

        // The usual start is 0x3C + 276 = 0x150. The compact header keeps 4 of the 256 order
        // bytes, so 276 shrinks to 24.
        const std::uint64_t first = compact ? 0x3C + 24 : 0x150;
        EXPECT_EQ(firstPatternOffset(image), first);
        const PatternLocation p0 = locatePattern(image, 0);
        EXPECT_EQ(p0.rowCount, 4);
        EXPECT_EQ(p0.dataOffset, first + 9);
        EXPECT_EQ(p0.dataEnd, first + 9 + 34);  // 31 empty cells of one byte, one of three
        const PatternLocation p1 = locatePattern(image, 1);
        EXPECT_EQ(p1.rowCount, 0);
        EXPECT_EQ(p1.dataOffset, p0.dataEnd + 12);
        EXPECT_EQ(p1.dataEnd, p1.dataOffset);
        const PatternLocation p2 = locatePattern(image, 2);
        EXPECT_EQ(p2.rowCount, 2);
        EXPECT_EQ(p2.dataEnd - p2.dataOffset, 2u * 8 * 5);
        std::uint64_t offset = p2.dataOffset;
        PatternCell cell = decodeCell(image, offset, p2.dataEnd);
        EXPECT_EQ(cell.note, 61);
        EXPECT_EQ(cell.effectParam, 3);
        const PatternLocation p3 = locatePattern(image, 3);
        EXPECT_EQ(p3.rowCount, 64);
        // The last pattern must end exactly with the file, which catches any error added up on the
        // way.
        EXPECT_EQ(p3.dataEnd, bytes.size());
    }
}

TEST(PatternLocation, EmptyPatternStoredWithoutDataReadsOnlyEmptyCells) {
    XmModule m;
    m.patterns = {patternOf(64, 8), patternOf(1, 8, {{0, {49, 1, 0, 0x0F, 0x07}}})};
    // The row count stays 64 while the stored data is empty.
    m.patterns[0].data = Bytes{};
    const Bytes bytes = writeXmModule(m);
    const ModuleImage image = imageOf(bytes);
    const PatternLocation empty = locatePattern(image, 0);
    EXPECT_EQ(empty.dataEnd, empty.dataOffset);
    std::uint64_t offset = empty.dataOffset;
    // The offset runs on into the next pattern's bytes, five per cell, and the data end alone
    // keeps them from being read as cells. That is why the offset is set afresh for the next
    // pattern below.
    for (int i = 0; i < 64 * 8; ++i) {
        PatternCell cell = decodeCell(image, offset, empty.dataEnd);
        ASSERT_EQ(cell.note | cell.instrument | cell.effectType | cell.effectParam, 0) << "cell " << i;
    }
    const PatternLocation next = locatePattern(image, 1);
    offset = next.dataOffset;
    EXPECT_EQ(decodeCell(image, offset, next.dataEnd).note, 49);
}

}  // namespace
