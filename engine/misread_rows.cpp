/*
 * Judges a row by its first byte alone: the drum byte where it has one, otherwise the first
 * channel's value, which must start a note.
 */
#include "misread_rows.h"

bool isMisread(const EditionProfile& edition, const SongRow& row) {
    if (row.hasDrum) return drumIndex(edition, row.drum) < 0;
    return rowStartOf(edition, row.values[0]) != RowStart::Note;
}

std::vector<MisreadRow> misreadRows(const Song& song) {
    std::vector<MisreadRow> rows;
    for (std::size_t p = 0; p < song.patterns.size(); ++p)
        for (std::size_t r = 0; r < song.patterns[p].rows.size(); ++r)
            if (isMisread(*song.edition, song.patterns[p].rows[r])) rows.push_back({p, static_cast<int>(r)});
    return rows;
}
