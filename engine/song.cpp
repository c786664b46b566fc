/*
 * Builds the patterns' bytes as they follow the order list, and counts them without building them.
 * The counting and the building each spell out the same layout, so a change to one has to be made
 * in the other as well.
 */
#include "song.h"

#include "pattern_label.h"

std::string patternName(const SongPattern& pattern) {
    const std::string_view label = pattern.label;
    // A label that is only ".p" counts as another form and stays whole, since cutting it would
    // leave no name.
    const bool written = label.substr(0, patternLabelPrefix.size()) == patternLabelPrefix &&
                         label.size() > patternLabelPrefix.size();
    return std::string(written ? label.substr(patternLabelPrefix.size()) : label);
}

std::uint64_t patternDataSize(const SongPattern& pattern) {
    // A pattern of two rows, one with a drum, takes 3 + 9 + 8 = 20 bytes.
    std::uint64_t size = 2 + 1;  // the tempo word and the end marker
    for (const SongRow& row : pattern.rows) size += row.hasDrum ? 1 + toneChannels : toneChannels;
    return size;
}

std::uint64_t songDataSize(const Song& song) {
    std::uint64_t size = orderDataSize(song);
    for (const SongPattern& pattern : song.patterns) size += patternDataSize(pattern);
    return size;
}

PatternData patternDataOf(const Song& song) {
    PatternData data;
    data.patternStart.reserve(song.patterns.size());
    for (const SongPattern& pattern : song.patterns) {
        data.patternStart.push_back(data.bytes.size());
        // Low byte first, as the Z80 keeps words: 0x0114 goes in as 14, then 01.
        data.bytes.push_back(static_cast<std::uint8_t>(pattern.tempoWord & 0xFFu));
        data.bytes.push_back(static_cast<std::uint8_t>(pattern.tempoWord >> 8));
        for (const SongRow& row : pattern.rows) {
            if (row.hasDrum) data.bytes.push_back(row.drum);
            data.bytes.insert(data.bytes.end(), row.values.begin(), row.values.end());
        }
        data.bytes.push_back(song.edition->endMarker);
    }
    return data;
}
