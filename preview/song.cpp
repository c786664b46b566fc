/*
 * Gives a pattern's display name and the size of the assembled song.
 */
#include "song.h"

#include "pattern_label.h"

std::string patternName(const SongPattern& pattern) {
    const std::string_view label = pattern.label;
    return std::string(label.substr(0, patternLabelPrefix.size()) == patternLabelPrefix && label.size() > patternLabelPrefix.size()
                           ? label.substr(patternLabelPrefix.size())
                           : label);
}

std::uint64_t songDataSize(const Song& song) {
    // One order position and one pattern with a single drum row give 6 + 3 + 9 = 18 bytes.
    std::uint64_t size = 2 * (song.order.size() + 2);
    for (const SongPattern& pattern : song.patterns) {
        size += 2 + 1;
        for (const SongRow& row : pattern.rows) size += row.hasDrum ? 9 : 8;
    }
    return size;
}
