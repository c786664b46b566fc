/*
 * Checks the bytes of tape images and the header fields, checksums and size limits behind them.
 * The helper image places a payload in the one shared buffer, has writeTapeImage write to a memory
 * stream and returns the bytes for comparison. Other tests call the header makers and xorChecksum
 * directly. The buffer keeps old contents between calls, so the length passed along must decide
 * what is written.
 */
#include "tape_blocks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Shared by every call of image, which overwrites only as many bytes as its payload has.
BlockBuffer buffer;

// The image that writeTapeImage writes for payload.
Bytes image(ImageKind kind, const Bytes& payload, const char* name = "", std::optional<std::int32_t> start = {}) {
    // writeTapeImage is given only the payload's length, so the bytes must already stand at the
    // offset that belongs to this kind.
    std::copy(payload.begin(), payload.end(), buffer.bytes + payloadOffset(kind));
    char* data = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&data, &size);
    EXPECT_TRUE(writeTapeImage(out, kind, name, start, buffer, payload.size()));
    // Closing the stream makes data and size final, so it must come before they are read. The
    // memory then belongs to this function, which frees it after copying.
    std::fclose(out);
    Bytes bytes(data, data + size);
    std::free(data);
    return bytes;
}

// Two length bytes plus a 19-byte block: flag, type, ten name bytes, three 16-bit words and the
// checksum. The image must hold at least 21 bytes.
Bytes headerRecord(const Bytes& image) { return Bytes(image.begin(), image.begin() + 21); }

TEST(TapeImage, CodeFileOfTheWorkedExample) {
    // Words are stored low byte first: 0x40, 0x9C is 40000. The first length, 0x13, counts the 19
    // header bytes after it. The second, 5, counts flag, three data bytes and checksum. FF ^ 01 ^
    // 02 ^ 03 is FF again.
    const Bytes expected = {0x13, 0x00, 0x00, 0x03, 'd',  'e',  'm',  'o',  ' ',  ' ',  ' ',  ' ',  ' ',  ' ',
                            0x03, 0x00, 0x40, 0x9C, 0x00, 0x80, 0x5F, 0x05, 0x00, 0xFF, 0x01, 0x02, 0x03, 0xFF};
    EXPECT_EQ(image(ImageKind::Code, {1, 2, 3}, "demo", 40000), expected);
}

TEST(TapeImage, HeaderlessAndRawBlocks) {
    // Headerless still adds a flag and a checksum, so its length is the payload plus 2. Raw adds
    // neither, and an empty raw payload leaves just a zero length.
    EXPECT_EQ(image(ImageKind::Headerless, {1, 2, 3}), (Bytes{0x05, 0x00, 0xFF, 0x01, 0x02, 0x03, 0xFF}));
    EXPECT_EQ(image(ImageKind::Raw, {1, 2, 3}), (Bytes{0x03, 0x00, 0x01, 0x02, 0x03}));
    EXPECT_EQ(image(ImageKind::Headerless, {}), (Bytes{0x02, 0x00, 0xFF, 0xFF}));
    EXPECT_EQ(image(ImageKind::Raw, {}), (Bytes{0x00, 0x00}));
}

TEST(TapeImage, BasicFileHeaderWithAndWithoutAutostart) {
    const Bytes payload(6, 0x55);
    const Bytes withStart = {0x13, 0x00, 0x00, 0x00, 'l',  'o',  'a',  'd',  'e',  'r', ' ',
                             ' ',  ' ',  ' ',  0x06, 0x00, 0x0A, 0x00, 0x06, 0x00, 0x1B};
    EXPECT_EQ(headerRecord(image(ImageKind::Basic, payload, "loader", 10)), withStart);

    Bytes withoutStart = withStart;
    // No autostart is stored as 0x8000. The checksum follows from the changed bytes: 1B ^ 0A ^ 80
    // = 91. A negative start gives the same record as none.
    withoutStart[16] = 0x00;
    withoutStart[17] = 0x80;
    withoutStart[20] = 0x91;
    EXPECT_EQ(headerRecord(image(ImageKind::Basic, payload, "loader")), withoutStart);
    EXPECT_EQ(headerRecord(image(ImageKind::Basic, payload, "loader", -5)), withoutStart);
    EXPECT_EQ(headerRecord(image(ImageKind::Basic, payload, "loader", 32768)), withoutStart);
    EXPECT_EQ(image(ImageKind::Basic, payload, "loader").size(), payload.size() + 25);
}

TEST(TapeImage, EmptyPayloadWithHeader) {
    Bytes basic = image(ImageKind::Basic, {}, "e");
    // Stops the test here if the size is wrong, since the lines below index into the image.
    ASSERT_EQ(basic.size(), 25u);
    EXPECT_EQ(basic[14], 0);  // dataLength
    EXPECT_EQ(basic[15], 0);
    EXPECT_EQ(basic[18], 0);  // param2
    EXPECT_EQ(basic[19], 0);
    EXPECT_EQ(Bytes(basic.begin() + 21, basic.end()), (Bytes{0x02, 0x00, 0xFF, 0xFF}));
}

TEST(TapeImage, LargestPayloads) {
    // Parentheses make this many copies of one byte; braces would make a list of two values. The
    // limit is 65,533 because flag and checksum must also fit the 16-bit block length.
    Bytes code = image(ImageKind::Code, Bytes(dataBlockPayloadLimit, 0x01), "big", 0);
    ASSERT_EQ(code.size(), 65533u + 25);
    EXPECT_EQ(code[14], 0xFD);  // dataLength 65,533
    EXPECT_EQ(code[15], 0xFF);
    EXPECT_EQ(code[21], 0xFF);  // data block length 65,535
    EXPECT_EQ(code[22], 0xFF);
    EXPECT_EQ(code.back(), 0xFF ^ 0x01);  // an odd count of 0x01 bytes

    // Without flag and checksum, a raw payload can use the full 65,535.
    Bytes raw = image(ImageKind::Raw, Bytes(rawBlockPayloadLimit, 0x7E));
    ASSERT_EQ(raw.size(), 65537u);
    EXPECT_EQ(raw[0], 0xFF);
    EXPECT_EQ(raw[1], 0xFF);
    EXPECT_EQ(raw.back(), 0x7E);
}

TEST(TapeHeaderFields, TapeNameIsPaddedOrCut) {
    auto name = [](const char* text) {
        std::array<std::uint8_t, 10> field = makeCodeHeader(text, 0, 0).name;
        // The field is ten bytes with no terminator, so the string is built from its range.
        return std::string(field.begin(), field.end());
    };
    EXPECT_EQ(name(""), "          ");
    EXPECT_EQ(name("Tune"), "Tune      ");
    EXPECT_EQ(name("exactly10!"), "exactly10!");
    EXPECT_EQ(name("abcdefghijklmno"), "abcdefghij");
}

TEST(TapeHeaderFields, StartValuesAreReducedTo16Bits) {
    struct Case {
        std::int32_t start;
        std::uint16_t codeParam1;
        std::uint16_t basicParam1;
    };
    // 65546 - 65536 = 10, so large values wrap. Negative ones differ by kind: -1 becomes 0xFFFF
    // for code, but 0x8000, no autostart, for BASIC.
    const Case cases[] = {
        {10, 0x000A, 0x000A}, {0, 0x0000, 0x0000},      {65546, 0x000A, 0x000A}, {32768, 0x8000, 0x8000},
        {-1, 0xFFFF, 0x8000}, {40000, 0x9C40, 0x9C40}, {65536, 0x0000, 0x0000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        TapeHeader code = makeCodeHeader("x", 7, c.start);
        EXPECT_EQ(code.type, 3);
        EXPECT_EQ(code.param1, c.codeParam1);
        EXPECT_EQ(code.param2, 0x8000);
        TapeHeader basic = makeBasicHeader("x", 7, c.start);
        EXPECT_EQ(basic.type, 0);
        EXPECT_EQ(basic.param1, c.basicParam1);
        EXPECT_EQ(basic.param2, 7);
    }
    EXPECT_EQ(makeBasicHeader("x", 7, std::nullopt).param1, 0x8000);
}

TEST(TapeChecksum, CoversOnlyItsOwnBlock) {
    const std::uint8_t bytes[] = {0xFF, 0x01, 0x02, 0x03};
    EXPECT_EQ(xorChecksum(bytes, 4), 0xFF);
    EXPECT_EQ(xorChecksum(bytes, 0), 0);
    // A count of zero or less reads nothing and gives 0.
    EXPECT_EQ(xorChecksum(bytes, -3), 0);

    Bytes first = image(ImageKind::Code, {1, 2, 3}, "same", 1);
    Bytes second = image(ImageKind::Code, {9, 8, 7}, "same", 1);
    // Name, length and start are equal, so only the data block's checksum may differ: FF ^ 09 ^ 08
    // ^ 07 = F9 against FF.
    EXPECT_EQ(headerRecord(first), headerRecord(second));
    EXPECT_NE(first.back(), second.back());
}

}  // namespace
