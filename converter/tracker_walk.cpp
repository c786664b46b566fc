#include "tracker_walk.h"

#include "song_decoder.h"
#include "tempo.h"

namespace {

constexpr std::uint8_t positionJump = 0x0B;
constexpr std::uint8_t patternBreak = 0x0D;
constexpr std::uint8_t patternLoop = 0x6;   // the high nibble of an extended command
constexpr std::uint8_t patternDelay = 0xE;  // likewise
constexpr int missingPatternRows = 64;  // and the rows of a pattern that declares none, as FastTracker 2 plays it
// What a tracker plays for a header's speed or BPM of 0.
constexpr std::int32_t speedForNone = 6;
constexpr std::int32_t bpmForNone = 125;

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
    const int rows = layout.patterns[static_cast<std::size_t>(pattern)].rowCount;
    return rows > 0 ? rows : missingPatternRows;
}

namespace {

constexpr std::size_t rowBatch = 1024;

// A channel's pattern loop: the row an E60 set, and the repeats left.
struct LoopState {
    int start = 0;
    int count = 0;
};

// An effect that moves the tracker, B, D or E6x, with the channel it is in.
struct MoveEffect {
    std::uint16_t channel;
    std::uint8_t type;
    std::uint8_t param;
};

// What a row's effects do as the walk reads them: the speed and the BPM it
// sets (the last of each, F00 aside; -1 for none), its pattern delay (the
// last EEx in channel order, so that a later EE0 cancels an earlier one)
// and its moves, in channel order.
struct RowFlow {
    std::int16_t speed;
    std::int16_t bpm;
    std::uint8_t delay;
    std::uint16_t firstMove;
    std::uint16_t movesEnd;
};

// A pattern's effects that the walk reads, found in one pass over its
// cells the first time the pattern is played: most rows have none, and
// only those that do are kept. An effect takes two bytes at least, so a
// pattern's 65,535 bytes of data hold fewer than 32,768 of them, which 16
// bits count.
struct PatternFlow {
    bool read = false;
    std::vector<std::uint16_t> rowFlow;  // by row with cells: 1 + its RowFlow's index, 0 for none; empty when no row has one
    std::vector<RowFlow> rows;
    std::vector<MoveEffect> moves;
};

// Reads the pattern's effects, each cell's without a branch: the effects
// of a pattern follow no pattern a branch predictor could learn.
void readFlow(const ModuleImage& image, const ModuleLayout& layout, int pattern, PatternFlow& flow,
              std::vector<MoveEffect>& scratch) {
    flow.read = true;
    const PatternLocation& location = layout.patterns[static_cast<std::size_t>(pattern)];
    const int channels = layout.header.channelCount;
    // A cell takes at least a byte: a pattern holds no more cells than bytes.
    scratch.resize(static_cast<std::size_t>(location.dataEnd - location.dataOffset) + 1);
    std::size_t kept = 0;
    std::uint64_t offset = location.dataOffset;
    for (int row = 0; row < location.rowCount && offset < location.dataEnd; ++row) {
        const std::size_t firstMove = kept;
        TempoChange change;
        unsigned delay = 0;
        for (int c = 0; c < channels && offset < location.dataEnd; ++c) {
            const PatternCell cell = decodeCell(image, offset, location.dataEnd);
            const unsigned type = cell.effectType, command = cell.effectParam >> 4, value = cell.effectParam & 0x0Fu;
            // A tracker ignores F00.
            const bool ignored = type == xm::setSpeedOrBpm && cell.effectParam == 0;
            change.slot[ignored ? NoTempo : tempoSlotOf(cell)] = cell.effectParam;
            const bool extended = type == xm::extendedCommand;
            delay = extended && command == patternDelay ? value : delay;
            scratch[kept] = {static_cast<std::uint16_t>(c), cell.effectType, cell.effectParam};
            kept += (type == positionJump) | (type == patternBreak) | (extended & (command == patternLoop));
        }
        const bool flows = change.slot[Speed] >= 0 || change.slot[Bpm] >= 0 || delay != 0 || kept != firstMove;
        flow.rowFlow.push_back(flows ? static_cast<std::uint16_t>(flow.rows.size() + 1) : 0);
        if (flows)
            flow.rows.push_back({static_cast<std::int16_t>(change.slot[Speed]), static_cast<std::int16_t>(change.slot[Bpm]),
                                 static_cast<std::uint8_t>(delay), static_cast<std::uint16_t>(firstMove),
                                 static_cast<std::uint16_t>(kept)});
    }
    if (flow.rows.empty()) flow.rowFlow = {};
    flow.moves.assign(scratch.begin(), scratch.begin() + static_cast<std::ptrdiff_t>(kept));
}

// What the walk keeps across positions: each pattern's effects, read the
// first time it is played, and the rows of each position played with no
// pattern loop under way: coming back to one ends the pass, whatever the
// loop starts are then, as module players end it.
struct WalkMemory {
    std::vector<PatternFlow> flows;
    std::vector<MoveEffect> scratch;
    std::vector<std::vector<bool>> seenAt;
};

// What the position played holds, looked up when the position changes.
struct PlayedPosition {
    int at = -1;
    int pattern = 0;
    int rows = 0;
    std::vector<bool>* seen = nullptr;
    const PatternFlow* flow = nullptr;  // null for a missing pattern
};

void enterPosition(const ModuleImage& image, const ModuleLayout& layout, int position, WalkMemory& memory,
                   PlayedPosition& at) {
    at.at = position;
    at.pattern = orderEntry(image, position);
    at.rows = rowsOfPattern(layout, at.pattern);
    at.seen = &memory.seenAt[static_cast<std::size_t>(position)];
    if (at.seen->empty()) at.seen->resize(static_cast<std::size_t>(at.rows));
    at.flow = nullptr;
    if (at.pattern < static_cast<int>(layout.patterns.size())) {
        PatternFlow& read = memory.flows[static_cast<std::size_t>(at.pattern)];
        if (!read.read) readFlow(image, layout, at.pattern, read, memory.scratch);
        at.flow = &read;
    }
}

// Each channel's loop start and count, kept across order positions as
// FastTracker 2 keeps them; held up to the highest channel with an E6x.
struct Loops {
    std::vector<LoopState> channels;
    int underWay = 0;  // the channels whose count is above 0
};

// The row's effects, when it has any: the tempo it sets, and its moves.
// Gives its pattern delay.
int readRow(const PatternFlow* flow, int row, TempoState& tempo, const MoveEffect*& move, const MoveEffect*& movesEnd) {
    const auto r = static_cast<std::size_t>(row);
    if (flow == nullptr || r >= flow->rowFlow.size() || flow->rowFlow[r] == 0) return 0;
    const RowFlow& effects = flow->rows[flow->rowFlow[r] - 1u];
    if (effects.speed >= 0) tempo.speed = effects.speed;
    if (effects.bpm >= 0) tempo.bpm = effects.bpm;
    move = flow->moves.data() + effects.firstMove;
    movesEnd = flow->moves.data() + effects.movesEnd;
    return effects.delay;
}

// Where the row's moves, in channel order, send the tracker.
void followMoves(const MoveEffect* move, const MoveEffect* movesEnd, int row, Loops& loops, NextPlace& next) {
    for (; move != movesEnd; ++move) {
        if (move->type == positionJump) {
            next.position = move->param - 1;
            next.row = 0;
            next.leave = true;
        }
        if (move->type == patternBreak) {
            next.row = breakRow(move->param);
            next.leave = true;
        }
        if (move->type != xm::extendedCommand) continue;
        const int value = move->param & 0x0F;
        if (move->channel >= loops.channels.size()) loops.channels.resize(std::size_t{move->channel} + 1);
        LoopState& loop = loops.channels[move->channel];
        if (value == 0) {
            loop.start = row;
            continue;
        }
        if (loop.count == 0) {
            loop.count = value, ++loops.underWay;
        } else if (--loop.count == 0) {
            --loops.underWay;
            continue;
        }
        next.row = loop.start;
        next.loopBack = true;
    }
}

// The rows go to played a batch at a time.
struct RowBatch {
    const TrackerRowSink& played;
    std::vector<TrackerRow> rows = std::vector<TrackerRow>(rowBatch);
    std::size_t count = 0;
};

void addRow(RowBatch& batch, const PlayedPosition& at, int row, const TempoState& tempo, int delay) {
    // Field by field: a row built whole and copied in stalls on its own
    // stores.
    TrackerRow& out = batch.rows[batch.count];
    out.position = at.at;
    out.pattern = at.pattern;
    out.row = row;
    out.speed = tempo.speed;
    out.bpm = tempo.bpm;
    out.delay = delay;
    if (++batch.count == rowBatch) {
        batch.played(batch.rows.data(), batch.count);
        batch.count = 0;
    }
}

// As FastTracker 2 moves on: a loop goes back within the pattern; leaving
// the pattern, by its end, a break or a jump, enters the next at the row a
// break or the last loop named, once.
void moveOn(int rows, int& position, int& row, NextPlace& next) {
    ++row;
    if (next.loopBack) row = next.row, next.loopBack = false;
    if (row >= rows || next.leave) {
        row = next.row;
        position = next.position + 1;
        next = NextPlace{};
    }
    next.position = position;
}

}  // namespace

TrackerPassEnd walkTrackerRows(const ModuleImage& image, const ModuleLayout& layout, const TrackerRowSink& played,
                               std::size_t rowLimit) {
    const ModuleHeader& header = layout.header;
    TrackerPassEnd end{true, 0, 0};
    std::size_t rowCount = 0;
    TempoState tempo = initialTempo(header);
    if (tempo.speed == 0) tempo.speed = speedForNone;
    if (tempo.bpm == 0) tempo.bpm = bpmForNone;
    WalkMemory memory{std::vector<PatternFlow>(layout.patterns.size()), {},
                      std::vector<std::vector<bool>>(static_cast<std::size_t>(header.songLength))};
    Loops loops;
    RowBatch batch{played};
    PlayedPosition at;
    int position = 0, row = 0;
    NextPlace next;
    while (true) {
        if (position >= header.songLength) position = loopPositionOf(header);
        if (position != at.at) enterPosition(image, layout, position, memory, at);
        if (row >= at.rows) row = 0;
        if (loops.underWay == 0 && (*at.seen)[static_cast<std::size_t>(row)]) break;
        if (rowCount == rowLimit) {
            end.complete = false;
            break;
        }
        if (loops.underWay == 0) (*at.seen)[static_cast<std::size_t>(row)] = true;
        next.position = position;
        const MoveEffect* move = nullptr;
        const MoveEffect* movesEnd = nullptr;
        const int delay = readRow(at.flow, row, tempo, move, movesEnd);
        followMoves(move, movesEnd, row, loops, next);
        addRow(batch, at, row, tempo, delay);
        ++rowCount;
        moveOn(at.rows, position, row, next);
    }
    if (batch.count > 0) played(batch.rows.data(), batch.count);
    end.position = position;
    end.row = row;
    return end;
}

TrackerWalk walkAsTracker(const ModuleImage& image, const ModuleLayout& layout) {
    TrackerWalk walk{{}, 0, true};
    const TrackerPassEnd end = walkTrackerRows(
        image, layout, [&walk](const TrackerRow* rows, std::size_t count) { walk.rows.insert(walk.rows.end(), rows, rows + count); });
    walk.complete = end.complete;
    if (!end.complete) return walk;
    // The pass came back to (position, row): the song goes on from there.
    for (std::size_t i = 0; i < walk.rows.size(); ++i)
        if (walk.rows[i].position == end.position && walk.rows[i].row == end.row) {
            walk.loopRow = i;
            break;
        }
    return walk;
}

double trackerSeconds(const TrackerWalk& walk) {
    double seconds = 0;
    for (const TrackerRow& row : walk.rows) seconds += trackerRowSeconds(row);
    return seconds;
}
