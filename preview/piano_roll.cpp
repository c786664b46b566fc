/*
 * Draws one pass of a song as SVG pages, written straight to the streams its caller hands out.
 * drawPianoRoll walks the played rows once, remembering what each tone channel holds and since
 * when, and turns a held note into a rectangle when its value changes or its page ends. A
 * PageGeometry gives the head, marks, notes and exported axis the same coordinates, so they line
 * up. Two callbacks open and close the pages: a null stream leaves a page undrawn while the walk
 * still follows its notes, and a false answer at a page's end stops the walk.
 */
#include "piano_roll.h"

#include <algorithm>
#include <array>
#include <set>
#include <string>

#include "drum_keys.h"
#include "played_rows.h"
#include "played_value.h"
#include "song_report.h"
#include "song_timing.h"

namespace {

constexpr double perSecond = 40.0;          // pixels
constexpr double semitoneHeight = 10.0;
constexpr double left = 64.0;               // the note and drum names
constexpr double right = 16.0;
constexpr double shortestRoll = 720.0;      // the roll of a short song is stretched to this
constexpr double drumLaneHeight = 12.0;
constexpr double headingHeight = 22.0, legendHeight = 40.0, positionsHeight = 34.0, axisHeight = 28.0;
// Indexed by the channel's number from 0, for the legend and the notes alike, so a channel has the
// same colour on every page.
const char* const channelColours[toneChannels] = {"#e6194b", "#3cb44b", "#4363d8", "#f58231",
                                                  "#911eb4", "#0fa3b1", "#f032e6", "#9a6324"};
const char* const silencedColour = "#c8c8c8";

// At least two hex digits, more when the value needs them: 3 gives 03 and 256 gives 100.
std::string hex2(std::size_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "%2.2zx", value);
    return text;
}

// Text as SVG holds it.
std::string escaped(const std::string& text) {
    std::string out;
    // Each character is replaced on its own, so the ampersand of an entity just written is not
    // escaped again: a<b becomes a&lt;b. Single quotes stay as they are, which is enough while
    // attributes here are written in double quotes.
    for (const char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '"') out += "&quot;";
        else out += c;
    }
    return out;
}

// M:SS on the axis.
std::string minutesSeconds(std::int64_t seconds) {
    char text[32];
    // Minutes are not split into hours: 75 seconds gives 1:15 and 3600 gives 60:00.
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60), static_cast<long long>(seconds % 60));
    return text;
}

// Where a page's parts lie: its time scale and the heights of its bands.
struct PageGeometry {
    RollPage page;
    // Both ends are drawn, so the roll has highest - lowest + 1 lanes. The heights below are
    // measured down from the top of the picture, as SVG counts them.
    int lowest, highest;
    double scale, rollWidth, width, legendTop, positionsTop, top, rollHeight, drumsTop, axisTop, height;

    double x(std::int64_t units) const {
        // Times count from the start of the pass, so the page's own start is taken off first: at
        // 40 pixels a second, a row 3 seconds into the page lies at 64 + 3 * 40 = 184. The cast
        // before the division keeps fractions of a second.
        return left + static_cast<double>(units - page.start) / timeUnitsPerSecond * scale;
    }
    // The upper edge of a pitch's lane. The highest pitch lies at top, and one two semitones lower
    // lies 20 pixels further down.
    double y(int pitch) const { return top + (highest - pitch) * semitoneHeight; }
};

// Pixels a second across a page: a short page is stretched to the shortest roll.
double scaleOf(const RollPage& page) {
    // A page of 10 seconds would be 400 pixels wide, less than 720, so it gets 72 pixels a second;
    // one of 30 seconds keeps 40 and is 1200 wide. The test for more than 0 seconds keeps a page
    // without length from dividing by zero.
    const double seconds = static_cast<double>(page.end - page.start) / timeUnitsPerSecond;
    return seconds > 0 && seconds * perSecond < shortestRoll ? shortestRoll / seconds : perSecond;
}

PageGeometry geometryOf(const RollLayout& layout, std::size_t index) {
    PageGeometry g{};
    g.page = layout.pages[index];
    g.lowest = layout.lowest;
    g.highest = layout.highest;
    const double seconds = static_cast<double>(g.page.end - g.page.start) / timeUnitsPerSecond;
    g.scale = scaleOf(g.page);
    // A page without length would have no width from its scale alone; the maximum still gives it
    // the shortest roll.
    g.rollWidth = std::max(seconds * g.scale, shortestRoll);
    g.width = left + g.rollWidth + right;
    // The bands are stacked, each top being the one above plus its height, so this order matters
    // and a changed height moves all that lies below. The positions start at 22 + 40 = 62 and the
    // roll at 96; with 24 pitches it is 240 high and the drums start at 340.
    g.legendTop = headingHeight;
    g.positionsTop = g.legendTop + legendHeight;
    g.top = g.positionsTop + positionsHeight;
    g.rollHeight = (g.highest - g.lowest + 1) * semitoneHeight;
    g.drumsTop = g.top + g.rollHeight + 4;
    g.axisTop = g.drumsTop + drumCount * drumLaneHeight + 2;
    g.height = g.axisTop + axisHeight;
    return g;
}

RollAxis axisOf(const PageGeometry& g) {
    // The axis is given in seconds, while the page counts time units.
    return {left, g.scale, static_cast<double>(g.page.start) / timeUnitsPerSecond,
            static_cast<double>(g.page.end) / timeUnitsPerSecond};
}

const char* colourOf(const Listening& listening, unsigned part, const char* own) {
    // The part is a bit, not a channel number: 1u << c for channel c counted from 0, or drumsBit
    // for the drums.
    return heard(listening, part) ? own : silencedColour;
}

// The legend: each channel's colour, each drum's lane, the marks.
void writeLegend(std::FILE* out, const PageGeometry& g, const Listening& listening) {
    // Runs along the legend's line as the left edge of the next entry.
    double at = 4;
    const double legendText = g.legendTop + 14;
    for (std::size_t c = 0; c < toneChannels; ++c) {
        std::fprintf(out, "<g class=\"legend\"><rect x=\"%.0f\" y=\"%.0f\" width=\"12\" height=\"12\" fill=\"%s\"/>", at,
                     g.legendTop + 4, colourOf(listening, 1u << c, channelColours[c]));
        std::fprintf(out, "<text x=\"%.0f\" y=\"%.0f\">%zu%s</text></g>\n", at + 15, legendText, c + 1,
                     heard(listening, 1u << c) ? "" : " (silent)");
        // A silent channel's label is longer, so its entry takes 88 pixels in place of 34 and the
        // next one does not overlap it.
        at += heard(listening, 1u << c) ? 34 : 88;
    }
    std::fprintf(out,
                 "<text x=\"%.0f\" y=\"%.0f\">the channels</text>\n<text x=\"4\" y=\"%.0f\">drums%s: a mark in the drum's lane, named at the left; "
                 "<tspan fill=\"#d40000\">red line</tspan>: a row the engine misreads; "
                 "<tspan fill=\"#1a8a1a\">green</tspan>: the loop start; 03/0c: position 03 plays pattern 0c</text>\n",
                 at + 4, legendText, legendText + 18, heard(listening, drumsBit) ? "" : " (silent)");
}

// Pitch: a band for each black key, every C named, and the drum lanes.
void writeLanes(std::FILE* out, const PageGeometry& g) {
    for (int pitch = g.lowest; pitch <= g.highest; ++pitch) {
        // Pitches count semitones with every C a multiple of 12, so 1, 3, 6, 8 and 10 are the
        // black keys.
        const int key = pitch % 12;
        if (key == 1 || key == 3 || key == 6 || key == 8 || key == 10)
            std::fprintf(out, "<rect x=\"%.0f\" y=\"%.0f\" width=\"%.1f\" height=\"%.0f\" fill=\"#f0f0f0\"/>\n", left,
                         g.y(pitch), g.rollWidth, semitoneHeight);
        if (key == 0) {
            // The line lies on the lower edge of the C's lane, between it and the B below, and so
            // parts the octaves.
            std::fprintf(out, "<line x1=\"%.0f\" y1=\"%.0f\" x2=\"%.1f\" y2=\"%.0f\" stroke=\"#d0d0d0\" stroke-width=\"1\"/>\n",
                         left, g.y(pitch) + semitoneHeight, left + g.rollWidth, g.y(pitch) + semitoneHeight);
            std::fprintf(out, "<text x=\"4\" y=\"%.0f\">%s</text>\n", g.y(pitch) + semitoneHeight, pitchName(pitch).c_str());
        }
    }
    for (int d = 0; d < drumCount; ++d) {
        // Lanes follow the order of drumKeyNotes, the same index drawDrum uses; every second one
        // is shaded to tell neighbours apart.
        const double laneTop = g.drumsTop + d * drumLaneHeight;
        if (d % 2 == 0)
            std::fprintf(out, "<rect x=\"%.0f\" y=\"%.0f\" width=\"%.1f\" height=\"%.0f\" fill=\"#f4f4f4\"/>\n", left,
                         laneTop, g.rollWidth, drumLaneHeight);
        std::fprintf(out, "<text x=\"4\" y=\"%.0f\" font-size=\"11\">drum %s</text>\n", laneTop + drumLaneHeight - 2,
                     xmNoteName(drumKeyNotes[d]).c_str());
    }
}

// The time axis: a tick every few seconds, about 100 pixels apart.
void writeTimeAxis(std::FILE* out, const PageGeometry& g) {
    static const int steps[] = {1, 2, 5, 10, 15, 30, 60, 120, 300, 600};
    int step = steps[sizeof steps / sizeof steps[0] - 1];
    // Takes the first step that leaves at least 90 pixels between ticks, so that their labels stay
    // apart. At 40 pixels a second, 2 seconds give only 80, so the step is 5 seconds and 200
    // pixels; a page stretched to 72 takes 2 seconds and 144 pixels.
    for (const int s : steps)
        if (s * g.scale >= 90) {
            step = s;
            break;
        }
    const std::int64_t stepUnits = step * timeUnitsPerSecond;
    // The first tick is the page's start rounded up to a whole step, so ticks fall on round times
    // of the pass and not of the page: with a step of 5 seconds, a page starting at 121 seconds
    // has its first tick at 125.
    for (std::int64_t tick = (g.page.start + stepUnits - 1) / stepUnits * stepUnits; tick <= g.page.end; tick += stepUnits) {
        std::fprintf(out, "<line x1=\"%.1f\" y1=\"%.0f\" x2=\"%.1f\" y2=\"%.0f\" stroke=\"#888888\" stroke-width=\"1\"/>\n",
                     g.x(tick), g.axisTop, g.x(tick), g.axisTop + 6);
        std::fprintf(out, "<text x=\"%.1f\" y=\"%.0f\" text-anchor=\"middle\">%s</text>\n", g.x(tick), g.axisTop + 20,
                     minutesSeconds(tick / timeUnitsPerSecond).c_str());
    }
}

// Everything of a page before its positions, notes and drums: the root
// with its time axis, the heading, the legend, the pitch and drum lanes
// and the axis; it opens the group the rest goes into.
void writePageHead(std::FILE* out, const PageGeometry& g, const Listening& listening, std::size_t index,
                   std::size_t pageCount) {
    const RollPage page = g.page;
    const RollAxis axis = axisOf(g);
    std::fprintf(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    // The data attributes carry the page's RollAxis, so a reader of the picture can turn a time
    // into an x with the numbers the drawing used.
    std::fprintf(out,
                 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\" "
                 "data-left=\"%.0f\" data-scale=\"%.6f\" data-start=\"%.6f\" data-end=\"%.6f\">\n",
                 g.width, g.height, g.width, g.height, axis.left, axis.scale, axis.start, axis.end);
    std::fprintf(out, "<rect width=\"100%%\" height=\"100%%\" fill=\"#ffffff\"/>\n");
    std::fprintf(out, "<g font-family=\"sans-serif\" font-size=\"12\" fill=\"#222222\">\n");
    // The joined text for a later starting position is a temporary that lives until this call
    // ends, so its c_str may be passed here but not kept.
    std::fprintf(out, "<text x=\"4\" y=\"16\" font-size=\"14\">page %zu of %zu: %s to %s%s</text>\n", index + 1,
                 pageCount, formatDuration(page.start).c_str(), formatDuration(page.end).c_str(),
                 listening.from == 0 ? "" : (", from position " + hex2(listening.from)).c_str());
    writeLegend(out, g, listening);
    writeLanes(out, g);
    writeTimeAxis(out, g);
    std::fprintf(out, "</g>\n");
    // This group stays open for the marks, notes and drums; endPage in drawPianoRoll closes it
    // together with the root.
    std::fprintf(out, "<g font-family=\"sans-serif\" font-size=\"11\">\n");
}

// The page being drawn: its number, its stream (null when left out), its
// geometry, and where its last position label ends.
struct DrawnPage {
    // A reference, so the listening must outlive the page.
    const Listening& listening;
    std::size_t index = 0;
    std::FILE* out = nullptr;
    PageGeometry g{};
    // An x in pixels, set back to 0 for each page so that the first label finds room.
    double labelEnd = 0;
};

// Where a position starts: its line, the loop start's mark, and a label
// where the last one leaves room for it.
void drawPositionMark(DrawnPage& page, const Song& song, std::size_t position, const SongPattern& pattern, std::int64_t time) {
    // Writes without testing the stream, so the caller must have a page that is drawn.
    std::FILE* out = page.out;
    const PageGeometry& g = page.g;
    // One pass reaches each position once: the loop start's row 0 is its one mark.
    const bool loop = position == song.loopPosition;
    const std::string place = hex2(position) + "/" + escaped(patternName(pattern));
    std::fprintf(out,
                 "<line x1=\"%.2f\" y1=\"%.0f\" x2=\"%.2f\" y2=\"%.0f\" stroke=\"%s\" stroke-width=\"%s\">"
                 "<title>position %s, pattern %s%s, %s</title></line>\n",
                 g.x(time), g.positionsTop + (loop ? 2 : 18), g.x(time), g.drumsTop + drumCount * drumLaneHeight,
                 loop ? "#1a8a1a" : "#a0a0a0", loop ? "2" : "0.5", hex2(position).c_str(),
                 escaped(patternName(pattern)).c_str(), loop ? ", the loop start" : "", formatDuration(time).c_str());
    if (loop)
        std::fprintf(out, "<text x=\"%.2f\" y=\"%.0f\" fill=\"#1a8a1a\">loop</text>\n", g.x(time) + 3, g.positionsTop + 12);
    // A label is skipped, though its line and tooltip stay, when it would run into the last one
    // drawn. Room is reckoned at 8 pixels a character and 6 to spare: 03/0c takes 46 pixels from
    // its line.
    if (g.x(time) >= page.labelEnd) {
        std::fprintf(out, "<text x=\"%.2f\" y=\"%.0f\" fill=\"#555555\">%s</text>\n", g.x(time) + 2, g.positionsTop + 30,
                     place.c_str());
        page.labelEnd = g.x(time) + 8.0 * static_cast<double>(place.size()) + 6;
    }
}

// The part of the note channel holds until then that lies on the page.
void drawNote(const DrawnPage& page, std::size_t channel, const HeldNote& note, std::int64_t until) {
    const PageGeometry& g = page.g;
    // Value 0 means the channel holds nothing, and leaving here also keeps its pattern pointer
    // from being followed below. A note that ends just as the page starts, or starts just as it
    // ends, belongs to the neighbouring page.
    if (page.out == nullptr || note.value == 0 || until <= g.page.start || note.since >= g.page.end) return;
    // A note that crosses a page's end is drawn on both pages, each with its own part, while the
    // tooltip gives the time it really began.
    const std::int64_t from = std::max(note.since, g.page.start), to = std::min(until, g.page.end);
    const int pitch = notePitch(note.value);
    // The tooltip names the pitch the player plays, which is lower for values below 16.
    const int played = notePitch(playedValue(note.value));
    const std::string name = played == pitch ? pitchName(pitch) : pitchName(pitch) + " played as " + pitchName(played);
    // The rectangle is placed by the pitch as written, not as played. It is 2 pixels lower than
    // its lane, so neighbouring semitones stay apart, and at least half a pixel wide, so a very
    // short note can still be seen.
    std::fprintf(page.out,
                 "<rect class=\"note\" x=\"%.2f\" y=\"%.0f\" width=\"%.2f\" height=\"%.0f\" fill=\"%s\">"
                 "<title>%s #%2.2x, channel %zu%s, pattern %s row %2.2zx, position %2.2zx, %s</title></rect>\n",
                 g.x(from), g.y(pitch) + 1, std::max(g.x(to) - g.x(from), 0.5), semitoneHeight - 2,
                 colourOf(page.listening, 1u << channel, channelColours[channel]), name.c_str(), note.value, channel + 1,
                 heard(page.listening, 1u << channel) ? "" : " (silent)", escaped(patternName(*note.pattern)).c_str(),
                 note.row, note.position, formatDuration(note.since).c_str());
}

// A drum's mark in its lane.
void drawDrum(const DrawnPage& page, int drum, std::size_t position, const SongPattern& pattern, std::size_t r,
              std::int64_t time) {
    const PageGeometry& g = page.g;
    // The drum is an index into drumKeyNotes and the stream must not be null; the caller tests
    // both. The mark is 3 pixels wide at any scale, as a drum has a start but no length here.
    std::fprintf(page.out,
                 "<rect class=\"drum\" x=\"%.2f\" y=\"%.0f\" width=\"3\" height=\"%.0f\" fill=\"%s\">"
                 "<title>drum %s, pattern %s row %2.2zx, position %2.2zx, %s</title></rect>\n",
                 g.x(time), g.drumsTop + drum * drumLaneHeight + 1, drumLaneHeight - 2,
                 heard(page.listening, drumsBit) ? "#333333" : silencedColour, xmNoteName(drumKeyNotes[drum]).c_str(),
                 escaped(patternName(pattern)).c_str(), r, position, formatDuration(time).c_str());
}

// A red line across the roll at a row the engine misreads.
void drawMisread(const DrawnPage& page, std::size_t position, const SongPattern& pattern, std::size_t r, std::int64_t time) {
    const PageGeometry& g = page.g;
    // Spans the pitch lanes only, and stops above the drums.
    std::fprintf(page.out,
                 "<line class=\"misread\" x1=\"%.2f\" y1=\"%.0f\" x2=\"%.2f\" y2=\"%.0f\" stroke=\"#d40000\" "
                 "stroke-width=\"2\"><title>misread: pattern %s row %2.2zx, position %2.2zx, %s</title></line>\n",
                 g.x(time), g.top, g.x(time), g.top + g.rollHeight, escaped(patternName(pattern)).c_str(), r, position,
                 formatDuration(time).c_str());
}

}  // namespace

// Computed from the same geometry the page is drawn with, so it agrees with the data attributes in
// the picture.
RollAxis rollAxisOf(const RollLayout& layout, std::size_t page) { return axisOf(geometryOf(layout, page)); }

bool drawPianoRoll(const Song& song, const Listening& listening, const RollLayout& layout,
                   const std::function<std::FILE*(std::size_t page)>& begin,
                   const std::function<bool(std::size_t page, std::FILE* out)>& end, std::size_t first) {
    const std::vector<RollPage>& pages = layout.pages;
    // Rows are looked up by their pattern's address, so this relies on the walk handing out the
    // song's own patterns, not copies, and on the song staying unchanged meanwhile.
    std::set<std::pair<const SongPattern*, std::size_t>> misread;
    for (const MisreadRow& row : misreadRows(song))
        misread.insert({&song.patterns[row.pattern], static_cast<std::size_t>(row.row)});

    DrawnPage page{listening};
    const auto beginPage = [&](std::size_t k) {
        page.index = k;
        page.g = geometryOf(layout, k);
        page.labelEnd = 0;
        page.out = begin(k);
        if (page.out != nullptr) writePageHead(page.out, page.g, listening, k, pages.size());
    };
    // Notes may already sound when the first page starts inside the pass; without them their
    // rectangles would be missing up to the next change.
    std::array<HeldNote, toneChannels> held = pages[first].held;
    // Draws the notes held to the page's end and closes it.
    const auto endPage = [&](std::int64_t until) {
        // The held notes are not cleared, so the next page draws what is left of them. The end
        // callback is called for an undrawn page too, with a null stream.
        for (std::size_t c = 0; c < toneChannels; ++c) drawNote(page, c, held[c], until);
        if (page.out != nullptr) std::fprintf(page.out, "</g>\n</svg>\n");
        return end(page.index, page.out);
    };

    beginPage(first);
    bool going = true;
    const RollPage& at = pages[first];
    const std::int64_t total = forEachPlayedRow(
        song, at.position,
        [&](std::size_t position, const SongPattern& pattern, std::size_t r, std::int64_t time, const SongRow* row) {
            // Tested before anything of the row is drawn, since a row at the page's end is the
            // next page's first. A row moves on by one page at most, so each page must hold the
            // start of a row. The last page takes all that remains.
            if (time >= page.g.page.end && page.index + 1 < pages.size()) {
                if (!endPage(page.g.page.end)) return going = false;
                beginPage(page.index + 1);
            }
            // A page that starts in the middle of a position has no mark for it; the next
            // position's row 0 brings the first one.
            if (r == 0 && page.out != nullptr) drawPositionMark(page, song, position, pattern, time);
            for (std::size_t c = 0; c < toneChannels; ++c) {
                // A value repeated from row to row prolongs the note: 40 in rows 0 to 3 and 0 in
                // row 4 gives one rectangle, from row 0's time to row 4's.
                if (valueOf(row, c) == held[c].value) continue;
                // The old note must be drawn before the line below overwrites its start and place.
                drawNote(page, c, held[c], time);
                held[c] = {valueOf(row, c), time, position, &pattern, r};
            }
            // Notes are followed above even when the page is undrawn or the row is null; what
            // comes next needs both a stream and a row.
            if (page.out == nullptr || row == nullptr) return true;
            // A negative index stands for no drum to draw.
            const int drum = row->hasDrum ? drumIndex(*song.edition, row->drum) : -1;
            if (drum >= 0) drawDrum(page, drum, position, pattern, r, time);
            if (misread.count({&pattern, r}) != 0) drawMisread(page, position, pattern, r, time);
            return true;
        },
        at.row, at.start);
    // When the walk was stopped, its last page has already been ended, and going keeps it from
    // being ended twice. Otherwise total is the time up to which the final page's notes are held.
    return going && endPage(total);
}

void writePianoRoll(std::FILE* out, const Song& song, const Listening& listening, const RollLayout& layout,
                    std::size_t index) {
    // Starts at the wanted page, whose stored position, row and held notes spare the walk through
    // the earlier ones. The end callback answers false for that page, so the walk stops there; the
    // caller's stream is left open.
    drawPianoRoll(
        song, listening, layout, [&](std::size_t page) { return page == index ? out : nullptr; },
        [&](std::size_t page, std::FILE*) { return page < index; }, index);
}
