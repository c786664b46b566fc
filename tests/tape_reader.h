// TAP images read by libspectrum, the library emulators load tapes with:
// each block's bytes as a real reader finds them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The blocks of the image at path, in order; false in ok when libspectrum
// refuses the image.
struct TapeBlocks {
    bool ok = false;
    std::vector<std::vector<std::uint8_t>> blocks;
};

TapeBlocks readTapeBlocks(const std::string& path);
