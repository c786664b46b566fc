#include "tracker_walk.h"

#include "song_writer.h"
#include "tempo.h"

namespace {

constexpr std::uint8_t positionJump = 0x0B;
constexpr std::uint8_t patternBreak = 0x0D;
constexpr std::uint8_t patternLoop = 0x6;   // the high nibble of an extended command
constexpr std::uint8_t patternDelay = 0xE;  // likewise
constexpr int missingPatternRows = 64;

// Where the tracker goes after the row: the position it leaves from (a
// jump sets the one before its target), the row it enters at, and whether
// it leaves the pattern or loops back within it.
struct NextPlace {
    int position = 0;
    int row = 0;
    bool leave = false;
    bool loopBack = false;
};

// Decimal digits in hex, as trackers read a pattern break's row.
int breakRow(std::uint8_t param) { return (param >> 4) * 10 + (param & 0x0F); }

}  // namespace

int rowsOfPattern(const ModuleLayout& layout, int pattern) {
    if (pattern >= static_cast<int>(layout.patterns.size())) return missingPatternRows;
    // A pattern without rows plays one, silent, as the player plays it.
    const int rows = layout.patterns[static_cast<std::size_t>(pattern)].rowCount;
    return rows > 0 ? rows : 1;
}

// Where each row of a pattern starts in its packed data, found in one
// pass the first time the pattern is played: the rows that start before
// the data's end, each at least a byte; the rest are empty.
const std::vector<std::uint64_t>& rowOffsets(const ModuleImage& image, const ModuleLayout& layout, int pattern,
                                             std::vector<std::vector<std::uint64_t>>& known) {
    std::vector<std::uint64_t>& offsets = known[static_cast<std::size_t>(pattern)];
    if (!offsets.empty()) return offsets;
    const PatternLocation& location = layout.patterns[static_cast<std::size_t>(pattern)];
    std::uint64_t offset = location.dataOffset;
    for (int row = 0; row < location.rowCount && offset < location.dataEnd; ++row) {
        offsets.push_back(offset);
        for (int c = 0; c < layout.header.channelCount && offset < location.dataEnd; ++c)
            decodeCell(image, offset, location.dataEnd);
    }
    offsets.push_back(location.dataEnd);
    return offsets;
}

TrackerWalk walkAsTracker(const ModuleImage& image, const ModuleLayout& layout) {
    const ModuleHeader& header = layout.header;
    TrackerWalk walk{{}, 0, true};
    TempoState tempo = initialTempo(header);
    const auto channels = static_cast<std::size_t>(header.channelCount);
    std::vector<int> loopStart(channels, 0), loopCount(channels, 0);
    int loopsUnderWay = 0;
    std::vector<std::size_t> looping;  // the channels whose loop state is set
    std::vector<std::vector<std::uint64_t>> offsets(layout.patterns.size());
    // The rows of each position played with no pattern loop under way:
    // coming back to one ends the pass.
    std::vector<std::vector<bool>> played(static_cast<std::size_t>(header.songLength));
    const auto placeOf = [&](int& position, int& row) {
        if (position >= header.songLength) position = loopPositionOf(header);
        if (row >= rowsOfPattern(layout, orderEntry(image, position))) row = 0;
    };
    int position = 0, row = 0;
    NextPlace next;
    while (true) {
        placeOf(position, row);
        const int pattern = orderEntry(image, position);
        const int rows = rowsOfPattern(layout, pattern);
        std::vector<bool>& seen = played[static_cast<std::size_t>(position)];
        if (seen.empty()) seen.resize(static_cast<std::size_t>(rows));
        if (loopsUnderWay == 0 && seen[static_cast<std::size_t>(row)]) break;
        if (walk.rows.size() == trackerRowLimit) {
            walk.complete = false;
            return walk;
        }
        if (loopsUnderWay == 0) seen[static_cast<std::size_t>(row)] = true;
        next.position = position;

        TempoChange change;
        int delay = 0;
        if (pattern < static_cast<int>(layout.patterns.size())) {
            const std::uint64_t end = layout.patterns[static_cast<std::size_t>(pattern)].dataEnd;
            const std::vector<std::uint64_t>& starts = rowOffsets(image, layout, pattern, offsets);
            std::uint64_t offset = static_cast<std::size_t>(row) < starts.size() ? starts[static_cast<std::size_t>(row)] : end;
            for (std::size_t c = 0; c < channels && offset < end; ++c) {
                const PatternCell cell = decodeCell(image, offset, end);
                // A tracker ignores F00.
                if (cell.effectType != xm::setSpeedOrBpm || cell.effectParam != 0) takeTempoEffect(change, cell);
                if (cell.effectType == positionJump) {
                    next.position = cell.effectParam - 1;
                    next.row = 0;
                    next.leave = true;
                }
                if (cell.effectType == patternBreak) {
                    next.row = breakRow(cell.effectParam);
                    next.leave = true;
                }
                if (cell.effectType != xm::extendedCommand) continue;
                const int command = cell.effectParam >> 4, value = cell.effectParam & 0x0F;
                if (command == patternDelay && delay == 0) delay = value;
                if (command != patternLoop) continue;
                if (loopStart[c] == 0 && loopCount[c] == 0) looping.push_back(c);
                if (value == 0) {
                    loopStart[c] = row;
                    continue;
                }
                if (loopCount[c] == 0) {
                    loopCount[c] = value, ++loopsUnderWay;
                } else if (--loopCount[c] == 0) {
                    --loopsUnderWay;
                    continue;
                }
                next.row = loopStart[c];
                next.loopBack = true;
            }
        }
        tempo = afterPattern(tempo, change);
        walk.rows.push_back({position, pattern, row, tempo.speed, tempo.bpm, delay});

        // As FastTracker 2 moves on: a loop goes back within the pattern;
        // leaving the pattern, by its end, a break or a jump, enters the
        // next at the row a break or the last loop named, once.
        const int was = position;
        ++row;
        if (next.loopBack) row = next.row, next.loopBack = false;
        if (row >= rows || next.leave) {
            row = next.row;
            position = next.position + 1;
            next = NextPlace{};
        }
        next.position = position;
        if (position != was) {
            for (const std::size_t c : looping) loopStart[c] = 0, loopCount[c] = 0;
            looping.clear();
            loopsUnderWay = 0;
        }
    }
    // The pass came back to (position, row): the song goes on from there.
    for (std::size_t i = 0; i < walk.rows.size(); ++i)
        if (walk.rows[i].position == position && walk.rows[i].row == row) {
            walk.loopRow = i;
            break;
        }
    return walk;
}

double trackerRowSeconds(const TrackerRow& row) {
    if (row.bpm <= 0) return 0;
    return row.speed * 2.5 / row.bpm * (1 + row.delay);
}

double trackerSeconds(const TrackerWalk& walk) {
    double seconds = 0;
    for (const TrackerRow& row : walk.rows) seconds += trackerRowSeconds(row);
    return seconds;
}
