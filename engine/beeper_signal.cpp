#include "beeper_signal.h"

#include <limits>

#include "drum_steps.h"
#include "play_order.h"
#include "played_value.h"

namespace {

constexpr std::size_t noPosition = std::numeric_limits<std::size_t>::max();
constexpr std::uint64_t applySlotTstates = applyFrames * channelSlotTstates;
constexpr std::uint64_t noEnd = std::numeric_limits<std::uint64_t>::max();
constexpr std::size_t noDrum = 8;
constexpr std::size_t channels = toneChannels;

// The next order position that names a pattern, as the player walks the
// order list: once, then the loop section; false when the passes are done.
bool nextPattern(BeeperSignal& signal) {
    signal.position = signal.position == noPosition ? signal.listening.from : signal.position + 1;
    return settleInPlayOrder(*signal.song, signal.loops, signal.pass, signal.position);
}

// Reads the next row exactly as the player does: the byte at a row's start
// tells the end marker, a drum byte or a note value by its value alone, and
// a misread row goes on reading where the player would, into the next
// pattern's bytes if need be. False when no row follows, or when the row
// would lie past the song data (there the player would read whatever memory
// holds).
bool readRow(BeeperSignal& signal, PlayerRow& row) {
    const EditionProfile& edition = *signal.song->edition;
    const std::vector<std::uint8_t>& bytes = signal.bytes;
    std::size_t at = signal.readAt;
    if (!signal.emptyRow && at >= bytes.size()) return false;
    std::uint8_t first = signal.emptyRow ? edition.endMarker : bytes[at];
    if (first == edition.endMarker) {
        signal.emptyRow = false;
        if (!nextPattern(signal)) return false;
        at = signal.patternStart[signal.song->order[signal.position]];
        const unsigned tempo = bytes[at] | static_cast<unsigned>(bytes[at + 1]) << 8;
        signal.rowSteps = tempo >= 256u + shortestRowSteps ? static_cast<std::int64_t>(tempo) - 256 : shortestRowSteps;
        at += 2;
        first = bytes[at];  // the end marker at least
        if (first == edition.endMarker) {
            // A pattern without rows plays one silent row.
            signal.emptyRow = true;
            signal.readAt = at;
            row = {noValues, -1, signal.rowSteps};
            return true;
        }
    }
    const bool drum = rowStartOf(edition, first) == RowStart::Drum;
    row.values = drum ? at + 1 : at;
    row.drum = drum ? drumIndex(edition, first) : -1;
    row.steps = signal.rowSteps;
    signal.readAt = row.values + 8;
    return signal.readAt <= bytes.size();
}

// The plain slot's work on a channel after its OUT: a frame less on the
// counter, and below 0 a new period and the level turned.
void moveOn(PlayerChannel& channel) {
    const unsigned high = ((channel.counter >> 8) - 1u) & 0xFFu;
    unsigned counter = (high << 8) | (channel.counter & 0xFFu);
    if ((high & 0x80u) != 0) {
        counter += channel.period;
        channel.level ^= channel.mask;
    }
    channel.counter = static_cast<std::uint16_t>(counter & 0xFFFFu);
}

// The apply slot's work: a held value moves on as many frames as the apply
// frame lasts; a new one starts a period afresh, high.
void takeValue(PlayerChannel& channel, std::uint8_t value) {
    if (value == channel.value) {
        for (std::uint64_t frame = 0; frame < applyFrames; ++frame) moveOn(channel);
        return;
    }
    channel.value = value;
    channel.mask = value != 0 ? 1 : 0;
    channel.level = channel.mask;
    channel.period = static_cast<std::uint16_t>(16u * static_cast<unsigned>(playedValue(value)));
    channel.counter = channel.period;
}

void write(BeeperSignal& signal, std::uint64_t tstate, std::uint8_t level) {
    if (level == signal.port) return;
    signal.port = level;
    signal.pending[signal.pendingCount++] = {tstate, level};
}

// What a channel's slot writes: its level, or 0 for a silenced channel,
// as the slot of a channel that plays value 0 does.
std::uint8_t slotLevel(const BeeperSignal& signal, std::size_t channel) {
    return heard(signal.listening, 1u << channel) ? signal.channels[channel].level : 0;
}

std::uint8_t drumSlotLevel(const BeeperSignal& signal) {
    return heard(signal.listening, drumsBit) ? signal.drumLevel : 0;
}

// The control slot's drum step: the level it sounds next time.
void stepDrum(BeeperSignal& signal) {
    if (signal.drum == noDrum || signal.drumStep >= signal.drums[signal.drum].size()) {
        signal.drumLevel = 0;
        return;
    }
    signal.drumLevel = signal.drums[signal.drum][signal.drumStep++];
}

void plainFrame(BeeperSignal& signal) {
    const std::uint64_t start = signal.frameStart;
    for (std::size_t c = 0; c < channels; ++c) {
        write(signal, start + c * channelSlotTstates, slotLevel(signal, c));
        moveOn(signal.channels[c]);
    }
    write(signal, start + channels * channelSlotTstates, drumSlotLevel(signal));
    stepDrum(signal);
    signal.rowTime -= static_cast<std::int64_t>(frameSteps);
    signal.applyNext = signal.rowTime <= 0;
    signal.frameStart = start + frameTstates;
}

void applyFrame(BeeperSignal& signal) {
    const std::uint64_t start = signal.frameStart;
    const PlayerRow row = signal.next;
    for (std::size_t c = 0; c < channels; ++c) {
        write(signal, start + c * applySlotTstates, slotLevel(signal, c));
        takeValue(signal.channels[c], row.values == noValues ? 0 : signal.bytes[row.values + c]);
    }
    write(signal, start + channels * applySlotTstates, drumSlotLevel(signal));
    if (row.drum >= 0) {
        signal.drum = static_cast<std::size_t>(row.drum);
        signal.drumStep = 0;
    }
    stepDrum(signal);
    signal.rowTime += row.steps - shortestRowSteps;
    if (!signal.ended && !readRow(signal, signal.next)) signal.ended = true;
    signal.applyNext = signal.rowTime <= 0;
    signal.frameStart = start + applyFrames * frameTstates;
}

}  // namespace

BeeperSignal startSignal(const Song& song, int loops, const Listening& listening) {
    BeeperSignal signal{};
    signal.song = &song;
    signal.loops = loops;
    signal.listening = listening;
    PatternData data = patternDataOf(song);
    signal.bytes = std::move(data.bytes);
    signal.patternStart = std::move(data.patternStart);
    for (int d = 0; d < 8; ++d) signal.drums[d] = drumSteps(*song.edition, d);
    signal.pass = 0;
    signal.position = noPosition;
    // The player starts as if at the end of a pattern, before the order list.
    signal.readAt = 0;
    signal.emptyRow = true;
    signal.rowSteps = shortestRowSteps;
    for (PlayerChannel& channel : signal.channels) channel = {0, 0, 0, 0, 256};
    signal.drum = noDrum;
    signal.drumStep = 0;
    signal.drumLevel = 0;
    signal.rowTime = 0;
    signal.frameStart = 0;
    signal.port = 0;
    signal.end = noEnd;
    signal.ended = loops < 1 || !readRow(signal, signal.next);
    signal.applyNext = true;
    if (signal.ended) signal.end = 0;
    return signal;
}

std::size_t nextEdges(BeeperSignal& signal, BeeperEdge* into, std::size_t max) {
    std::size_t count = 0;
    while (count < max) {
        if (signal.pendingCount > 0) {
            into[count++] = signal.pending[signal.pendingFirst++];
            --signal.pendingCount;
            continue;
        }
        if (signal.frameStart >= signal.end) break;
        signal.pendingFirst = 0;
        if (!signal.applyNext) {
            plainFrame(signal);
        } else if (signal.ended) {
            signal.end = signal.frameStart;  // the last row is over
        } else {
            applyFrame(signal);
        }
    }
    return count;
}

std::uint64_t signalLength(const Song& song, int loops) {
    BeeperSignal walk = startSignal(song, loops);
    if (walk.end == 0) return 0;
    std::int64_t steps = 0;
    PlayerRow row = walk.next;
    do steps += row.steps;
    while (readRow(walk, row));
    return static_cast<std::uint64_t>((steps + static_cast<std::int64_t>(frameSteps) - 1) / static_cast<std::int64_t>(frameSteps)) * frameTstates;
}

std::uint64_t rowStartTstate(std::int64_t units) {
    constexpr std::int64_t frameUnits = static_cast<std::int64_t>(frameSteps) * timeUnitsPerRowStep;  // 176
    return static_cast<std::uint64_t>((units + frameUnits - 1) / frameUnits) * frameTstates;
}
