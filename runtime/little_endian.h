// Multi-byte fields of XM and TAP files are little-endian: the low byte first.
#pragma once

#include <cstdint>

inline void putWordLE(std::uint8_t* at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value & 0xFF);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

inline void putLongLE(std::uint8_t* at, std::uint32_t value) {
    putWordLE(at, static_cast<std::uint16_t>(value & 0xFFFF));
    putWordLE(at + 2, static_cast<std::uint16_t>(value >> 16));
}
