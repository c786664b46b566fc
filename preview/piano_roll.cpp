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
const char* const channelColours[8] = {"#e6194b", "#3cb44b", "#4363d8", "#f58231",
                                       "#911eb4", "#42d4f4", "#f032e6", "#9a6324"};

}  // namespace

void writePianoRoll(std::FILE* out, const Song& song) {
    const std::vector<const SongPattern*> sequence = playSequence(song, 1);
    const std::int64_t total = sequenceUnits(sequence);
    int lowest = 200, highest = 0;
    for (const SongPattern* pattern : sequence) {
        for (const SongRow& row : pattern->rows)
            for (std::uint8_t value : row.values)
                if (value != 0) {
                    lowest = std::min(lowest, notePitch(value));
                    highest = std::max(highest, notePitch(value));
                }
    }
    if (highest < lowest) lowest = highest = 60;
    const double seconds = static_cast<double>(total) / unitsPerSecond;
    double perSecond = 24.0;  // pixels
    if (seconds * perSecond > 30000.0) perSecond = 30000.0 / seconds;
    if (seconds > 0 && seconds * perSecond < 600.0) perSecond = 600.0 / seconds;
    const double width = margin + seconds * perSecond + 8.0;
    const double rollHeight = (highest - lowest + 1) * semitoneHeight;
    const double top = 16.0;
    const double height = top + rollHeight + drumLane + 8.0;
    const auto x = [&](std::int64_t units) { return margin + static_cast<double>(units) / unitsPerSecond * perSecond; };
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
    std::set<std::pair<int, int>> misread;
    for (const MisreadRow& row : misreadRows(song)) misread.insert({row.pattern, row.row});
    std::array<int, 8> held{};
    std::array<std::int64_t, 8> since{};
    std::int64_t time = 0;
    const auto endNote = [&](std::size_t channel, std::int64_t until) {
        if (held[channel] == 0 || until <= since[channel]) return;
        std::fprintf(out, "<rect x=\"%.2f\" y=\"%.1f\" width=\"%.2f\" height=\"%.1f\" fill=\"%s\" fill-opacity=\"0.8\"/>\n",
                     x(since[channel]), y(notePitch(held[channel])), x(until) - x(since[channel]), semitoneHeight - 1,
                     channelColours[channel]);
    };
    std::fprintf(out, "<g font-family=\"monospace\" font-size=\"8\">\n");
    for (const SongPattern* pattern : sequence) {
        std::fprintf(out, "<line x1=\"%.2f\" y1=\"%.1f\" x2=\"%.2f\" y2=\"%.1f\" stroke=\"#999999\" stroke-width=\"0.5\"/>\n",
                     x(time), top, x(time), height - 4);
        std::fprintf(out, "<text x=\"%.2f\" y=\"10\" fill=\"#666666\">%2.2x</text>\n", x(time) + 1, pattern->number);
        const std::int64_t row = rowUnits(pattern->tempoWord);
        for (std::size_t r = 0; r < pattern->rows.size(); ++r, time += row) {
            const SongRow& songRow = pattern->rows[r];
            for (std::size_t c = 0; c < 8; ++c) {
                if (songRow.values[c] == held[c]) continue;
                endNote(c, time);
                held[c] = songRow.values[c];
                since[c] = time;
            }
            if (songRow.hasDrum)
                std::fprintf(out, "<rect x=\"%.2f\" y=\"%.1f\" width=\"2\" height=\"%.1f\" fill=\"%s\"/>\n", x(time),
                             top + rollHeight + 4, drumLane - 8, channelColours[songRow.drum % 8]);
            if (misread.count({pattern->number, static_cast<int>(r)}) != 0)
                std::fprintf(out, "<line x1=\"%.2f\" y1=\"%.1f\" x2=\"%.2f\" y2=\"%.1f\" stroke=\"#ff0000\" stroke-width=\"1.5\"/>\n",
                             x(time), top, x(time), top + rollHeight);
        }
    }
    for (std::size_t c = 0; c < 8; ++c) endNote(c, time);
    std::fprintf(out, "</g>\n</svg>\n");
}
