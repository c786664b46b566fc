#include "song.h"

const SongPattern* findPattern(const Song& song, int number) {
    for (const SongPattern& pattern : song.patterns)
        if (pattern.number == number) return &pattern;
    return nullptr;
}

std::uint64_t songDataSize(const Song& song) {
    std::uint64_t size = 2 * (song.order.size() + 2);
    for (const SongPattern& pattern : song.patterns) {
        size += 2 + 1;
        for (const SongRow& row : pattern.rows) size += row.hasDrum ? 9 : 8;
    }
    return size;
}

const char* editionName(Edition edition) { return edition == Edition::A ? "A" : "B"; }
