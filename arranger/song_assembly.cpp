/*
 * Turns the pieces of the flattened song into patterns of cells, stores equal patterns once, and
 * builds the order list together with the source of each position. Where the song data is too
 * large, dropRepeats marks original positions as dropped and assembles again from the same rows
 * and pieces, so both must stay as they were. finishModule comes last, since it takes its figures
 * from the assembled song before moving the patterns into the module.
 */
#include "song_assembly.h"

#include <algorithm>
#include <map>

#include "song_data_bytes.h"
#include "xm_format.h"

namespace {

// A piece as a pattern of the output: its lanes, the held tones struck
// again in its first row, the drum lane and the tempo in its first row.
XmPattern patternOf(const std::vector<FlatRow>& rows, const Piece& piece, const Roles& roles, long& struck) {
    XmPattern pattern;
    // The piece's end is excluded, and a piece must hold at least one row: the speed and tempo
    // below go into row 0 without a check.
    pattern.rows = static_cast<int>(piece.end - piece.first);
    pattern.cells.assign(static_cast<std::size_t>(pattern.rows * arrangedChannels), XmCell{});
    for (std::size_t r = piece.first; r < piece.end; ++r) {
        const FlatRow& row = rows[r];
        XmCell* cells = &pattern.cells[(r - piece.first) * arrangedChannels];
        for (std::size_t lane = 0; lane < toneChannels; ++lane) {
            cells[lane] = row.lanes[lane];
            // Whatever the first row has in its note field wins over the held tone, which
            // otherwise replaces the whole cell, volume and effect included.
            if (r == piece.first && cells[lane].note == 0 && row.held[lane].note != 0) {
                cells[lane] = row.held[lane];
                ++struck;
            }
        }
        if (row.drum >= 0) cells[drumLane] = {drumKeyNotes[row.drum], roles.drum, 0, 0, 0};
    }
    // Set after the rows are filled, since a drum in the first row replaces its whole cell and
    // would wipe the effect.
    pattern.cells[drumLane].effectType = xm::setSpeedOrBpm;
    pattern.cells[drumLane].effectParam = static_cast<std::uint8_t>(piece.speed);
    pattern.cells[tempoLane].effectType = xm::setSpeedOrBpm;
    pattern.cells[tempoLane].effectParam = static_cast<std::uint8_t>(piece.bpm);
    return pattern;
}

// The original patterns' share of the song data, most first.
std::vector<PatternCost> costliestOf(const Assembled& out) {
    std::map<int, long> cost;
    std::set<int> counted;
    for (std::size_t i = 0; i < out.order.size(); ++i) {
        // A shared pattern takes its bytes once, so they are charged once, to the source pattern
        // of the first position that plays it.
        if (!counted.insert(out.order[i]).second) continue;
        cost[out.sourceOrder[i]] += patternBytes(out.patterns[static_cast<std::size_t>(out.order[i])]);
    }
    std::vector<PatternCost> costliest;
    for (const auto& [pattern, bytes] : cost) costliest.push_back({pattern, bytes});
    // The map yields pattern numbers in rising order, and the stable sort keeps that order among
    // equal costs.
    std::stable_sort(costliest.begin(), costliest.end(),
                     [](const PatternCost& a, const PatternCost& b) { return a.bytes > b.bytes; });
    return costliest;
}

}  // namespace

Assembled assemble(const std::vector<FlatRow>& rows, const TrackerWalk& walk, const std::vector<Piece>& pieces,
                   const Roles& roles, const std::vector<bool>& droppedPositions) {
    Assembled out;
    std::map<std::vector<std::uint8_t>, int> known;
    for (const Piece& piece : pieces) {
        const TrackerRow& from = walk.rows[rows[piece.first].walkRow];
        if (!droppedPositions.empty() && droppedPositions[static_cast<std::size_t>(from.position)]) continue;
        // The order's size is the position this piece is about to take, so this stands after the
        // drop check and before the push.
        if (rows[piece.first].walkRow == walk.loopRow && rows[piece.first].startsPosition)
            out.loopPosition = static_cast<int>(out.order.size());
        const XmPattern pattern = patternOf(rows, piece, roles, out.struck);
        // Five bytes a cell, so the key's length also tells the row count and patterns of
        // different lengths cannot match.
        std::vector<std::uint8_t> key;
        key.reserve(pattern.cells.size() * 5);
        for (const XmCell& cell : pattern.cells)
            key.insert(key.end(), {cell.note, cell.instrument, cell.volume, cell.effectType, cell.effectParam});
        // The index offered is the one a new pattern would get; for an equal one emplace keeps the
        // old entry. Pieces A, A, B give the order 0, 0, 1.
        const auto [at, added] = known.emplace(std::move(key), static_cast<int>(out.patterns.size()));
        if (added) out.patterns.push_back(pattern);
        out.order.push_back(at->second);
        out.sourceOrder.push_back(from.pattern);
        out.originalPosition.push_back(from.position);
    }
    return out;
}

std::set<int> positionsPlayedOf(const TrackerWalk& walk) {
    std::set<int> positions;
    for (const TrackerRow& row : walk.rows) positions.insert(row.position);
    return positions;
}

void dropRepeats(const ModuleImage& image, int songLength, const TrackerWalk& walk, const Roles& roles, long maxBytes,
                 SongPlan& plan, Arrangement& result) {
    const std::set<int> positionsPlayed = positionsPlayedOf(walk);
    std::vector<bool> dropped(static_cast<std::size_t>(songLength) + 1, false);
    std::map<int, int> firstPlayOf;
    for (const TrackerRow& row : walk.rows) firstPlayOf.emplace(row.pattern, row.position);
    // The size is taken anew after each drop, as one may free no more than an order entry. The
    // loop can run out with the song still above maxBytes.
    for (int position = songLength - 1; position >= 0 && assembledBytes(plan.out) > maxBytes; --position) {
        if (positionsPlayed.count(position) == 0) continue;
        const int pattern = orderEntry(image, position);
        const auto first = firstPlayOf.find(pattern);
        // The first play in walk order stays: with patterns 5, 6, 5 played at positions 0, 1, 2,
        // only position 2 can go.
        if (first == firstPlayOf.end() || first->second == position) continue;
        dropped[static_cast<std::size_t>(position)] = true;
        ++result.droppedRepeats;
        plan.out = assemble(plan.rows, walk, plan.pieces, roles, dropped);
    }
}

void finishModule(const ModuleImage& image, const EditionProfile& edition, Assembled out, Arrangement& result) {
    result.bytes = assembledBytes(out);
    // Needs the patterns still in place, before the move below: 10 positions over 7 patterns make
    // 3 shared.
    result.patternsShared = static_cast<int>(out.order.size() - out.patterns.size());
    result.struckAgain = out.struck;
    result.costliest = costliestOf(out);
    XmModule& module = result.module;
    char name[xm::moduleNameLength + 1] = {};
    for (std::size_t i = 0; i < xm::moduleNameLength; ++i) name[i] = static_cast<char>(byteAt(image, xm::moduleName + i));
    module.name = name;
    module.channels = arrangedChannels;
    module.patterns = std::move(out.patterns);
    module.orders.assign(out.order.begin(), out.order.end());
    module.restartPosition = out.loopPosition;
    // The first piece kept made pattern 0, and patternOf left its speed and tempo in the first
    // row. There must be at least one pattern.
    module.defaultTempo = module.patterns.front().cells[drumLane].effectParam;
    module.defaultBpm = module.patterns.front().cells[tempoLane].effectParam;
    module.instruments = instrumentsOf(edition, edition.name[0]);
}
