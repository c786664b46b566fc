/*
 * Decodes a pattern into one flat array of cells when first asked for it, and hands out pointers
 * into that array.
 */
#include "pattern_cells.h"

const PatternCell* PatternCells::row(int pattern, int row) {
    if (pattern >= static_cast<int>(layout.patterns.size())) return nullptr;
    std::vector<PatternCell>& cells = decoded[static_cast<std::size_t>(pattern)];
    const PatternLocation& location = layout.patterns[static_cast<std::size_t>(pattern)];
    const auto channels = static_cast<std::size_t>(layout.header.channelCount);
    if (cells.empty()) {
        std::uint64_t offset = location.dataOffset;
        for (int r = 0; r < location.rowCount && offset < location.dataEnd; ++r)
            for (std::size_t c = 0; c < channels; ++c)
                cells.push_back(offset < location.dataEnd ? decodeCell(image, offset, location.dataEnd)
                                                          : PatternCell{0, 0, 0, 0, 0});
    }
    // With 4 channels and data ending inside row 10, blank cells complete that row to 44 cells, so
    // row 11 would start at 44 and gives null.
    const std::size_t first = static_cast<std::size_t>(row) * channels;
    return first < cells.size() ? cells.data() + first : nullptr;
}
