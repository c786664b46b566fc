#include "played_rows.h"

#include <algorithm>
#include <cmath>

#include "tone_channels.h"

namespace {

// The drums in the order one wins a row over another: kick, snare, the
// three toms, crash, open hat, closed hat.
constexpr int drumRank[drumCount] = {0, 1, 7, 6, 2, 3, 4, 5};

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

// The tick of a row at which a cell silences its channel's tone: C00, a
// volume column of 0, or ECx at tick x; -1 where it does not.
int silencedAt(const PatternCell& cell) {
    constexpr std::uint8_t setVolume = 0x0C, noteCut = 0x0C, zeroVolume = 0x10;
    if (cell.effectType == setVolume && cell.effectParam == 0) return 0;
    if (cell.volume == zeroVolume) return 0;
    if (cell.effectType == xm::extendedCommand && (cell.effectParam >> 4) == noteCut) return cell.effectParam & 0x0F;
    return -1;
}

// The walk so far: each channel's instrument, each lane's tone and when a
// tracker ends it (an unlooped sample runs out, an envelope fades, ECx),
// and the song's time at the row.
struct Remaking {
    const SoundTable& sounds;
    const std::vector<int>& kept;
    const Roles& roles;
    Arrangement& result;
    std::vector<int> last;
    std::array<XmCell, toneChannels> held{};
    std::array<int, toneChannels> heldStrike = FlatRow{}.heldStrike;
    std::array<double, toneChannels> endsAt{HUGE_VAL, HUGE_VAL, HUGE_VAL, HUGE_VAL,
                                            HUGE_VAL, HUGE_VAL, HUGE_VAL, HUGE_VAL};
    double now = 0;
    std::array<bool, toneChannels> ended{};
    std::array<bool, toneChannels> resting{true, true, true, true, true, true, true, true};
    PlayedRows played = {};
};

// A cell of a played row: where it is, and the lane its channel takes (-1 for none).
struct CellPlace {
    const TrackerRow& played;
    const PatternCell& cell;
    std::size_t channel;
    int lane;
    Place place;
};

void endTones(Remaking& s, FlatRow& row) {
    for (std::size_t lane = 0; lane < toneChannels; ++lane) {
        s.ended[lane] = s.held[lane].note != 0 && s.endsAt[lane] <= s.now + 1e-9;
        if (s.ended[lane]) s.held[lane] = XmCell{}, s.heldStrike[lane] = -1, s.endsAt[lane] = HUGE_VAL;
        s.resting[lane] = s.resting[lane] || s.ended[lane];
    }
    row.held = s.held;
    row.heldStrike = s.heldStrike;
}

void stopEnded(Remaking& s, FlatRow& row) {
    for (std::size_t lane = 0; lane < toneChannels; ++lane)
        if (s.ended[lane] && row.lanes[lane].note == 0) {
            row.lanes[lane] = keyOffCell();
            ++s.result.sampleEnds;
        }
}

// A key off for the lane's tone, where one sounds.
void stopTone(Remaking& s, FlatRow& row, int lane) {
    if (lane < 0) return;
    const auto l = static_cast<std::size_t>(lane);
    if (s.held[l].note == 0) return;
    row.lanes[l] = keyOffCell();
    s.held[l] = XmCell{};
    row.strike[l] = -1;
    s.heldStrike[l] = -1;
    s.resting[l] = true;
    s.endsAt[l] = HUGE_VAL;
}

bool stoppedHere(const FlatRow& row, int lane) {
    return lane >= 0 && row.lanes[static_cast<std::size_t>(lane)].note == keyOff;
}

// A cell with no note: C00 or a volume column of 0 ends its tone now, ECx
// within the row.
void silenceTone(Remaking& s, FlatRow& row, const CellPlace& at, int silenced, double tick) {
    if (at.lane < 0 || s.held[static_cast<std::size_t>(at.lane)].note == 0) return;
    if (silenced == 0) {
        stopTone(s, row, at.lane);
        ++s.result.volumeEnds;
    } else if (silenced > 0 && silenced < at.played.speed) {
        double& ends = s.endsAt[static_cast<std::size_t>(at.lane)];
        ends = std::min(ends, s.now + silenced * tick);
    }
}

// A drum note: it stops the channel's tone and takes the row's drum where
// it matters more to the beat than the one there.
void strikeDrum(Remaking& s, FlatRow& row, const CellPlace& at, const SoundChoice& sound, int& drumChannel) {
    stopTone(s, row, at.lane);
    if (stoppedHere(row, at.lane)) ++s.result.keyOffsAdded;
    if (row.drum >= 0) {
        const bool wins = drumRank[sound.drum] < drumRank[row.drum];
        s.result.drumsDropped.add(wins ? Place{at.played.pattern, at.played.row, drumChannel} : at.place);
        if (!wins) return;
    } else {
        ++s.result.drumNotes;  // a row keeps one drum
    }
    row.drum = sound.drum;
    drumChannel = static_cast<int>(at.channel);
}

// A tone note in a kept lane, which sounds until a tracker would end it.
void strikeTone(Remaking& s, FlatRow& row, const CellPlace& at, const SoundChoice& sound, int silenced, double tick) {
    ++s.result.toneNotes;
    const auto l = static_cast<std::size_t>(at.lane);
    const PatternCell& cell = at.cell;
    row.strike[l] = s.heldStrike[l] = static_cast<int>(s.played.strikes.size());
    s.played.strikes.push_back({at.lane, cell.note + sound.semitones, s.resting[l], at.place});
    s.resting[l] = false;
    XmCell& out = row.lanes[l];
    out = XmCell{1, s.roles.tone, 0, 0, 0};
    if (isFineTune(cell)) out.effectType = cell.effectType, out.effectParam = cell.effectParam;
    s.held[l] = out;
    const SampleCharacter& sample = sound.character;
    double ends = sample.looped || sound.missing ? HUGE_VAL
                                                 : s.now + sample.seconds * std::pow(2.0, (sound.note - cell.note) / 12.0);
    if (sound.fadesAfter < HUGE_VAL) ends = std::min(ends, s.now + sound.fadesAfter * tick);
    if (silenced > 0 && silenced < at.played.speed) ends = std::min(ends, s.now + silenced * tick);
    s.endsAt[l] = ends;
}

void remakeCell(Remaking& s, FlatRow& row, const CellPlace& at, int& drumChannel) {
    const PatternCell& cell = at.cell;
    if (at.lane >= 0) row.ornaments[static_cast<std::size_t>(at.lane)] = ornamentOf(cell);
    // Any cell's instrument, a key-off's too, becomes the channel's, as in
    // the passes that counted the sounds.
    if (!isNote(cell.note) && cell.instrument != 0) s.last[at.channel] = cell.instrument;
    if (cell.note == keyOff) return stopTone(s, row, at.lane);
    const int silenced = silencedAt(cell);
    const double tick = at.played.bpm > 0 ? 2.5 / at.played.bpm : 0;
    if (!isNote(cell.note)) return silenceTone(s, row, at, silenced, tick);
    const SoundChoice& sound = soundAt(s.sounds, s.last, at.channel, cell);
    if (sound.role == Role::Silent || (silenced == 0 && sound.role == Role::Tone)) {
        if (sound.role == Role::Silent) s.result.silentNotes.add(at.place);
        else ++s.result.volumeEnds;
        stopTone(s, row, at.lane);
        if (stoppedHere(row, at.lane)) ++s.result.keyOffsAdded;
        return;
    }
    if (sound.role == Role::Drum) return strikeDrum(s, row, at, sound, drumChannel);
    if (at.lane >= 0) strikeTone(s, row, at, sound, silenced, tick);
}

// The walk's row w, and as many empty rows more as a pattern delay holds it.
void remakeRow(Remaking& s, const TrackerWalk& walk, std::size_t w, PatternCells& cells) {
    const TrackerRow& played = walk.rows[w];
    FlatRow row;
    endTones(s, row);
    row.speed = played.speed;
    row.bpm = played.bpm;
    row.walkRow = w;
    row.startsPosition = w == 0 || played.position != walk.rows[w - 1].position || w == walk.loopRow;
    const PatternCell* cell = cells.row(played.pattern, played.row);
    int drumChannel = -1;
    for (std::size_t c = 0; cell != nullptr && c < s.last.size(); ++c) {
        const CellPlace at{played, cell[c], c, laneOfChannel(s.kept, static_cast<int>(c)),
                           Place{played.pattern, played.row, static_cast<int>(c)}};
        remakeCell(s, row, at, drumChannel);
    }
    stopEnded(s, row);
    s.played.rows.push_back(row);
    s.now += rowSeconds(played.speed, played.bpm);
    for (int d = 0; d < played.delay; ++d) {
        FlatRow extra;
        endTones(s, extra);
        stopEnded(s, extra);
        extra.speed = played.speed;
        extra.bpm = played.bpm;
        extra.walkRow = w;
        s.played.rows.push_back(extra);
        s.now += rowSeconds(played.speed, played.bpm);
    }
}

}  // namespace

PlayedRows remakePlayedRows(const TrackerWalk& walk, PatternCells& cells, const SoundTable& sounds, const Roles& roles,
                            Arrangement& result) {
    Remaking s{sounds, result.keptChannels, roles, result,
               std::vector<int>(static_cast<std::size_t>(cells.layout.header.channelCount), 0)};
    s.played.rows.reserve(walk.rows.size());
    for (std::size_t w = 0; w < walk.rows.size(); ++w) remakeRow(s, walk, w, cells);
    return std::move(s.played);
}
