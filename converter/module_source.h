// A module's bytes read from its file only as far as the checks and the
// conversion need them: the header, the order table and the patterns;
// the instruments and samples after them are never read.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "module_reader.h"

struct ModuleSource {
    std::FILE* in = nullptr;  // read on demand; null when bytes hold all there is
    std::vector<std::uint8_t> bytes;
    bool ended = false;       // the file has no more bytes
    bool readFailed = false;  // the file could not be read to where it was asked
};

// A source over a file opened for binary reading.
ModuleSource moduleSourceOf(std::FILE* in);

// Reads on until the first end bytes are in; false when the file ends or
// fails before that.
bool reachBytes(ModuleSource& source, std::uint64_t end);

inline ModuleImage imageOf(const ModuleSource& source) { return {source.bytes.data(), source.bytes.size()}; }
