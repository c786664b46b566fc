#include "arrangement.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <numeric>
#include <set>

#include "arranger_messages.h"
#include "edition_instruments.h"
#include "melodic_lines.h"
#include "note_table.h"
#include "tempo.h"
#include "tracker_walk.h"

namespace {

constexpr int longestPattern = xm::mostPatternRows;
constexpr int orderSlots = xm::orderTableSize;
constexpr std::uint8_t keyOff = xm::keyOff;

// The drums in the order one wins a row over another: kick, snare, the
// three toms, crash, open hat, closed hat.
constexpr int drumRank[drumCount] = {0, 1, 7, 6, 2, 3, 4, 5};

// What a cell does to its channel's tone within the row: an arpeggio
// (0xy), a retrigger every x ticks (E9x, Rxy) or a note delayed x ticks
// (EDx); or, where the next row strikes the tone's value again, a rest at
// the row's end for that strike to be heard.
enum class OrnamentKind : std::uint8_t { None, Arpeggio, Retrigger, Delay, RestAfter };

// The counts of written, by ornaments and rests.
enum WrittenKind : std::size_t { WrittenOrnaments, WrittenRests };
using WrittenCounts = std::array<long, 2>;

struct Ornament {
    OrnamentKind kind = OrnamentKind::None;
    std::uint8_t param = 0;  // the arpeggio's xy; the ticks of the others
};

Ornament ornamentOf(const PatternCell& cell) {
    constexpr std::uint8_t arpeggio = 0x00, multiRetrigger = 0x1B, retrigger = 0x9, noteDelay = 0xD;
    const int x = cell.effectParam & 0x0F;
    if (cell.effectType == arpeggio && cell.effectParam != 0) return {OrnamentKind::Arpeggio, cell.effectParam};
    if (cell.effectType == multiRetrigger && x != 0) return {OrnamentKind::Retrigger, static_cast<std::uint8_t>(x)};
    if (cell.effectType == xm::extendedCommand && (cell.effectParam >> 4) == retrigger && x != 0)
        return {OrnamentKind::Retrigger, static_cast<std::uint8_t>(x)};
    if (cell.effectType == xm::extendedCommand && (cell.effectParam >> 4) == noteDelay && x != 0 && isNote(cell.note))
        return {OrnamentKind::Delay, static_cast<std::uint8_t>(x)};
    return {};
}

// A row of the song as a tracker plays it, remade: the eight tone lanes,
// the drum, and the tempo it plays at.
struct FlatRow {
    std::array<XmCell, toneChannels> lanes{};
    std::array<XmCell, toneChannels> held{};  // each lane's tone before the row: a note and its fine-tune
    // The tone notes of the row and of held, as indices into the song's
    // strikes, whose notes are placed once every line is known; -1 for none.
    std::array<int, toneChannels> strike{-1, -1, -1, -1, -1, -1, -1, -1};
    std::array<int, toneChannels> heldStrike{-1, -1, -1, -1, -1, -1, -1, -1};
    std::array<Ornament, toneChannels> ornaments{};
    // The drum's number, 0 to 7, or -1 for a row without one; it indexes drumRank and
    // drumKeyNotes, so test it before use.
    int drum = -1;
    int speed = 0;
    int bpm = 0;
    // Index into walk.rows, the way back to the original pattern and position. Several flat rows
    // share one index when a delay or a split makes more rows of one.
    std::size_t walkRow = 0;
    bool startsPosition = false;  // a new order position or the loop's start
};

// A piece of the song: rows first to end of the flat rows, at one tempo.
struct Piece {
    // The end is the row after the last. The tempo is what the output pattern will carry, which
    // differs from the rows' own where the pattern plays at its mean or the module cannot hold
    // their tempo.
    std::size_t first;
    std::size_t end;
    int speed;
    int bpm;
};

// A tick lasts 2.5 / bpm seconds and a row lasts speed ticks: speed 6 at 125 BPM gives 0.12 s. A
// BPM of zero gives 0 instead of a division by zero.
double rowSeconds(int speed, int bpm) { return bpm > 0 ? speed * 2.5 / bpm : 0; }

// The row steps the converter's tempo word gives a speed and BPM.
int wordSteps(int speed, int bpm) { return computeTempoWord({speed, bpm}).value - 256; }

// The speed and BPM a module can hold (1 to 31, 32 to 255) whose tempo
// word, as the converter rounds it, is nearest to rows seconds long; of
// equals, the one of the speed asked for, then the nearest BPM to it.
// The ticks after a strike where a volume envelope that neither holds at
// a sustain point nor loops falls to nothing (at most 1 of 64).
double fadeTicks(const ModuleInstrument& instrument) {
    constexpr int nothing = 1;
    const std::vector<EnvelopePoint>& points = instrument.envelope;
    if (points.empty() || instrument.sustained || instrument.envelopeLoops) return HUGE_VAL;
    if (points.front().volume <= nothing) return 0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const EnvelopePoint& a = points[i - 1];
        const EnvelopePoint& b = points[i];
        if (b.volume > nothing) continue;
        if (b.tick <= a.tick) return b.tick;
        return a.tick + static_cast<double>(b.tick - a.tick) * (a.volume - nothing) / (a.volume - b.volume);
    }
    return HUGE_VAL;
}

// The tick of a row at which a cell silences its channel's tone: C00, a
// volume column of 0, or ECx at tick x; -1 where it does not.
int silencedAt(const PatternCell& cell) {
    constexpr std::uint8_t setVolume = 0x0C, noteCut = 0x0C, zeroVolume = 0x10;
    if (cell.effectType == setVolume && cell.effectParam == 0) return 0;
    if (cell.volume == zeroVolume) return 0;
    if (cell.effectType == xm::extendedCommand && (cell.effectParam >> 4) == noteCut) return cell.effectParam & 0x0F;
    return -1;
}

std::pair<int, int> nearestTempo(double seconds, int speed = 0, int bpm = 0) {
    const double target = seconds * 1000.0 * rowStepsPerMillisecond;
    std::pair<int, int> best{6, 125};
    std::array<double, 3> error{1e30, 1e30, 1e30};
    for (int s = 1; s < xm::firstBpm; ++s)
        for (int b = xm::firstBpm; b <= 255; ++b) {
            const std::array<double, 3> off{std::fabs(wordSteps(s, b) - target), s == speed ? 0.0 : 1.0,
                                            std::fabs(b - bpm)};
            if (off[0] < error[0] - 1e-9 || (off[0] < error[0] + 1e-9 && off < error)) error = off, best = {s, b};
        }
    return best;
}

// Speed and BPM are written with the same effect type, and only the size of the value tells them
// apart, so a speed of 32 or more would be read as a BPM.
bool holdable(int speed, int bpm) { return speed >= 1 && speed < xm::firstBpm && bpm >= xm::firstBpm && bpm <= 255; }

// The cells of each pattern, decoded once when first played: the rows
// that start before the data's end, whole; the rows after are empty (null).
struct PatternCells {
    const ModuleImage& image;
    const ModuleLayout& layout;
    std::vector<std::vector<PatternCell>> decoded;

    // Returns the row's cells, one per channel, or null when the pattern is not in the layout or
    // its data ends before the row. The pointer stays good for later calls, since a pattern's
    // cells do not change once decoded.
    const PatternCell* row(int pattern, int row) {
        if (pattern >= static_cast<int>(layout.patterns.size())) return nullptr;
        std::vector<PatternCell>& cells = decoded[static_cast<std::size_t>(pattern)];
        const PatternLocation& location = layout.patterns[static_cast<std::size_t>(pattern)];
        const auto channels = static_cast<std::size_t>(layout.header.channelCount);
        if (cells.empty()) {
            std::uint64_t offset = location.dataOffset;
            // A row that the end of the data cuts in two is filled up with empty cells, so the
            // list always holds whole rows and the test on first below is enough to prove a full
            // row.
            for (int r = 0; r < location.rowCount && offset < location.dataEnd; ++r)
                for (std::size_t c = 0; c < channels; ++c)
                    cells.push_back(offset < location.dataEnd ? decodeCell(image, offset, location.dataEnd)
                                                              : PatternCell{0, 0, 0, 0, 0});
        }
        const std::size_t first = static_cast<std::size_t>(row) * channels;
        return first < cells.size() ? cells.data() + first : nullptr;
    }
};

// The sound a note plays: its instrument (the channel's last where the
// cell names none) and the sample the instrument maps the note to.
struct SoundKey {
    int instrument;
    int sample;
    // Orders by instrument, then sample; the list of sounds in the result comes out in this order
    // because it is filled from a map with this key.
    bool operator<(const SoundKey& other) const {
        return instrument != other.instrument ? instrument < other.instrument : sample < other.sample;
    }
};

SoundKey soundOf(const std::vector<ModuleInstrument>& instruments, int instrument, int note) {
    // An instrument number of 0 or past the list has no note map to look in, so all its notes fall
    // under sample 0 as one sound. The note must be at least 1, since the map is indexed from note
    // 1.
    if (instrument < 1 || instrument > static_cast<int>(instruments.size())) return {instrument, 0};
    return {instrument, instruments[static_cast<std::size_t>(instrument - 1)].sampleOfNote[static_cast<std::size_t>(note - 1)]};
}

// The index found is the channel's lane in the output, and -1 means the channel was not kept.
// Callers must test for -1 before indexing lanes.
int channelOfList(const std::vector<int>& list, int channel) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] == channel) return static_cast<int>(i);
    return -1;
}

// The format must take exactly two long values, because the compiler cannot check a format that is
// not a literal here. Text past 159 characters is cut.
std::string errorText(const char* format, long a, long b) {
    char text[160];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

// Its format takes a string and then two long values, in the order option, instrument, count.
std::string instrumentError(const char* option, long instrument, long count) {
    char text[160];
    std::snprintf(text, sizeof text, arrangerMessage::noSuchInstrument, option, instrument, count);
    return text;
}

// The speed and BPM of each word's steps asked for so far, by the steps
// and the speed and BPM preferred.
using TempoCache = std::map<std::array<int, 3>, std::pair<int, int>>;

// The speed and BPM whose tempo word plays steps row steps: the speed and
// BPM given where they do, else of the speed given where one does, then
// the nearest BPM; {0, 0} where none does.
std::pair<int, int> tempoOfSteps(int steps, int speed, int bpm, TempoCache& cache) {
    if (holdable(speed, bpm) && wordSteps(speed, bpm) == steps) return {speed, bpm};
    const auto known = cache.find({steps, speed, bpm});
    if (known != cache.end()) return known->second;
    std::pair<int, int> best{0, 0};
    for (int s = 1; s < xm::firstBpm; ++s)
        for (int b = xm::firstBpm; b <= 255; ++b) {
            if (wordSteps(s, b) != steps) continue;
            const bool better = best.first == 0 || ((s == speed) != (best.first == speed) ? s == speed
                                                                                           : std::abs(b - bpm) < std::abs(best.second - bpm));
            if (better) best = {s, b};
        }
    cache[{steps, speed, bpm}] = best;
    return best;
}

// A piece's tempo for rows of seconds each: the word a speed and BPM can
// give nearest their steps, or, where the song's drift so far (its exact
// steps less those its words play) would then pass half a row, the one
// of the few nearest that keeps the drift least; the drift then takes the
// piece's own.
std::pair<int, int> pieceTempo(double seconds, std::size_t rows, int speed, int bpm, double& drift, TempoCache& cache) {
    constexpr int reach = 3;  // words tried on each side
    const double exact = seconds * 1000.0 * rowStepsPerMillisecond;
    const auto count = static_cast<double>(rows);
    const int below = static_cast<int>(std::floor(exact));
    const auto driftWith = [&](int steps) { return std::fabs(drift + count * (exact - steps)); };
    std::pair<int, int> nearest{0, 0}, steadiest{0, 0};
    int nearestSteps = 0, steadiestSteps = 0;
    for (int steps = below - reach + 1; steps <= below + reach; ++steps) {
        const std::pair<int, int> tempo = tempoOfSteps(steps, speed, bpm, cache);
        if (tempo.first == 0) continue;
        if (nearest.first == 0 || std::fabs(steps - exact) < std::fabs(nearestSteps - exact))
            nearest = tempo, nearestSteps = steps;
        if (steadiest.first == 0 || driftWith(steps) < driftWith(steadiestSteps)) steadiest = tempo, steadiestSteps = steps;
    }
    std::pair<int, int> tempo = nearest.first != 0 && driftWith(nearestSteps) > exact / 2 ? steadiest : nearest;
    if (tempo.first == 0) tempo = nearestTempo(seconds, speed, bpm);
    drift += count * (exact - wordSteps(tempo.first, tempo.second));
    return tempo;
}

// Cuts the flat rows into pieces: at every new order position, at every
// change of tempo unless the pattern plays at its mean, and every 256 rows.
std::vector<Piece> cutPieces(const std::vector<FlatRow>& rows, const TrackerWalk& walk,
                             const std::vector<bool>& atMean, TempoCache& cache) {
    std::vector<Piece> pieces;
    double drift = 0;
    std::size_t spanStart = 0;
    for (std::size_t i = 1; i <= rows.size(); ++i) {
        if (i < rows.size() && !rows[i].startsPosition) continue;
        const int pattern = walk.rows[rows[spanStart].walkRow].pattern;
        const bool mean = pattern < static_cast<int>(atMean.size()) && atMean[static_cast<std::size_t>(pattern)];
        double spanSeconds = 0;
        if (mean)
            for (std::size_t r = spanStart; r < i; ++r) spanSeconds += rowSeconds(rows[r].speed, rows[r].bpm);
        std::size_t first = spanStart;
        for (std::size_t r = spanStart; r <= i; ++r) {
            const bool end = r == i;
            const bool change =
                !end && !mean && (rows[r].speed != rows[first].speed || rows[r].bpm != rows[first].bpm);
            if (!end && !change && r - first < static_cast<std::size_t>(longestPattern)) continue;
            const double seconds = mean ? spanSeconds / static_cast<double>(i - spanStart)
                                        : rowSeconds(rows[first].speed, rows[first].bpm);
            const std::pair<int, int> tempo =
                pieceTempo(seconds, r - first, rows[first].speed, rows[first].bpm, drift, cache);
            pieces.push_back({first, r, tempo.first, tempo.second});
            first = r;
        }
        spanStart = i;
    }
    return pieces;
}

// A piece as a pattern of the output: its lanes, the held tones struck
// again in its first row, the drum lane and the tempo in its first row.
XmPattern patternOf(const std::vector<FlatRow>& rows, const Piece& piece, const Roles& roles, long& struck) {
    XmPattern pattern;
    pattern.rows = static_cast<int>(piece.end - piece.first);
    pattern.cells.assign(static_cast<std::size_t>(pattern.rows * arrangedChannels), XmCell{});
    for (std::size_t r = piece.first; r < piece.end; ++r) {
        const FlatRow& row = rows[r];
        // Cells lie row after row, ten to a row, so this points at the first lane of the row.
        XmCell* cells = &pattern.cells[(r - piece.first) * arrangedChannels];
        for (std::size_t lane = 0; lane < toneChannels; ++lane) {
            cells[lane] = row.lanes[lane];
            // Only a lane that is empty in the first row gets its held tone again. A new note
            // replaces the tone anyway, and a key off counts as a note here, so a tone that stops
            // on this row is not struck first.
            if (r == piece.first && cells[lane].note == 0 && row.held[lane].note != 0) {
                cells[lane] = row.held[lane];
                ++struck;
            }
        }
        // This sets the whole cell, effect included, which is why the tempo is written only after
        // the loop: a drum in the first row would otherwise wipe the speed out.
        if (row.drum >= 0) cells[drumLane] = {drumKeyNotes[row.drum], roles.drum, 0, 0, 0};
    }
    pattern.cells[drumLane].effectType = xm::setSpeedOrBpm;
    pattern.cells[drumLane].effectParam = static_cast<std::uint8_t>(piece.speed);
    pattern.cells[tempoLane].effectType = xm::setSpeedOrBpm;
    pattern.cells[tempoLane].effectParam = static_cast<std::uint8_t>(piece.bpm);
    return pattern;
}

// The bytes a pattern takes in the song data: its tempo word, each row's
// eight values and drum byte, the end marker.
long patternBytes(const XmPattern& pattern) {
    // The three are the two bytes of the tempo word and the one of the end marker. A pattern of 64
    // rows with drums on 10 of them takes 3 + 64 * 8 + 10 = 525 bytes.
    long bytes = 3;
    for (int r = 0; r < pattern.rows; ++r) {
        bool drum = false;
        for (int c = toneChannels; c < arrangedChannels; ++c) {
            const XmCell& cell = pattern.cells[static_cast<std::size_t>(r * arrangedChannels + c)];
            // The drum byte is counted once a row however many of the lanes after the tones hold a
            // note, and a key off there costs nothing.
            drum |= cell.note != 0 && cell.note != keyOff;
        }
        bytes += toneChannels + (drum ? 1 : 0);
    }
    return bytes;
}

// The output as it stands: patterns shared where equal, the order list,
// the loop's position.
struct Assembled {
    std::vector<XmPattern> patterns;
    // This list, sourceOrder and originalPosition run in step: the same index in each speaks of
    // the same output position.
    std::vector<int> order;        // pattern per position
    std::vector<int> sourceOrder;  // the original pattern each position plays
    std::vector<int> originalPosition;
    int loopPosition = 0;
    long struck = 0;
};

Assembled assemble(const std::vector<FlatRow>& rows, const TrackerWalk& walk, const std::vector<Piece>& pieces,
                   const Roles& roles, const std::vector<bool>& droppedPositions) {
    Assembled out;
    // The key is every byte of every cell, so tempo and tones struck again count as well. One
    // original pattern can thus give several output patterns when different tones are held into
    // it.
    std::map<std::vector<std::uint8_t>, int> known;
    for (const Piece& piece : pieces) {
        const TrackerRow& from = walk.rows[rows[piece.first].walkRow];
        // An empty list means that nothing is dropped, and it must not be indexed.
        if (!droppedPositions.empty() && droppedPositions[static_cast<std::size_t>(from.position)]) continue;
        // The walk row alone does not mark the loop, because rows added by a delay or a split
        // carry the same index; only the first of them starts a position. The order's size before
        // the push is the position this piece is about to take.
        if (rows[piece.first].walkRow == walk.loopRow && rows[piece.first].startsPosition)
            out.loopPosition = static_cast<int>(out.order.size());
        const XmPattern pattern = patternOf(rows, piece, roles, out.struck);
        std::vector<std::uint8_t> key;
        key.reserve(pattern.cells.size() * 5);
        for (const XmCell& cell : pattern.cells)
            key.insert(key.end(), {cell.note, cell.instrument, cell.volume, cell.effectType, cell.effectParam});
        // When the cells are known already, emplace adds nothing and at points to the earlier
        // entry, whose number then goes into the order list.
        const auto [at, added] = known.emplace(std::move(key), static_cast<int>(out.patterns.size()));
        if (added) out.patterns.push_back(pattern);
        out.order.push_back(at->second);
        out.sourceOrder.push_back(from.pattern);
        out.originalPosition.push_back(from.position);
    }
    return out;
}

// A row's tones after it: the held ones with its own notes and key offs.
std::array<XmCell, toneChannels> heldAfter(const FlatRow& row) {
    // A lane without a note leaves its tone sounding, so only key offs and new notes change what
    // was held before the row.
    std::array<XmCell, toneChannels> held = row.held;
    for (std::size_t lane = 0; lane < toneChannels; ++lane) {
        if (row.lanes[lane].note == keyOff) held[lane] = XmCell{};
        else if (row.lanes[lane].note != 0) held[lane] = row.lanes[lane];
    }
    return held;
}

// A split row's ornaments written out in its rows of ticks ticks: an
// arpeggio's notes at the ticks they fall on; a retrigger's strikes, each
// after a key off in the row before it; a delayed note in the row of its
// tick; a rest as a key off in its last row. written counts those that
// could be. Gives the lanes whose tone ends the row off its note, for the
// next row to strike that note again.
std::array<XmCell, toneChannels> writeOrnaments(const FlatRow& row, int ticks, std::vector<FlatRow>& subs,
                                                const PlayableNotes& playable, WrittenCounts& written) {
    std::array<XmCell, toneChannels> restore{};
    const std::array<XmCell, toneChannels> after = heldAfter(row);
    const int count = static_cast<int>(subs.size());
    for (std::size_t lane = 0; lane < toneChannels; ++lane) {
        const Ornament ornament = row.ornaments[lane];
        const XmCell base = after[lane];
        if (ornament.kind == OrnamentKind::None || base.note == 0 || base.note == keyOff) continue;
        int wrote = 0;
        if (ornament.kind == OrnamentKind::RestAfter) {
            if (count >= 2 && subs[static_cast<std::size_t>(count - 1)].lanes[lane].note == 0) {
                subs[static_cast<std::size_t>(count - 1)].lanes[lane] = XmCell{keyOff, 0, 0, 0, 0};
                ++written[WrittenRests];
            }
            continue;
        }
        if (ornament.kind == OrnamentKind::Delay) {
            const int at = std::min(count - 1, ornament.param / ticks);
            if (at > 0 && isNote(row.lanes[lane].note)) {
                subs[static_cast<std::size_t>(at)].lanes[lane] = row.lanes[lane];
                subs[0].lanes[lane] = XmCell{};
                ++wrote;
            }
        } else if (ornament.kind == OrnamentKind::Arpeggio) {
            const int steps[3] = {0, ornament.param >> 4, ornament.param & 0x0F};
            int sounding = base.note;
            for (int k = 1; k < count; ++k) {
                int note = base.note + steps[(k * ticks) % 3];
                if (note > xm::highestNote || !playable[static_cast<std::size_t>(note)]) note = base.note;
                if (note == sounding) continue;
                subs[static_cast<std::size_t>(k)].lanes[lane] = base;
                subs[static_cast<std::size_t>(k)].lanes[lane].note = static_cast<std::uint8_t>(note);
                sounding = note;
                ++wrote;
            }
            if (sounding != base.note) restore[lane] = base;
        } else {
            int last = 0;
            for (int tick = ornament.param; tick < count * ticks; tick += ornament.param) {
                const int at = tick / ticks;
                if (at < 2 || at - 1 <= last || at >= count) continue;
                subs[static_cast<std::size_t>(at - 1)].lanes[lane] = XmCell{keyOff, 0, 0, 0, 0};
                subs[static_cast<std::size_t>(at)].lanes[lane] = base;
                last = at;
                ++wrote;
            }
        }
        written[WrittenOrnaments] += wrote > 0;
    }
    return restore;
}

// The rows with each row of a pattern marked in finer split into rows of
// that many ticks: its cells in the first, its tones held through the
// rest, and its ornaments written out.
std::vector<FlatRow> finerRows(const std::vector<FlatRow>& rows, const TrackerWalk& walk, const std::vector<int>& finer,
                               const PlayableNotes& playable, WrittenCounts& written) {
    written = {};
    std::vector<FlatRow> out;
    out.reserve(rows.size());
    std::array<XmCell, toneChannels> restore{};
    for (const FlatRow& row : rows) {
        const auto pattern = static_cast<std::size_t>(walk.rows[row.walkRow].pattern);
        const int ticks = pattern < finer.size() ? finer[pattern] : 0;
        std::vector<FlatRow> subs(ticks > 0 ? static_cast<std::size_t>(std::max(1, row.speed / ticks)) : 1);
        subs[0] = row;
        for (std::size_t lane = 0; lane < toneChannels; ++lane)
            if (restore[lane].note != 0 && subs[0].lanes[lane].note == 0) subs[0].lanes[lane] = restore[lane];
        restore = {};
        if (ticks > 0) {
            subs[0].speed = ticks;
            for (std::size_t k = 1; k < subs.size(); ++k) {
                subs[k].speed = ticks;
                subs[k].bpm = row.bpm;
                subs[k].walkRow = row.walkRow;
            }
            const FlatRow first = subs[0];
            restore = writeOrnaments(first, ticks, subs, playable, written);
            for (std::size_t k = 1; k < subs.size(); ++k) subs[k].held = heldAfter(subs[k - 1]);
        }
        out.insert(out.end(), subs.begin(), subs.end());
    }
    return out;
}

// Gives the same sum as songDataBytes, but before a module exists, so that fitting can compare
// trials. The two must be changed together.
long assembledBytes(const Assembled& out) {
    long bytes = 4 + 2 * static_cast<long>(out.order.size());
    for (const XmPattern& pattern : out.patterns) bytes += patternBytes(pattern);
    return bytes;
}

}  // namespace

long songDataBytes(const XmModule& module) {
    // Each order entry costs two bytes, while a shared pattern's rows are counted once however
    // often it is played.
    long bytes = 4 + 2 * static_cast<long>(module.orders.size());
    for (const XmPattern& pattern : module.patterns) bytes += patternBytes(pattern);
    return bytes;
}

std::string arrangeModule(const ModuleImage& image, const ModuleLayout& layout, const ArrangeOptions& options,
                          Arrangement& result) {
    const ModuleHeader& header = layout.header;
    if (header.channelCount > largestChannelCount)
        return errorText(arrangerMessage::manyChannels, header.channelCount, largestChannelCount);
    const std::vector<ModuleInstrument> instruments = readInstruments(image, layout);
    for (const int instrument : options.tone)
        if (instrument > static_cast<int>(instruments.size()))
            return instrumentError("--tone", instrument, static_cast<long>(instruments.size()));
    for (const auto& [instrument, drum] : options.drums)
        if (instrument > static_cast<int>(instruments.size()))
            return instrumentError("--drum", instrument, static_cast<long>(instruments.size()));
    for (const int channel : options.channels)
        if (channel >= header.channelCount)
            return errorText(arrangerMessage::noSuchChannel, channel + 1, header.channelCount);

    const TrackerWalk walk = walkAsTracker(image, layout);
    result.walkCut = !walk.complete;
    result.trackerSeconds = trackerSeconds(walk);
    // No order list holds more than 256 patterns of 256 rows; a longer
    // pass (loops can make one) is refused before the work of fitting it,
    // and a pass cut at the walk's limit by what was walked.
    const std::size_t mostRows = static_cast<std::size_t>(orderSlots) * longestPattern;
    if (!walk.complete)
        return errorText(arrangerMessage::endlessLoops, static_cast<long>(walk.rows.size()), static_cast<long>(mostRows));
    const auto tooLong = [](std::size_t rowCount) {
        return errorText(arrangerMessage::longOrder, static_cast<long>((rowCount + longestPattern - 1) / longestPattern),
                         orderSlots);
    };
    if (walk.rows.size() > mostRows) return tooLong(walk.rows.size());

    const auto channels = static_cast<std::size_t>(header.channelCount);
    PatternCells cells{image, layout, std::vector<std::vector<PatternCell>>(layout.patterns.size())};

    // The sounds the notes play, with the notes they play them at.
    std::map<SoundKey, std::array<long, 97>> notesOfSound;
    {
        std::vector<int> last(channels, 0);
        for (const TrackerRow& row : walk.rows) {
            const PatternCell* cell = cells.row(row.pattern, row.row);
            for (std::size_t c = 0; cell != nullptr && c < channels; ++c) {
                if (cell[c].instrument != 0) last[c] = cell[c].instrument;
                if (isNote(cell[c].note)) ++notesOfSound[soundOf(instruments, last[c], cell[c].note)][cell[c].note];
            }
        }
    }
    std::map<SoundKey, std::size_t> soundIndex;
    for (const auto& [key, notes] : notesOfSound) {
        SoundChoice choice;
        choice.instrument = key.instrument;
        choice.sample = key.sample;
        for (int n = 1; n <= xm::highestNote; ++n) {
            choice.notes += notes[static_cast<std::size_t>(n)];
            choice.pitches += notes[static_cast<std::size_t>(n)] > 0;
            if (notes[static_cast<std::size_t>(n)] > notes[static_cast<std::size_t>(choice.note)]) choice.note = n;
        }
        const bool known = key.instrument >= 1 && key.instrument <= static_cast<int>(instruments.size()) &&
                           key.sample < static_cast<int>(instruments[static_cast<std::size_t>(key.instrument - 1)].samples.size());
        choice.missing = !known;
        if (known) {
            const ModuleInstrument& instrument = instruments[static_cast<std::size_t>(key.instrument - 1)];
            const ModuleSample& sample = instrument.samples[static_cast<std::size_t>(key.sample)];
            choice.character = characterOf(sample, choice.note);
            choice.pitch = pitchOffsetOf(sample);
            choice.pitchOfLoop = std::fabs(choice.pitch - (sample.relativeNote + sample.fineTune / 128.0)) > 1e-9;
            const RoleDecision decision = decideRole(choice.character, choice.pitches, sample.name, instrument.name);
            choice.role = decision.role;
            choice.drum = decision.drum;
            choice.reason = decision.reason;
            choice.fadesAfter = fadeTicks(instrument);
        }
        if (std::find(options.tone.begin(), options.tone.end(), key.instrument) != options.tone.end())
            choice.role = Role::Tone, choice.given = true;
        for (const auto& [instrument, drum] : options.drums)
            if (instrument == key.instrument) {
                choice.role = Role::Drum, choice.given = true;
                if (drum >= 0) choice.drum = drum;
            }
        soundIndex[key] = result.sounds.size();
        result.sounds.push_back(choice);
    }
    const auto roleAt = [&](std::vector<int>& last, std::size_t c, const PatternCell& cell) -> const SoundChoice& {
        if (cell.instrument != 0) last[c] = cell.instrument;
        // Every sound a note can reach was counted above; none other is looked up.
        const auto found = soundIndex.find(soundOf(instruments, last[c], cell.note));
        static const SoundChoice none{};
        return found == soundIndex.end() ? none : result.sounds[found->second];
    };

    // The tone channels: those asked for, or the eight busiest, in their order.
    std::vector<long> toneNotesOf(channels, 0);
    {
        std::vector<int> last(channels, 0);
        for (const TrackerRow& row : walk.rows) {
            const PatternCell* cell = cells.row(row.pattern, row.row);
            for (std::size_t c = 0; cell != nullptr && c < channels; ++c) {
                if (isNote(cell[c].note) && roleAt(last, c, cell[c]).role == Role::Tone) ++toneNotesOf[c];
                else if (cell[c].instrument != 0) last[c] = cell[c].instrument;
            }
        }
    }
    std::vector<int> kept = options.channels;
    if (kept.empty()) {
        std::vector<int> byNotes;
        for (std::size_t c = 0; c < channels; ++c)
            if (toneNotesOf[c] > 0) byNotes.push_back(static_cast<int>(c));
        std::stable_sort(byNotes.begin(), byNotes.end(), [&](int a, int b) {
            return toneNotesOf[static_cast<std::size_t>(a)] > toneNotesOf[static_cast<std::size_t>(b)];
        });
        if (byNotes.size() > static_cast<std::size_t>(toneChannels)) byNotes.resize(toneChannels);
        std::sort(byNotes.begin(), byNotes.end());
        kept = byNotes;
    }
    result.keptChannels = kept;
    for (std::size_t c = 0; c < channels; ++c)
        if (toneNotesOf[c] > 0 && channelOfList(kept, static_cast<int>(c)) < 0)
            result.droppedTones.push_back({static_cast<int>(c), toneNotesOf[c]});

    // The song as a tracker plays it, row by row, remade.
    const NoteValueTable values = buildNoteValueTable();
    struct Strike {
        int lane;
        int pitch;  // the tracker's, as an XM note
        bool afterRest;
        Place place;
    };
    std::vector<Strike> strikes;
    std::array<bool, toneChannels> resting;
    resting.fill(true);
    const Roles roles = rolesOf(*options.edition);
    std::vector<FlatRow> rows;
    rows.reserve(walk.rows.size());
    {
        std::vector<int> last(channels, 0);
        std::array<XmCell, toneChannels> held{};
        std::array<int, toneChannels> heldStrike = FlatRow{}.heldStrike;
        // When each lane's tone ends in a tracker: an unlooped sample runs
        // out; and the song's time at the row.
        std::array<double, toneChannels> endsAt{};
        endsAt.fill(HUGE_VAL);
        double now = 0;
        std::array<bool, toneChannels> ended{};
        const auto endTones = [&](FlatRow& row) {
            for (std::size_t lane = 0; lane < toneChannels; ++lane) {
                ended[lane] = held[lane].note != 0 && endsAt[lane] <= now + 1e-9;
                if (ended[lane]) held[lane] = XmCell{}, heldStrike[lane] = -1, endsAt[lane] = HUGE_VAL;
                resting[lane] = resting[lane] || ended[lane];
            }
            row.held = held;
            row.heldStrike = heldStrike;
        };
        const auto stopEnded = [&](FlatRow& row) {
            for (std::size_t lane = 0; lane < toneChannels; ++lane)
                if (ended[lane] && row.lanes[lane].note == 0) {
                    row.lanes[lane] = XmCell{keyOff, 0, 0, 0, 0};
                    ++result.sampleEnds;
                }
        };
        for (std::size_t w = 0; w < walk.rows.size(); ++w) {
            const TrackerRow& played = walk.rows[w];
            FlatRow row;
            endTones(row);
            row.speed = played.speed;
            row.bpm = played.bpm;
            row.walkRow = w;
            row.startsPosition = w == 0 || played.position != walk.rows[w - 1].position || w == walk.loopRow;
            const PatternCell* cell = cells.row(played.pattern, played.row);
            int drumChannel = -1;
            for (std::size_t c = 0; cell != nullptr && c < channels; ++c) {
                const int lane = channelOfList(kept, static_cast<int>(c));
                const Place place{played.pattern, played.row, static_cast<int>(c)};
                XmCell* out = lane >= 0 ? &row.lanes[static_cast<std::size_t>(lane)] : nullptr;
                XmCell* tone = lane >= 0 ? &held[static_cast<std::size_t>(lane)] : nullptr;
                const auto stopTone = [&]() {
                    if (out == nullptr || tone->note == 0) return;
                    *out = XmCell{keyOff, 0, 0, 0, 0};
                    *tone = XmCell{};
                    row.strike[static_cast<std::size_t>(lane)] = -1;
                    heldStrike[static_cast<std::size_t>(lane)] = -1;
                    resting[static_cast<std::size_t>(lane)] = true;
                    endsAt[static_cast<std::size_t>(lane)] = HUGE_VAL;
                };
                if (out != nullptr) row.ornaments[static_cast<std::size_t>(lane)] = ornamentOf(cell[c]);
                // Any cell's instrument, a key-off's too, becomes the
                // channel's, as in the passes that counted the sounds.
                if (!isNote(cell[c].note) && cell[c].instrument != 0) last[c] = cell[c].instrument;
                if (cell[c].note == keyOff) {
                    stopTone();
                    continue;
                }
                const int silenced = silencedAt(cell[c]);
                const double tick = played.bpm > 0 ? 2.5 / played.bpm : 0;
                if (!isNote(cell[c].note)) {
                    if (silenced == 0 && out != nullptr && tone->note != 0) {
                        stopTone();
                        ++result.volumeEnds;
                    } else if (silenced > 0 && silenced < played.speed && out != nullptr && tone->note != 0) {
                        endsAt[static_cast<std::size_t>(lane)] =
                            std::min(endsAt[static_cast<std::size_t>(lane)], now + silenced * tick);
                    }
                    continue;
                }
                const SoundChoice& sound = roleAt(last, c, cell[c]);
                if (sound.role == Role::Silent || (silenced == 0 && sound.role == Role::Tone)) {
                    if (sound.role == Role::Silent) result.silentNotes.add(place);
                    else ++result.volumeEnds;
                    stopTone();
                    if (out != nullptr && out->note == keyOff) ++result.keyOffsAdded;
                    continue;
                }
                if (sound.role == Role::Drum) {
                    stopTone();
                    if (out != nullptr && out->note == keyOff) ++result.keyOffsAdded;
                    if (row.drum >= 0) {
                        const bool wins = drumRank[sound.drum] < drumRank[row.drum];
                        result.drumsDropped.add(wins ? Place{played.pattern, played.row, drumChannel} : place);
                        if (!wins) continue;
                    } else {
                        ++result.drumNotes;  // a row keeps one drum
                    }
                    row.drum = sound.drum;
                    drumChannel = static_cast<int>(c);
                    continue;
                }
                if (out == nullptr) continue;
                ++result.toneNotes;
                // The note is placed once its whole line is known.
                const auto l = static_cast<std::size_t>(lane);
                row.strike[l] = heldStrike[l] = static_cast<int>(strikes.size());
                strikes.push_back({lane, cell[c].note + static_cast<int>(std::lround(sound.pitch)), resting[l], place});
                resting[l] = false;
                *out = XmCell{1, roles.tone, 0, 0, 0};
                if (isFineTune(cell[c])) out->effectType = cell[c].effectType, out->effectParam = cell[c].effectParam;
                *tone = *out;
                const SampleCharacter& sample = sound.character;
                double ends = sample.looped || sound.missing
                                  ? HUGE_VAL
                                  : now + sample.seconds * std::pow(2.0, (sound.note - cell[c].note) / 12.0);
                if (sound.fadesAfter < HUGE_VAL) ends = std::min(ends, now + sound.fadesAfter * tick);
                if (silenced > 0 && silenced < played.speed) ends = std::min(ends, now + silenced * tick);
                endsAt[l] = ends;
            }
            stopEnded(row);
            rows.push_back(row);
            now += rowSeconds(played.speed, played.bpm);
            // A pattern delay holds the row: as many more rows, empty.
            for (int d = 0; d < played.delay; ++d) {
                FlatRow extra;
                endTones(extra);
                stopEnded(extra);
                extra.speed = played.speed;
                extra.bpm = played.bpm;
                extra.walkRow = w;
                rows.push_back(extra);
                now += rowSeconds(played.speed, played.bpm);
            }
        }
    }

    if (rows.size() > mostRows) return tooLong(rows.size());

    // Each kept channel's line moved by octaves to where the player plays it.
    const PlayableNotes playable = playableNotes(*options.edition);
    {
        std::vector<int> placed(strikes.size(), 0);
        for (int lane = 0; lane < toneChannels; ++lane) {
            std::vector<LineNote> line;
            std::vector<std::size_t> of;
            for (std::size_t i = 0; i < strikes.size(); ++i)
                if (strikes[i].lane == lane) line.push_back({strikes[i].pitch, strikes[i].afterRest}), of.push_back(i);
            if (line.empty()) continue;
            const PlacedLine moved = placeLine(line, playable);
            result.linesMovedWhole += moved.movedWhole;
            result.linesByPhrase += !moved.movedWhole;
            result.phrasesMoved += moved.phrasesMoved;
            result.intervals += moved.intervals;
            result.intervalsChanged += moved.intervalsChanged;
            for (std::size_t k = 0; k < line.size(); ++k) {
                const Strike& strike = strikes[of[k]];
                const int note = moved.notes[k];
                placed[of[k]] = note;
                if (moved.alone[k]) result.foldedAlone.add(strike.place);
                if (note > line[k].pitch) result.movedUp.add(strike.place);
                if (note < line[k].pitch) {
                    result.movedDown.add(strike.place);
                    const std::uint8_t value =
                        line[k].pitch >= 1 && line[k].pitch <= xm::highestNote ? values[static_cast<std::size_t>(line[k].pitch - 1)] : 0;
                    if (value >= 1 && value <= 9) ++result.misreadAvoided;
                }
            }
        }
        for (FlatRow& row : rows)
            for (std::size_t lane = 0; lane < toneChannels; ++lane) {
                if (row.strike[lane] >= 0) row.lanes[lane].note = static_cast<std::uint8_t>(placed[static_cast<std::size_t>(row.strike[lane])]);
                if (row.heldStrike[lane] >= 0)
                    row.held[lane].note = static_cast<std::uint8_t>(placed[static_cast<std::size_t>(row.heldStrike[lane])]);
            }
    }
    // A note struck again at the value it holds: the engine would hold it
    // on, so a key off in the row before, where that row is free, gives it
    // a rest to be heard again after; where it is not, a rest at that row's
    // end, where its pattern is split. A new order position starts silent,
    // so a note there is heard as it is.
    for (std::size_t r = 1; r < rows.size(); ++r)
        for (std::size_t lane = 0; lane < toneChannels; ++lane) {
            const XmCell& note = rows[r].lanes[lane];
            XmCell& before = rows[r - 1].lanes[lane];
            if (rows[r].startsPosition || rows[r].strike[lane] < 0 || rows[r].held[lane].note != note.note) continue;
            if (before.note != 0) {
                if (rows[r - 1].ornaments[lane].kind == OrnamentKind::None)
                    rows[r - 1].ornaments[lane] = {OrnamentKind::RestAfter, 0};
                continue;
            }
            before = XmCell{keyOff, 0, 0, 0, 0};
            rows[r].held[lane] = XmCell{};
            ++result.repeatsRested;
        }

    // The tempo as the module has it; at its mean where the song would not
    // fit in memory or in the order list, the patterns with the most cuts first.
    std::vector<bool> atMean(layout.patterns.size() + 1, false);
    TempoCache tempoCache;
    result.limit = options.maxBytes > 0 ? options.maxBytes : options.room;
    std::vector<Piece> pieces = cutPieces(rows, walk, atMean, tempoCache);
    Assembled out = assemble(rows, walk, pieces, roles, {});
    std::set<int> positionsPlayed;
    for (const TrackerRow& row : walk.rows) positionsPlayed.insert(row.position);
    result.positionsBefore = static_cast<int>(positionsPlayed.size());
    const auto cutsOf = [&](const std::vector<Piece>& list) {
        std::map<int, int> cuts;
        for (std::size_t p = 0; p < list.size(); ++p)
            if (!rows[list[p].first].startsPosition) ++cuts[walk.rows[rows[list[p].first].walkRow].pattern];
        return cuts;
    };
    while (static_cast<int>(out.order.size()) > orderSlots || assembledBytes(out) > result.limit) {
        const std::map<int, int> cuts = cutsOf(pieces);
        int most = -1, mostCuts = 0;
        for (const auto& [pattern, count] : cuts)
            if (pattern < static_cast<int>(atMean.size()) && !atMean[static_cast<std::size_t>(pattern)] &&
                (most < 0 || count > mostCuts))
                most = pattern, mostCuts = count;
        if (most < 0) break;
        atMean[static_cast<std::size_t>(most)] = true;
        pieces = cutPieces(rows, walk, atMean, tempoCache);
        out = assemble(rows, walk, pieces, roles, {});
    }
    if (static_cast<int>(out.order.size()) > orderSlots)
        return errorText(arrangerMessage::longOrder, static_cast<long>(out.order.size()), orderSlots);
    const std::map<int, int> cuts = cutsOf(pieces);
    for (const auto& [pattern, count] : cuts) result.cuts += count;
    result.patternsCut = static_cast<int>(cuts.size());

    // A pattern at its mean keeps its swing after all where the song then
    // still fits: each of its rows becomes rows of the ticks all its rows
    // share, at its one BPM, which one tempo word times exactly.
    std::vector<int> shared(atMean.size(), 0), bpmOf(atMean.size(), 0);
    for (const FlatRow& row : rows) {
        const auto pattern = static_cast<std::size_t>(walk.rows[row.walkRow].pattern);
        if (pattern >= atMean.size() || shared[pattern] < 0) continue;
        const bool first = shared[pattern] == 0;
        if (row.speed <= 0 || (!first && row.bpm != bpmOf[pattern])) {
            shared[pattern] = -1;
            continue;
        }
        shared[pattern] = first ? row.speed : std::gcd(shared[pattern], row.speed);
        bpmOf[pattern] = row.bpm;
    }
    std::vector<int> finer(atMean.size(), 0);
    const std::vector<FlatRow> plainRows = rows;
    for (std::size_t p = 0; p < atMean.size(); ++p) {
        if (!atMean[p] || shared[p] <= 0 || !holdable(shared[p], bpmOf[p])) continue;
        std::size_t added = 0;
        for (const FlatRow& row : plainRows)
            if (static_cast<std::size_t>(walk.rows[row.walkRow].pattern) == p)
                added += static_cast<std::size_t>(row.speed / shared[p] - 1);
        if (plainRows.size() + added > mostRows) continue;
        finer[p] = shared[p];
        atMean[p] = false;
        WrittenCounts trialWritten{};
        std::vector<FlatRow> trialRows = finerRows(plainRows, walk, finer, playable, trialWritten);
        std::vector<Piece> trialPieces = cutPieces(trialRows, walk, atMean, tempoCache);
        Assembled trial = assemble(trialRows, walk, trialPieces, roles, {});
        if (static_cast<int>(trial.order.size()) > orderSlots || assembledBytes(trial) > result.limit) {
            finer[p] = 0;
            atMean[p] = true;
            continue;
        }
        result.ornamentsWritten = trialWritten[WrittenOrnaments];
        result.repeatsSplit = trialWritten[WrittenRests];
        rows = std::move(trialRows);
        pieces = std::move(trialPieces);
        out = std::move(trial);
        result.finerPatterns.push_back({static_cast<int>(p), shared[p], static_cast<long>(added)});
    }

    // Ornaments on sounding tones, by pattern; those of patterns split
    // into rows of fewer ticks are written out. Where the song then still
    // fits, patterns are split for them.
    std::map<int, long> ornamentsOf, restsOf;
    long ornaments = 0, repeats = 0;
    for (const FlatRow& row : plainRows) {
        const std::array<XmCell, toneChannels> after = heldAfter(row);
        for (std::size_t lane = 0; lane < toneChannels; ++lane) {
            const OrnamentKind kind = row.ornaments[lane].kind;
            if (kind == OrnamentKind::None || after[lane].note == 0) continue;
            ++ornamentsOf[walk.rows[row.walkRow].pattern];
            if (kind == OrnamentKind::RestAfter) ++restsOf[walk.rows[row.walkRow].pattern];
            ++(kind == OrnamentKind::RestAfter ? repeats : ornaments);
        }
    }
    result.bytesBeforeSplits = assembledBytes(out);
    if (options.splits) {
        // Each pattern's rows of ticks: halves where it has only rests to
        // write, else thirds or finer; and the rows that adds.
        struct Split {
            std::size_t pattern;
            int ticks;
            std::size_t added;
            long ornaments;
        };
        std::vector<Split> splits;
        for (const auto& [pattern, count] : ornamentsOf) {
            const auto p = static_cast<std::size_t>(pattern);
            if (p >= atMean.size() || atMean[p] || finer[p] > 0 || shared[p] <= 1) continue;
            const int parts = restsOf[pattern] == count ? 2 : 3;
            int ticks = 1;
            for (int t = shared[p] / parts; t > 1; --t)
                if (shared[p] % t == 0) {
                    ticks = t;
                    break;
                }
            std::size_t added = 0;
            for (const FlatRow& row : plainRows)
                if (static_cast<std::size_t>(walk.rows[row.walkRow].pattern) == p)
                    added += static_cast<std::size_t>(row.speed / ticks - 1);
            splits.push_back({p, ticks, added, count});
        }
        // Those that write the most for the rows they add first, while the song fits.
        std::stable_sort(splits.begin(), splits.end(), [](const Split& a, const Split& b) {
            return a.ornaments * static_cast<long>(b.added + 1) > b.ornaments * static_cast<long>(a.added + 1);
        });
        std::size_t rowsNow = plainRows.size();
        for (const Split& split : splits) {
            if (rowsNow + split.added > mostRows) continue;
            finer[split.pattern] = split.ticks;
            WrittenCounts trialWritten{};
            std::vector<FlatRow> trialRows = finerRows(plainRows, walk, finer, playable, trialWritten);
            std::vector<Piece> trialPieces = cutPieces(trialRows, walk, atMean, tempoCache);
            Assembled trial = assemble(trialRows, walk, trialPieces, roles, {});
            if (static_cast<int>(trial.order.size()) > orderSlots || assembledBytes(trial) > result.limit) {
                finer[split.pattern] = 0;
                continue;
            }
            rowsNow += split.added;
            rows = std::move(trialRows);
            pieces = std::move(trialPieces);
            out = std::move(trial);
            result.ornamentsWritten = trialWritten[WrittenOrnaments];
            result.repeatsSplit = trialWritten[WrittenRests];
            ++result.patternsSplit;
        }
    }
    result.ornamentsKept = ornaments - result.ornamentsWritten;
    result.repeatsHeld = repeats - result.repeatsSplit;
    result.splitBytes = assembledBytes(out) - result.bytesBeforeSplits;

    // Each pattern at its mean: the time it loses against its own rows.
    for (std::size_t p = 0; p < atMean.size(); ++p) {
        if (!atMean[p]) continue;
        MeanTempo mean{static_cast<int>(p), 0, 0, 0};
        for (const Piece& piece : pieces) {
            if (walk.rows[rows[piece.first].walkRow].pattern != static_cast<int>(p)) continue;
            mean.speed = piece.speed, mean.bpm = piece.bpm;
            double own = 0;
            for (std::size_t r = piece.first; r < piece.end; ++r) own += rowSeconds(rows[r].speed, rows[r].bpm);
            const double wordSeconds = wordSteps(piece.speed, piece.bpm) / (1000.0 * rowStepsPerMillisecond);
            mean.secondsLost += own - wordSeconds * static_cast<double>(piece.end - piece.first);
        }
        result.meanTempos.push_back(mean);
    }

    // Still too long for what --max-bytes asks: repeats of patterns are
    // dropped, from the end, while the order list keeps one of each.
    if (options.maxBytes > 0 && assembledBytes(out) > options.maxBytes) {
        std::vector<bool> dropped(static_cast<std::size_t>(header.songLength) + 1, false);
        std::vector<int> firstPosition;
        std::map<int, int> firstPlayOf;
        for (const TrackerRow& row : walk.rows) firstPlayOf.emplace(row.pattern, row.position);
        for (int position = header.songLength - 1; position >= 0 && assembledBytes(out) > options.maxBytes; --position) {
            if (positionsPlayed.count(position) == 0) continue;
            const int pattern = orderEntry(image, position);
            const auto first = firstPlayOf.find(pattern);
            if (first == firstPlayOf.end() || first->second == position) continue;
            dropped[static_cast<std::size_t>(position)] = true;
            ++result.droppedRepeats;
            out = assemble(rows, walk, pieces, roles, dropped);
        }
    }
    // A limit asked for and not met fails, rather than leave a song too large.
    if (options.maxBytes > 0 && assembledBytes(out) > options.maxBytes) {
        char text[200];
        std::snprintf(text, sizeof text, arrangerMessage::maxBytesUnmet, options.maxBytes, assembledBytes(out),
                      assembledBytes(out) - options.maxBytes);
        return text;
    }
    result.bytes = assembledBytes(out);
    result.patternsShared = static_cast<int>(out.order.size() - out.patterns.size());
    result.struckAgain = out.struck;

    std::map<int, long> cost;
    std::set<int> counted;
    for (std::size_t i = 0; i < out.order.size(); ++i) {
        if (!counted.insert(out.order[i]).second) continue;
        cost[out.sourceOrder[i]] += patternBytes(out.patterns[static_cast<std::size_t>(out.order[i])]);
    }
    for (const auto& [pattern, bytes] : cost) result.costliest.push_back({pattern, bytes});
    std::stable_sort(result.costliest.begin(), result.costliest.end(),
                     [](const PatternCost& a, const PatternCost& b) { return a.bytes > b.bytes; });

    XmModule& module = result.module;
    char name[xm::moduleNameLength + 1] = {};
    for (std::size_t i = 0; i < xm::moduleNameLength; ++i) name[i] = static_cast<char>(byteAt(image, xm::moduleName + i));
    module.name = name;
    module.channels = arrangedChannels;
    module.patterns = std::move(out.patterns);
    module.orders.assign(out.order.begin(), out.order.end());
    module.restartPosition = out.loopPosition;
    module.defaultTempo = module.patterns.front().cells[drumLane].effectParam;
    module.defaultBpm = module.patterns.front().cells[tempoLane].effectParam;
    module.instruments = instrumentsOf(*options.edition, options.edition->name[0]);
    return "";
}
