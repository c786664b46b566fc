/*
 * Builds tape blocks in memory and writes them as length-prefixed records. writeTapeImage drives
 * the rest: a raw image is one record of the buffer as it stands, a headerless one is a data
 * block, and basic and code files put a header block ahead of that data block. The payload must
 * already stand at payloadOffset, because the data block is completed around it without moving it.
 */
#include "tape_blocks.h"

#include <cstring>

#include "little_endian.h"

namespace {

// Pads with spaces to ten bytes and cuts anything longer, with no terminating zero: "abc" is
// followed by seven spaces.
std::array<std::uint8_t, 10> tapeName(const char* text) {
    std::array<std::uint8_t, 10> name;
    name.fill(' ');
    std::size_t length = std::strlen(text);
    std::memcpy(name.data(), text, length < name.size() ? length : name.size());
    return name;
}

std::uint16_t low16(std::int32_t value) { return static_cast<std::uint16_t>(static_cast<std::uint32_t>(value) & 0xFFFF); }

}  // namespace

std::uint8_t xorChecksum(const std::uint8_t* bytes, long count) {
    std::uint8_t sum = 0;
    for (long i = 0; i < count; ++i) sum ^= bytes[i];
    return sum;
}

HeaderBlock makeHeaderBlock(const TapeHeader& header) {
    HeaderBlock block;
    block[0] = headerFlag;
    block[1] = header.type;
    std::memcpy(&block[2], header.name.data(), header.name.size());
    putWordLE(&block[12], header.dataLength);
    putWordLE(&block[14], header.param1);
    putWordLE(&block[16], header.param2);
    // Covers the flag and the 17 header bytes, so it must come after every other field is set.
    block[18] = xorChecksum(block.data(), 18);
    return block;
}

TapeHeader makeBasicHeader(const char* tapeNameText, std::uint16_t length, std::optional<std::int32_t> start) {
    std::uint16_t autostart = start && *start >= 0 ? low16(*start) : noAutostart;
    // The second length is where the program's variables would begin; being equal to the whole
    // length, it says that none are saved.
    return {programType, tapeName(tapeNameText), length, autostart, length};
}

TapeHeader makeCodeHeader(const char* tapeNameText, std::uint16_t length, std::int32_t address) {
    return {bytesType, tapeName(tapeNameText), length, low16(address), noAutostart};
}

std::size_t makeDataBlock(BlockBuffer& buffer, std::size_t length) {
    buffer.bytes[0] = dataFlag;
    // With a payload of 3 bytes, the sum covers bytes 0 to 3, flag included, and goes to byte 4,
    // making a block of 5.
    buffer.bytes[length + 1] = xorChecksum(buffer.bytes, static_cast<long>(length + 1));
    return length + 2;
}

bool writeTapeRecord(std::FILE* out, const std::uint8_t* block, std::size_t length) {
    std::uint8_t prefix[2];
    putWordLE(prefix, static_cast<std::uint16_t>(length));
    if (std::fwrite(prefix, 1, sizeof prefix, out) != sizeof prefix) return false;
    return length == 0 || std::fwrite(block, 1, length, out) == length;
}

std::size_t payloadOffset(ImageKind kind) { return kind == ImageKind::Raw ? 0 : 1; }

std::size_t payloadLimit(ImageKind kind) { return kind == ImageKind::Raw ? rawBlockPayloadLimit : dataBlockPayloadLimit; }

bool writeTapeImage(std::FILE* out, ImageKind kind, const char* tapeName, std::optional<std::int32_t> start,
                    BlockBuffer& buffer, std::size_t length) {
    if (kind == ImageKind::Raw) return writeTapeRecord(out, buffer.bytes, length);
    // Loses nothing, as a payload within dataBlockPayloadLimit fits 16 bits.
    std::uint16_t dataLength = static_cast<std::uint16_t>(length);
    if (kind == ImageKind::Basic || kind == ImageKind::Code) {
        TapeHeader header = kind == ImageKind::Basic ? makeBasicHeader(tapeName, dataLength, start)
                                                     : makeCodeHeader(tapeName, dataLength, start.value_or(0));
        HeaderBlock block = makeHeaderBlock(header);
        if (!writeTapeRecord(out, block.data(), block.size())) return false;
    }
    return writeTapeRecord(out, buffer.bytes, makeDataBlock(buffer, length));
}
