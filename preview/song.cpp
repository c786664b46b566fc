#include "song.h"

std::string patternName(const SongPattern& pattern) {
    return pattern.label.size() > 2 ? pattern.label.substr(2) : pattern.label;
}

std::uint64_t songDataSize(const Song& song) {
    std::uint64_t size = 2 * (song.order.size() + 2);
    for (const SongPattern& pattern : song.patterns) {
        size += 2 + 1;
        for (const SongRow& row : pattern.rows) size += row.hasDrum ? 9 : 8;
    }
    return size;
}
