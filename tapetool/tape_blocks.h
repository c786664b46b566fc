// Blocks of a ZX Spectrum TAP image: each block is stored as a record, a
// 16-bit little-endian length followed by that many bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>

constexpr std::size_t blockBufferSize = 65536;
constexpr std::size_t dataBlockPayloadLimit = 65533;  // flag + payload + checksum fit 16 bits
constexpr std::size_t rawBlockPayloadLimit = 65535;
constexpr std::size_t headerBlockLength = 19;

constexpr std::uint8_t headerFlag = 0x00;
constexpr std::uint8_t dataFlag = 0xFF;
constexpr std::uint8_t programType = 0;
constexpr std::uint8_t bytesType = 3;
constexpr std::uint16_t noAutostart = 0x8000;

// The 17 bytes between a header block's flag and its checksum.
struct TapeHeader {
    std::uint8_t type;
    std::array<std::uint8_t, 10> name;
    std::uint16_t dataLength;
    std::uint16_t param1;
    std::uint16_t param2;
};

using HeaderBlock = std::array<std::uint8_t, headerBlockLength>;

// The one buffer in which a data or raw block is assembled in place.
struct BlockBuffer {
    std::uint8_t bytes[blockBufferSize];
};

// XOR of the first count bytes; 0 when count is 0 or less.
std::uint8_t xorChecksum(const std::uint8_t* bytes, long count);

HeaderBlock makeHeaderBlock(const TapeHeader& header);

// A program file's header: autostart at the low 16 bits of start, or none
// when start is absent or negative.
TapeHeader makeBasicHeader(const char* tapeName, std::uint16_t length, std::optional<std::int32_t> start);

// A bytes file's header, loading at the low 16 bits of address.
TapeHeader makeCodeHeader(const char* tapeName, std::uint16_t length, std::int32_t address);

// Completes the data block whose payload of length bytes stands in the
// buffer from offset 1; gives the block's length, length + 2.
std::size_t makeDataBlock(BlockBuffer& buffer, std::size_t length);

// Writes one record; false when the stream refused a byte.
bool writeTapeRecord(std::FILE* out, const std::uint8_t* block, std::size_t length);

enum class ImageKind { Headerless, Raw, Basic, Code };

// Where the payload stands in the block buffer, and how long it may be.
std::size_t payloadOffset(ImageKind kind);
std::size_t payloadLimit(ImageKind kind);

// Writes the records of one image whose payload of length bytes (within
// the kind's limit) stands in the buffer at the kind's offset. start is the
// basic file's autostart line or the code file's load address.
bool writeTapeImage(std::FILE* out, ImageKind kind, const char* tapeName, std::optional<std::int32_t> start,
                    BlockBuffer& buffer, std::size_t length);
