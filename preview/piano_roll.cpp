#include "piano_roll.h"

#include <algorithm>
#include <array>
#include <set>
#include <vector>

#include "song_report.h"
#include "song_timing.h"

namespace {

constexpr double semitoneHeight = 6.0;
constexpr double margin = 48.0;  // left, for the note names
constexpr double drumLane = 18.0;
const char* const channelColours[toneChannels] = {"#e6194b", "#3cb44b", "#4363d8", "#f58231",
                                       "#911eb4", "#42d4f4", "#f032e6", "#9a6324"};

}  // namespace

void writePianoRoll(std::FILE* out, const Song& song) {
    const std::int64_t total = playedUnits(song, 1);
    int lowest = 200, highest = 0;
    forEachPlayedPattern(song, 1, [&](std::size_t, const SongPattern& pattern) {
        for (const SongRow& row : pattern.rows)
            for (std::uint8_t value : row.values)
                if (value != 0) {
                    lowest = std::min(lowest, notePitch(value));
                    highest = std::max(highest, notePitch(value));
                }
        return true;
    });
    if (highest < lowest) lowest = highest = 60;
    const double seconds = static_cast<double>(total) / timeUnitsPerSecond;
    double perSecond = 24.0;  // pixels
    if (seconds * perSecond > 30000.0) perSecond = 30000.0 / seconds;
    if (seconds > 0 && seconds * perSecond < 600.0) perSecond = 600.0 / seconds;
    const double width = margin + seconds * perSecond + 8.0;
    const double rollHeight = (highest - lowest + 1) * semitoneHeight;
    const double top = 16.0;
    const double height = top + rollHeight + drumLane + 8.0;
    const auto x = [&](std::int64_t units) { return margin + static_cast<double>(units) / timeUnitsPerSecond * perSecond; };
    const auto y = [&](int pitch) { return top + (highest - pitch) * semitoneHeight; };

    std::fprintf(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    std::fprintf(out, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\">\n",
                 width, height, width, height);
    std::fprintf(out, "<rect width=\"100%%\" height=\"100%%\" fill=\"#ffffff\"/>\n");
    std::fprintf(out, "<g font-family=\"monospace\" font-size=\"8\" fill=\"#333333\">\n");
    for (int pitch = lowest; pitch <= highest; ++pitch) {
        if (pitch % 12 == 1 || pitch % 12 == 3 || pitch % 12 == 6 || pitch % 12 == 8 || pitch % 12 == 10)
            std::fprintf(out, "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"#f2f2f2\"/>\n", margin,
                         y(pitch), width - margin, semitoneHeight);
        if (pitch % 12 == 0 || pitch == lowest || pitch == highest)
            std::fprintf(out, "<text x=\"2\" y=\"%.1f\">%s</text>\n", y(pitch) + semitoneHeight - 1, pitchName(pitch).c_str());
    }
    std::fprintf(out, "<text x=\"2\" y=\"%.1f\">drums</text>\n", top + rollHeight + drumLane - 6);
    std::fprintf(out, "</g>\n");

    // Pattern boundaries, held notes, drums and misread rows, in one pass.
    std::set<std::pair<const SongPattern*, int>> misread;
    for (const MisreadRow& row : misreadRows(song)) misread.insert({&song.patterns[row.pattern], row.row});
    std::array<int, toneChannels> held{};
    std::array<std::int64_t, toneChannels> since{};
    std::int64_t time = 0;
    const auto endNote = [&](std::size_t channel, std::int64_t until) {
        if (held[channel] == 0 || until <= since[channel]) return;
        std::fprintf(out, "<rect x=\"%.2f\" y=\"%.1f\" width=\"%.2f\" height=\"%.1f\" fill=\"%s\" fill-opacity=\"0.8\"/>\n",
                     x(since[channel]), y(notePitch(held[channel])), x(until) - x(since[channel]), semitoneHeight - 1,
                     channelColours[channel]);
    };
    std::fprintf(out, "<g font-family=\"monospace\" font-size=\"8\">\n");
    forEachPlayedPattern(song, 1, [&](std::size_t, const SongPattern& played) {
        const SongPattern* pattern = &played;
        std::fprintf(out, "<line x1=\"%.2f\" y1=\"%.1f\" x2=\"%.2f\" y2=\"%.1f\" stroke=\"#999999\" stroke-width=\"0.5\"/>\n",
                     x(time), top, x(time), height - 4);
        std::fprintf(out, "<text x=\"%.2f\" y=\"10\" fill=\"#666666\">%s</text>\n", x(time) + 1,
                     patternName(*pattern).c_str());
        const std::int64_t row = rowUnits(pattern->tempoWord);
        for (std::size_t r = 0; r < pattern->rows.size(); ++r, time += row) {
            const SongRow& songRow = pattern->rows[r];
            for (std::size_t c = 0; c < toneChannels; ++c) {
                if (songRow.values[c] == held[c]) continue;
                endNote(c, time);
                held[c] = songRow.values[c];
                since[c] = time;
            }
            const int drum = songRow.hasDrum ? drumIndex(*song.edition, songRow.drum) : -1;
            if (drum >= 0)
                std::fprintf(out, "<rect x=\"%.2f\" y=\"%.1f\" width=\"2\" height=\"%.1f\" fill=\"%s\"/>\n", x(time),
                             top + rollHeight + 4, drumLane - 8, channelColours[drum]);
            if (misread.count({pattern, static_cast<int>(r)}) != 0)
                std::fprintf(out, "<line x1=\"%.2f\" y1=\"%.1f\" x2=\"%.2f\" y2=\"%.1f\" stroke=\"#ff0000\" stroke-width=\"1.5\"/>\n",
                             x(time), top, x(time), top + rollHeight);
        }
        // A pattern without rows plays one silent row.
        if (pattern->rows.empty()) {
            for (std::size_t c = 0; c < toneChannels; ++c) {
                endNote(c, time);
                held[c] = 0;
            }
            time += row;
        }
        return true;
    });
    for (std::size_t c = 0; c < toneChannels; ++c) endNote(c, time);
    std::fprintf(out, "</g>\n</svg>\n");
}
