/*
 * Builds the bytes a song's source assembles to, and counts them without building them.
 * patternDataOf lays the patterns end to end and records where each starts; songDataAt turns those
 * offsets into addresses and puts the order list in front. The size functions and the byte
 * builders describe one layout, so a change to either must be made in both.
 */
#include "song.h"

#include "pattern_label.h"

std::string patternName(const SongPattern& pattern) {
    const std::string_view label = pattern.label;
    // A label that is only the prefix is kept whole, since cutting it would leave an empty name.
    const bool written = label.substr(0, patternLabelPrefix.size()) == patternLabelPrefix &&
                         label.size() > patternLabelPrefix.size();
    return std::string(written ? label.substr(patternLabelPrefix.size()) : label);
}

std::uint64_t patternDataSize(const SongPattern& pattern) {
    std::uint64_t drumRows = 0;
    for (const SongRow& row : pattern.rows) drumRows += row.hasDrum;
    return patternDataSize(pattern.rows.size(), drumRows);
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

namespace {

void appendWord(std::vector<std::uint8_t>& bytes, std::uint32_t word) {
    bytes.push_back(static_cast<std::uint8_t>(word & 0xFFu));
    bytes.push_back(static_cast<std::uint8_t>((word >> 8) & 0xFFu));
}

}  // namespace

std::vector<std::uint8_t> songDataAt(const Song& song, std::uint16_t address) {
    // The patterns land after the order list, its 0 and its loop word.
    const PatternData patterns = patternDataOf(song);
    // With 3 positions at address 32768 the list takes 2 * (3 + 2) = 10 bytes, so the first
    // pattern lands at 32778.
    const std::uint32_t first = address + static_cast<std::uint32_t>(orderDataSize(song));
    std::vector<std::uint8_t> data;
    data.reserve(static_cast<std::size_t>(orderDataSize(song)) + patterns.bytes.size());
    for (std::uint32_t pattern : song.order)
        appendWord(data, pattern == noPattern ? 0 : first + static_cast<std::uint32_t>(patterns.patternStart[pattern]));
    appendWord(data, 0);
    // Points into the order list itself: loop position 2 lies 4 bytes past address.
    appendWord(data, address + static_cast<std::uint32_t>(orderEntryBytes * song.loopPosition));
    data.insert(data.end(), patterns.bytes.begin(), patterns.bytes.end());
    return data;
}
