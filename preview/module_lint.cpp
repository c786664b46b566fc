#include "module_lint.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <map>
#include <bitset>
#include <cstdio>
#include <set>

#include "note_table.h"
#include "song_report.h"
#include "song_timing.h"
#include "tempo.h"
#include "tracker_walk.h"

namespace {

const char* const effectNames[36] = {
    "arpeggio", "portamento up", "portamento down", "tone portamento", "vibrato", "tone portamento and volume slide",
    "vibrato and volume slide", "tremolo", "panning", "sample offset", "volume slide", "position jump",
    "set volume", "pattern break", "extended command", "speed or BPM", "global volume", "global volume slide",
    "", "", "key off", "envelope position", "", "", "", "panning slide", "", "multi retrig", "", "tremor",
    "", "", "", "extra fine portamento", "", ""};

enum Kind : std::size_t {
    LateTones,
    IgnoredNotes,
    OffKeyDrums,
    SilentNotes,
    HighNotes,
    SharedValues,
    LateChannels,
    SpeedChanges,
    CarriedTempo,
    DroppedEffects,
    PlayTime,
    kindCount
};

constexpr std::size_t kindOfCellFinding[cellFindingCount] = {LateTones, IgnoredNotes, OffKeyDrums, SilentNotes};

constexpr int lowestPlayedValue = 16;  // the player plays smaller values an octave or more lower
constexpr const char* orRunArranger = ", or run korvelarrange";

// "1", "1 and 3", "1, 3 and 7", as numbers is written by name, up to a few.
std::string listOf(const std::vector<std::string>& items, const char* last = " and ") {
    std::string text;
    const std::size_t shown = items.size() > 8 ? 8 : items.size();
    for (std::size_t i = 0; i < shown; ++i)
        text += (i == 0 ? "" : i + 1 == shown && shown == items.size() ? last : ", ") + items[i];
    if (shown < items.size()) text += " and " + std::to_string(items.size() - shown) + " more";
    return text;
}

std::string hexList(const std::set<int>& numbers) {
    std::vector<std::string> items;
    for (const int n : numbers) {
        char text[16];
        std::snprintf(text, sizeof text, "%2.2x", static_cast<unsigned>(n));
        items.push_back(text);
    }
    return listOf(items);
}

std::string decimalList(const std::set<int>& numbers, int plus = 0) {
    std::vector<std::string> items;
    for (const int n : numbers) items.push_back(std::to_string(n + plus));
    return listOf(items);
}

std::string plural(std::size_t count, const char* one, const char* many) { return count == 1 ? one : many; }

// What the cells hold that the fixes name: the instruments, channels,
// notes and patterns of each finding.
struct FixSets {
    std::set<int> ignoredInstruments, lateToneChannels, offKeyNotes, silentPatterns, highPatterns;
    std::map<int, long> lateChannelNotes;  // channel from 0 past the eighth: its notes that play no drum
    long highNotes = 0;
    std::vector<CellPlace> highPlaces;
};

FixSets fixSetsOf(const LintInput& input, const NoteValueTable& notes) {
    FixSets sets;
    const EditionProfile& edition = input.edition;
    const int channels = input.layout.header.channelCount;
    for (std::size_t p = 0; p < input.layout.patterns.size(); ++p) {
        const PatternLocation& location = input.layout.patterns[p];
        std::uint64_t offset = location.dataOffset;
        for (int row = 0; row < location.rowCount && offset < location.dataEnd; ++row)
            for (int c = 0; c < channels && offset < location.dataEnd; ++c) {
                const PatternCell cell = decodeCell(input.image, offset, location.dataEnd);
                if (!isNote(cell.note)) continue;
                const bool tone = isToneInstrument(edition, cell.instrument), drum = cell.instrument == edition.drumInstrument;
                const bool key = drumKeyIndex[cell.note] >= 0;
                if (c >= toneChannels && !(drum && key)) ++sets.lateChannelNotes[c];
                if (!tone && !drum) sets.ignoredInstruments.insert(cell.instrument);
                if (tone && c >= toneChannels) sets.lateToneChannels.insert(c);
                if (drum && !key) sets.offKeyNotes.insert(cell.note);
                if (!tone || c >= toneChannels) continue;
                const int entry = notes[cell.note - 1u];
                if (entry == 0) sets.silentPatterns.insert(static_cast<int>(p));
                // The value as the converter writes it, fine-tune and bounds included.
                const int value = isFineTune(cell) ? std::clamp(entry + fineTuneShift(cell), edition.noteFloor, edition.noteCeiling)
                                                   : entry;
                if (entry == 0 || value >= lowestPlayedValue) continue;
                ++sets.highNotes;
                sets.highPatterns.insert(static_cast<int>(p));
                if (sets.highPlaces.size() < CellTally::placesKept) sets.highPlaces.push_back({static_cast<int>(p), row, c});
            }
    }
    return sets;
}

std::string noteNames(const std::set<int>& notes) {
    std::vector<std::string> names;
    for (const int note : notes) names.push_back(pitchName(xmNotePitch(note)));
    return listOf(names);
}

// "1", "1 or 2", "0, 1 or 2": the edition's tone instruments.
std::string toneInstruments(const EditionProfile& edition) {
    std::vector<std::string> items;
    for (int i = 0; i < 256; ++i)
        if (isToneInstrument(edition, static_cast<std::uint8_t>(i))) items.push_back(std::to_string(i));
    return listOf(items, " or ");
}

std::string fixOf(std::size_t kind, const FixSets& sets, const EditionProfile& edition) {
    switch (kind) {
        case LateTones:
            return "move the tones of " + plural(sets.lateToneChannels.size(), "channel ", "channels ") +
                   decimalList(sets.lateToneChannels, 1) + " into channels 1 to 8, which alone play tones" + orRunArranger;
        case IgnoredNotes: {
            std::vector<std::string> names;
            for (const int i : sets.ignoredInstruments) names.push_back(i == 0 ? "0 (none given)" : std::to_string(i));
            return plural(names.size(), "instrument ", "instruments ") + listOf(names) +
                   plural(names.size(), " sounds", " sound") + " nothing in edition " +
                   edition.name + ": give tone notes instrument " + toneInstruments(edition) + " and drum notes instrument " +
                   std::to_string(edition.drumInstrument) + orRunArranger;
        }
        case OffKeyDrums:
            return "put the drum notes on " + noteNames(sets.offKeyNotes) +
                   " onto the drum keys C-4 D-4 E-4 F-4 G-4 A-4 B-4 C-5 or give them a tone instrument" + orRunArranger;
        case SilentNotes:
            return "move them up an octave or more (A-0 is the lowest that sounds), in " +
                   plural(sets.silentPatterns.size(), "pattern ", "patterns ") + hexList(sets.silentPatterns) + orRunArranger;
        case HighNotes:
            return "move them down an octave or more (G-4 is the highest the player plays at its pitch), in " +
                   plural(sets.highPatterns.size(), "pattern ", "patterns ") + hexList(sets.highPatterns) + orRunArranger;
        case SharedValues:
            return "play these notes an octave or more lower, where each semitone has a value of its own" +
                   std::string(orRunArranger);
        case LateChannels: {
            std::set<int> late;
            for (const auto& [channel, count] : sets.lateChannelNotes) late.insert(channel);
            return plural(late.size(), "channel ", "channels ") + decimalList(late, 1) + plural(late.size(), " plays", " play") +
                   " only drum notes: move the other notes into channels 1 to 8" + orRunArranger +
                   ", which keeps the eight busiest tone channels";
        }
        default:
            return "";
    }
}

}  // namespace

const char* const moduleCheckKinds[] = {
    "tone notes in channels 9 and up (they never sound)",
    "notes with an instrument the edition neither plays nor drums",
    "drum-instrument notes off the eight drum keys",
    "tone notes from C-0 to G#-0 (value 0: silence)",
    "tone notes the player plays lower than written (G#-4 and up)",
    "semitones in use that share one value (the engine cannot tell them apart)",
    "channels past the eighth with notes that play no drum (only drums sound there)",
    "patterns whose speed changes inside them (the engine keeps one tempo a pattern)",
    "patterns whose tempo, carried in pattern-number order, differs from the play order's",
    "effects and volume-column entries the conversion drops",
    "play time as a tracker plays it, against the engine's (more than 1% apart)",
};
const std::size_t moduleCheckKindCount = std::size(moduleCheckKinds);
static_assert(std::size(moduleCheckKinds) == kindCount);

namespace {

constexpr std::size_t placesKept = CellTally::placesKept;

char effectLetter(int type) { return static_cast<char>(type < 10 ? '0' + type : 'A' + type - 10); }

std::string hexNumber(int number) {
    char text[16];
    std::snprintf(text, sizeof text, "%2.2x", static_cast<unsigned>(number));
    return text;
}

}  // namespace

ModuleLint lintModule(const LintInput& input) {
    const CellTally& tally = input.tally;
    const ModuleImage& image = input.image;
    const ModuleHeader& header = input.layout.header;
    const NoteValueTable notes = buildNoteValueTable();
    const FixSets sets = fixSetsOf(input, notes);
    std::array<LintFinding, kindCount> found;
    for (std::size_t kind = 0; kind < kindCount; ++kind) found[kind].kind = moduleCheckKinds[kind];

    for (std::size_t cellKind = 0; cellKind < cellFindingCount; ++cellKind) {
        LintFinding& finding = found[kindOfCellFinding[cellKind]];
        finding.count = tally.counts[cellKind];
        for (const CellPlace& place : tally.places[cellKind])
            finding.places.push_back(trackerPlace(hexNumber(place.pattern), place.row, place.channel));
    }
    found[HighNotes].count = sets.highNotes;
    for (const CellPlace& place : sets.highPlaces)
        found[HighNotes].places.push_back(trackerPlace(hexNumber(place.pattern), place.row, place.channel));
    for (const auto& [channel, count] : sets.lateChannelNotes) {
        ++found[LateChannels].count;
        if (found[LateChannels].places.size() < placesKept)
            found[LateChannels].places.push_back("channel " + std::to_string(channel + 1) + ": " + std::to_string(count) +
                                                 (count == 1 ? " note" : " notes"));
    }
    const auto& toneNotesUsed = tally.toneNotesUsed;

    LintFinding& shared = found[SharedValues];
    std::array<std::bitset<97>, 256> notesOfValue{};
    for (std::size_t note = 1; note <= 96; ++note)
        if (toneNotesUsed[note] && notes[note - 1] != 0) notesOfValue[notes[note - 1]].set(note);
    for (const std::bitset<97>& group : notesOfValue) {
        if (group.count() < 2) continue;
        std::string names;
        int value = 0;
        for (int note = 1; note <= 96; ++note)
            if (group[static_cast<std::size_t>(note)]) {
                names += (names.empty() ? "" : " ") + pitchName(xmNotePitch(note));
                value = notes[static_cast<std::size_t>(note - 1)];
            }
        shared.count += 1;
        if (shared.places.size() < placesKept) shared.places.push_back(names + " are all " + std::to_string(value));
    }

    // The tempo word each pattern gets, carried in pattern-number order as
    // the converter carries it, against the state the play order reaches.
    LintFinding& carry = found[CarriedTempo];
    const std::vector<TempoChange>& changes = tally.tempoChanges;
    std::vector<TempoWord> written;
    TempoState numbered = initialTempo(header);
    for (const TempoChange& change : changes) {
        numbered = afterPattern(numbered, change);
        written.push_back(computeTempoWord(numbered));
    }
    TempoState played = initialTempo(header);
    std::set<int> reported;
    for (int position = 0; position < header.songLength; ++position) {
        const int pattern = orderEntry(image, position);
        if (pattern >= static_cast<int>(changes.size())) continue;
        played = afterPattern(played, changes[static_cast<std::size_t>(pattern)]);
        const TempoWord heard = computeTempoWord(played);
        if (heard.value == written[static_cast<std::size_t>(pattern)].value || !reported.insert(pattern).second) continue;
        char text[96];
        std::snprintf(text, sizeof text, "pattern %2.2x at position %2.2x: written #%4.4x, in play order #%4.4x", pattern,
                      position, static_cast<unsigned>(written[static_cast<std::size_t>(pattern)].value),
                      static_cast<unsigned>(heard.value));
        ++carry.count;
        if (carry.places.size() < placesKept) carry.places.push_back(text);
    }
    if (!reported.empty())
        carry.fix = "set the speed and BPM (Fxx) in " + plural(reported.size(), "pattern ", "patterns ") + hexList(reported) +
                    " itself, so that it has its own tempo";

    // Speed changes inside a pattern, as a tracker plays the song: the
    // engine plays the pattern's rows at one tempo, its last.
    ModuleLint lint;
    const TrackerWalk walk = walkAsTracker(image, input.layout);
    lint.trackerSeconds = trackerSeconds(walk);
    LintFinding& speeds = found[SpeedChanges];
    std::set<int> changing;
    double lost = 0;
    for (std::size_t first = 0, end = 0; first < walk.rows.size(); first = end) {
        const TrackerRow& start = walk.rows[first];
        std::set<std::int32_t> speedsUsed{start.speed}, bpmsUsed{start.bpm};
        double ticks = 0;
        for (end = first; end < walk.rows.size() && walk.rows[end].position == start.position; ++end) {
            speedsUsed.insert(walk.rows[end].speed);
            bpmsUsed.insert(walk.rows[end].bpm);
            ticks += trackerRowSeconds(walk.rows[end]);
        }
        if ((speedsUsed.size() < 2 && bpmsUsed.size() < 2) || start.pattern >= static_cast<int>(written.size())) continue;
        const std::int32_t word = written[static_cast<std::size_t>(start.pattern)].value & 0xFFFF;
        const double engine = static_cast<double>(end - first) *
                              static_cast<double>(rowUnits(static_cast<std::uint16_t>(word))) / timeUnitsPerSecond;
        lost += ticks - engine;
        if (!changing.insert(start.pattern).second) continue;
        ++speeds.count;
        if (speeds.places.size() >= placesKept) continue;
        std::string list;
        for (const std::int32_t speed : speedsUsed) list += (list.empty() ? "" : " ") + std::to_string(speed);
        std::string bpms;
        for (const std::int32_t bpm : bpmsUsed) bpms += (bpms.empty() ? "" : " ") + std::to_string(bpm);
        char text[160];
        std::snprintf(text, sizeof text, "pattern %2.2x at position %2.2x: speeds %s, BPM %s", static_cast<unsigned>(start.pattern),
                      static_cast<unsigned>(start.position), list.c_str(), bpms.c_str());
        speeds.places.push_back(text);
    }
    if (speeds.count > 0) {
        char text[96];
        std::snprintf(text, sizeof text, "%ld, %.3f s %s against the module's own tick timing in one pass", speeds.count,
                      std::fabs(lost), lost >= 0 ? "lost" : "gained");
        speeds.shown = text;
        speeds.fix = "cut " + plural(changing.size(), "pattern ", "patterns ") + hexList(changing) +
                     " where the speed changes, one speed a pattern" + orRunArranger + ", which does so";
    }

    LintFinding& dropped = found[DroppedEffects];
    bool moving = false;
    for (int type = 0; type < 256; ++type) {
        const long count = tally.droppedEffects[static_cast<std::size_t>(type)];
        if (count == 0) continue;
        dropped.count += count;
        moving |= type == 0x0B || type == 0x0D;
        const char* name = type < 36 ? effectNames[type] : "";
        char text[96];
        std::snprintf(text, sizeof text, "effect %c%s%s%s: %ld", type < 36 ? effectLetter(type) : '?', *name ? " (" : "",
                      name, *name ? ")" : "", count);
        dropped.places.push_back(text);
    }
    if (tally.volumeEntries > 0) {
        dropped.count += tally.volumeEntries;
        dropped.places.push_back("volume column: " + std::to_string(tally.volumeEntries));
    }
    dropped.unlisted = 0;
    dropped.fix = std::string("nothing for the conversion: the beeper has no volume and plays no effect but E5x and Fxx; ") +
                  "write out as notes what an effect did to the tune" +
                  (moving ? ", and the rows that pattern breaks and jumps (D, B) skip or repeat" : "");

    // One pass as a tracker plays it, against the engine's.
    LintFinding& time = found[PlayTime];
    const double engine = input.engineSeconds;
    if (walk.complete && std::fabs(lint.trackerSeconds - engine) > lint.trackerSeconds / 100) {
        time.count = 1;
        time.shown = formatDuration(std::llround(lint.trackerSeconds * timeUnitsPerSecond)) + " against " +
                     formatDuration(std::llround(engine * timeUnitsPerSecond));
        time.fix = "the engine plays every row of every pattern once, in order, at one tempo a pattern: write out the "
                   "rows that breaks, jumps, loops and delays (D, B, E6x, EEx) play, and keep one speed a pattern" +
                   std::string(orRunArranger) + ", which does both";
    }

    for (std::size_t kind = 0; kind < kindCount; ++kind) {
        LintFinding& finding = found[kind];
        if (finding.count == 0) continue;
        if (kind != DroppedEffects && kind != PlayTime) finding.unlisted = finding.count - static_cast<long>(finding.places.size());
        if (finding.fix.empty()) finding.fix = fixOf(kind, sets, input.edition);
        lint.findings.push_back(std::move(finding));
    }
    return lint;
}
