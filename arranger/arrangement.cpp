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
#include "note_table.h"
#include "tracker_walk.h"

namespace {

constexpr int longestPattern = 256;
constexpr int orderSlots = 256;
constexpr int lowestPlayedValue = 16;  // the player plays smaller values an octave or more lower
constexpr std::uint8_t keyOff = xm::keyOff;

// The drums in the order one wins a row over another: kick, snare, the
// three toms, crash, open hat, closed hat.
constexpr int drumRank[drumCount] = {0, 1, 7, 6, 2, 3, 4, 5};

// A row of the song as a tracker plays it, remade: the eight tone lanes,
// the drum, and the tempo it plays at.
struct FlatRow {
    std::array<XmCell, toneChannels> lanes{};
    std::array<XmCell, toneChannels> held{};  // each lane's tone before the row: a note and its fine-tune
    int drum = -1;
    int speed = 0;
    int bpm = 0;
    std::size_t walkRow = 0;
    bool startsPosition = false;  // a new order position or the loop's start
};

// A piece of the song: rows first to end of the flat rows, at one tempo.
struct Piece {
    std::size_t first;
    std::size_t end;
    int speed;
    int bpm;
};

double rowSeconds(int speed, int bpm) { return bpm > 0 ? speed * 2.5 / bpm : 0; }

// The speed and BPM a module can hold (1 to 31, 32 to 255) whose rows are
// nearest seconds long.
std::pair<int, int> nearestTempo(double seconds) {
    std::pair<int, int> best{6, 125};
    double error = 1e30;
    for (int speed = 1; speed < xm::firstBpm; ++speed)
        for (int bpm = xm::firstBpm; bpm <= 255; ++bpm) {
            const double off = std::fabs(rowSeconds(speed, bpm) - seconds);
            if (off < error - 1e-12) error = off, best = {speed, bpm};
        }
    return best;
}

bool holdable(int speed, int bpm) { return speed >= 1 && speed < xm::firstBpm && bpm >= xm::firstBpm && bpm <= 255; }

// The cells of each pattern, decoded once when first played: the rows
// that start before the data's end, whole; the rows after are empty (null).
struct PatternCells {
    const ModuleImage& image;
    const ModuleLayout& layout;
    std::vector<std::vector<PatternCell>> decoded;

    const PatternCell* row(int pattern, int row) {
        if (pattern >= static_cast<int>(layout.patterns.size())) return nullptr;
        std::vector<PatternCell>& cells = decoded[static_cast<std::size_t>(pattern)];
        const PatternLocation& location = layout.patterns[static_cast<std::size_t>(pattern)];
        const auto channels = static_cast<std::size_t>(layout.header.channelCount);
        if (cells.empty()) {
            std::uint64_t offset = location.dataOffset;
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
    bool operator<(const SoundKey& other) const {
        return instrument != other.instrument ? instrument < other.instrument : sample < other.sample;
    }
};

SoundKey soundOf(const std::vector<ModuleInstrument>& instruments, int instrument, int note) {
    if (instrument < 1 || instrument > static_cast<int>(instruments.size())) return {instrument, 0};
    return {instrument, instruments[static_cast<std::size_t>(instrument - 1)].sampleOfNote[static_cast<std::size_t>(note - 1)]};
}

// The note moved by octaves to where the player plays it at its pitch:
// up from the silent lowest notes, down from those whose value is below 16.
int placedNote(int note, const NoteValueTable& values) {
    const auto value = [&values](int n) { return values[static_cast<std::size_t>(n - 1)]; };
    while (value(note) == 0 && note + 12 <= xm::highestNote) note += 12;
    while (value(note) != 0 && value(note) < lowestPlayedValue && note - 12 >= 1) note -= 12;
    return note;
}

int channelOfList(const std::vector<int>& list, int channel) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] == channel) return static_cast<int>(i);
    return -1;
}

std::string errorText(const char* format, long a, long b) {
    char text[160];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

std::string instrumentError(const char* option, long instrument, long count) {
    char text[160];
    std::snprintf(text, sizeof text, arrangerMessage::noSuchInstrument, option, instrument, count);
    return text;
}

// Cuts the flat rows into pieces: at every new order position, at every
// change of tempo unless the pattern plays at its mean, and every 256 rows.
std::vector<Piece> cutPieces(const std::vector<FlatRow>& rows, const TrackerWalk& walk,
                             const std::vector<bool>& atMean) {
    std::vector<Piece> pieces;
    std::size_t spanStart = 0;
    for (std::size_t i = 1; i <= rows.size(); ++i) {
        if (i < rows.size() && !rows[i].startsPosition) continue;
        const int pattern = walk.rows[rows[spanStart].walkRow].pattern;
        const bool mean = pattern < static_cast<int>(atMean.size()) && atMean[static_cast<std::size_t>(pattern)];
        std::pair<int, int> spanTempo{0, 0};
        if (mean) {
            double seconds = 0;
            for (std::size_t r = spanStart; r < i; ++r) seconds += rowSeconds(rows[r].speed, rows[r].bpm);
            spanTempo = nearestTempo(seconds / static_cast<double>(i - spanStart));
        }
        std::size_t first = spanStart;
        for (std::size_t r = spanStart; r <= i; ++r) {
            const bool end = r == i;
            const bool change =
                !end && !mean && (rows[r].speed != rows[first].speed || rows[r].bpm != rows[first].bpm);
            if (!end && !change && r - first < static_cast<std::size_t>(longestPattern)) continue;
            std::pair<int, int> tempo = spanTempo;
            if (!mean) {
                tempo = {rows[first].speed, rows[first].bpm};
                if (!holdable(tempo.first, tempo.second)) tempo = nearestTempo(rowSeconds(tempo.first, tempo.second));
            }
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
        XmCell* cells = &pattern.cells[(r - piece.first) * arrangedChannels];
        for (std::size_t lane = 0; lane < toneChannels; ++lane) {
            cells[lane] = row.lanes[lane];
            if (r == piece.first && cells[lane].note == 0 && row.held[lane].note != 0) {
                cells[lane] = row.held[lane];
                ++struck;
            }
        }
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
    long bytes = 3;
    for (int r = 0; r < pattern.rows; ++r) {
        bool drum = false;
        for (int c = toneChannels; c < arrangedChannels; ++c) {
            const XmCell& cell = pattern.cells[static_cast<std::size_t>(r * arrangedChannels + c)];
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
    std::vector<int> order;        // pattern per position
    std::vector<int> sourceOrder;  // the original pattern each position plays
    std::vector<int> originalPosition;
    int loopPosition = 0;
    long struck = 0;
};

Assembled assemble(const std::vector<FlatRow>& rows, const TrackerWalk& walk, const std::vector<Piece>& pieces,
                   const Roles& roles, const std::vector<bool>& droppedPositions) {
    Assembled out;
    std::map<std::vector<std::uint8_t>, int> known;
    for (const Piece& piece : pieces) {
        const TrackerRow& from = walk.rows[rows[piece.first].walkRow];
        if (!droppedPositions.empty() && droppedPositions[static_cast<std::size_t>(from.position)]) continue;
        if (rows[piece.first].walkRow == walk.loopRow && rows[piece.first].startsPosition)
            out.loopPosition = static_cast<int>(out.order.size());
        const XmPattern pattern = patternOf(rows, piece, roles, out.struck);
        std::vector<std::uint8_t> key;
        key.reserve(pattern.cells.size() * 5);
        for (const XmCell& cell : pattern.cells)
            key.insert(key.end(), {cell.note, cell.instrument, cell.volume, cell.effectType, cell.effectParam});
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
    std::array<XmCell, toneChannels> held = row.held;
    for (std::size_t lane = 0; lane < toneChannels; ++lane) {
        if (row.lanes[lane].note == keyOff) held[lane] = XmCell{};
        else if (row.lanes[lane].note != 0) held[lane] = row.lanes[lane];
    }
    return held;
}

// The rows with each row of a pattern marked in finer split into rows of
// the ticks that pattern's rows share: its cells in the first, its tones
// held through the rest.
std::vector<FlatRow> finerRows(const std::vector<FlatRow>& rows, const TrackerWalk& walk, const std::vector<int>& finer) {
    std::vector<FlatRow> out;
    out.reserve(rows.size());
    for (const FlatRow& row : rows) {
        const auto pattern = static_cast<std::size_t>(walk.rows[row.walkRow].pattern);
        const int ticks = pattern < finer.size() ? finer[pattern] : 0;
        if (ticks <= 0) {
            out.push_back(row);
            continue;
        }
        out.push_back(row);
        out.back().speed = ticks;
        FlatRow rest;
        rest.held = heldAfter(row);
        rest.speed = ticks;
        rest.bpm = row.bpm;
        rest.walkRow = row.walkRow;
        for (int k = 1; k < row.speed / ticks; ++k) out.push_back(rest);
    }
    return out;
}

long assembledBytes(const Assembled& out) {
    long bytes = 4 + 2 * static_cast<long>(out.order.size());
    for (const XmPattern& pattern : out.patterns) bytes += patternBytes(pattern);
    return bytes;
}

}  // namespace

long songDataBytes(const XmModule& module) {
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
    // pass (loops can make one) is refused before the work of fitting it.
    const std::size_t mostRows = static_cast<std::size_t>(orderSlots) * longestPattern;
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
            if (notes[static_cast<std::size_t>(n)] > notes[static_cast<std::size_t>(choice.note)]) choice.note = n;
        }
        const bool known = key.instrument >= 1 && key.instrument <= static_cast<int>(instruments.size()) &&
                           key.sample < static_cast<int>(instruments[static_cast<std::size_t>(key.instrument - 1)].samples.size());
        choice.missing = !known;
        if (known) {
            choice.character = characterOf(
                instruments[static_cast<std::size_t>(key.instrument - 1)].samples[static_cast<std::size_t>(key.sample)],
                choice.note);
            choice.role = roleOf(choice.character);
            choice.drum = nearestDrum(choice.character);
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
        return result.sounds[soundIndex.at(soundOf(instruments, last[c], cell.note))];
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
    const Roles roles = rolesOf(*options.edition);
    std::vector<FlatRow> rows;
    rows.reserve(walk.rows.size());
    {
        std::vector<int> last(channels, 0);
        std::array<XmCell, toneChannels> held{};
        // When each lane's tone ends in a tracker: an unlooped sample runs
        // out; and the song's time at the row.
        std::array<double, toneChannels> endsAt{};
        endsAt.fill(HUGE_VAL);
        double now = 0;
        std::array<bool, toneChannels> ended{};
        const auto endTones = [&](FlatRow& row) {
            for (std::size_t lane = 0; lane < toneChannels; ++lane) {
                ended[lane] = held[lane].note != 0 && endsAt[lane] <= now + 1e-9;
                if (ended[lane]) held[lane] = XmCell{}, endsAt[lane] = HUGE_VAL;
            }
            row.held = held;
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
                    endsAt[static_cast<std::size_t>(lane)] = HUGE_VAL;
                };
                // Any cell's instrument, a key-off's too, becomes the
                // channel's, as in the passes that counted the sounds.
                if (!isNote(cell[c].note) && cell[c].instrument != 0) last[c] = cell[c].instrument;
                if (cell[c].note == keyOff) {
                    stopTone();
                    continue;
                }
                if (!isNote(cell[c].note)) continue;
                const SoundChoice& sound = roleAt(last, c, cell[c]);
                if (sound.role == Role::Silent) {
                    result.silentNotes.add(place);
                    stopTone();
                    if (out != nullptr && out->note == keyOff) ++result.keyOffsAdded;
                    continue;
                }
                if (sound.role == Role::Drum) {
                    ++result.drumNotes;
                    stopTone();
                    if (out != nullptr && out->note == keyOff) ++result.keyOffsAdded;
                    if (row.drum >= 0) {
                        const bool wins = drumRank[sound.drum] < drumRank[row.drum];
                        result.drumsDropped.add(wins ? Place{played.pattern, played.row, drumChannel} : place);
                        if (!wins) continue;
                    }
                    row.drum = sound.drum;
                    drumChannel = static_cast<int>(c);
                    continue;
                }
                ++result.toneNotes;
                if (out == nullptr) continue;
                const int note = placedNote(cell[c].note, values);
                if (note > cell[c].note) result.movedUp.add(place);
                if (note < cell[c].note) {
                    result.movedDown.add(place);
                    const std::uint8_t value = values[static_cast<std::size_t>(cell[c].note - 1)];
                    if (value >= 1 && value <= 9) ++result.misreadAvoided;
                }
                *out = XmCell{static_cast<std::uint8_t>(note), roles.tone, 0, 0, 0};
                if (isFineTune(cell[c])) out->effectType = cell[c].effectType, out->effectParam = cell[c].effectParam;
                *tone = *out;
                const SampleCharacter& sample = sound.character;
                endsAt[static_cast<std::size_t>(lane)] =
                    sample.looped || sound.missing ? HUGE_VAL
                                                   : now + sample.seconds * std::pow(2.0, (sound.note - cell[c].note) / 12.0);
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

    // The tempo as the module has it; at its mean where the song would not
    // fit in memory or in the order list, the patterns with the most cuts first.
    std::vector<bool> atMean(layout.patterns.size() + 1, false);
    result.limit = options.maxBytes > 0 ? options.maxBytes : options.room;
    std::vector<Piece> pieces = cutPieces(rows, walk, atMean);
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
        int most = -1;
        for (const auto& [pattern, count] : cuts)
            if (pattern < static_cast<int>(atMean.size()) && !atMean[static_cast<std::size_t>(pattern)] &&
                (most < 0 || count > cuts.at(most)))
                most = pattern;
        if (most < 0) break;
        atMean[static_cast<std::size_t>(most)] = true;
        pieces = cutPieces(rows, walk, atMean);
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
        std::vector<FlatRow> trialRows = finerRows(plainRows, walk, finer);
        std::vector<Piece> trialPieces = cutPieces(trialRows, walk, atMean);
        Assembled trial = assemble(trialRows, walk, trialPieces, roles, {});
        if (static_cast<int>(trial.order.size()) > orderSlots || assembledBytes(trial) > result.limit) {
            finer[p] = 0;
            atMean[p] = true;
            continue;
        }
        rows = std::move(trialRows);
        pieces = std::move(trialPieces);
        out = std::move(trial);
        result.finerPatterns.push_back({static_cast<int>(p), shared[p], static_cast<long>(added)});
    }

    // Each pattern at its mean: the time it loses against its own rows.
    for (std::size_t p = 0; p < atMean.size(); ++p) {
        if (!atMean[p]) continue;
        MeanTempo mean{static_cast<int>(p), 0, 0, 0};
        for (const Piece& piece : pieces) {
            if (walk.rows[rows[piece.first].walkRow].pattern != static_cast<int>(p)) continue;
            mean.speed = piece.speed, mean.bpm = piece.bpm;
            double own = 0;
            for (std::size_t r = piece.first; r < piece.end; ++r) own += rowSeconds(rows[r].speed, rows[r].bpm);
            mean.secondsLost += own - rowSeconds(piece.speed, piece.bpm) * static_cast<double>(piece.end - piece.first);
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
            if (firstPlayOf.count(pattern) == 0 || firstPlayOf.at(pattern) == position) continue;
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
    char name[21] = {};
    for (std::size_t i = 0; i < 20; ++i) name[i] = static_cast<char>(byteAt(image, 17 + i));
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
