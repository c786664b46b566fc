// A stream that reads a few bytes already taken from another stream, then
// the rest of that stream: how a song source is read after its first bytes
// told it from a module, from a pipe as from a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Takes rest: closing the new stream closes it. Null when it cannot be made.
std::FILE* prefixedStream(const std::uint8_t* prefix, std::size_t length, std::FILE* rest);
