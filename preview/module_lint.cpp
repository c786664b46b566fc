#include "module_lint.h"

#include <array>
#include <bitset>
#include <cstdio>
#include <set>

#include "note_table.h"
#include "song_timing.h"
#include "tempo.h"

namespace {

constexpr std::size_t placesKept = 6;
constexpr std::uint8_t drumKeys[8] = {49, 51, 53, 54, 56, 58, 60, 61};

const char* const effectNames[36] = {
    "arpeggio", "portamento up", "portamento down", "tone portamento", "vibrato", "tone portamento and volume slide",
    "vibrato and volume slide", "tremolo", "panning", "sample offset", "volume slide", "position jump",
    "set volume", "pattern break", "extended command", "speed or BPM", "global volume", "global volume slide",
    "", "", "key off", "envelope position", "", "", "", "panning slide", "", "multi retrig", "", "tremor",
    "", "", "", "extra fine portamento", "", ""};

char effectLetter(int type) { return static_cast<char>(type < 10 ? '0' + type : 'A' + type - 10); }

struct Findings {
    std::vector<LintFinding> kinds;

    explicit Findings(std::initializer_list<const char*> names) {
        for (const char* name : names) kinds.push_back({name, 0, {}, 0});
    }
    // Counts a finding where found is true, in counts held by the caller;
    // only the first few places are written out.
    void count(std::size_t kind, bool found, long& counted, int pattern, int row, int channel) {
        counted += found;
        if (found & (counted <= static_cast<long>(placesKept))) kinds[kind].places.push_back(trackerPlace(pattern, row, channel));
    }
};

enum Kind : std::size_t { ToneBeyondEight, IgnoredInstrument, DrumOffKeys, SilentNote, Count };

// For each note byte, whether it is one of the eight drum keys.
constexpr std::array<bool, 256> drumKeyTable = [] {
    std::array<bool, 256> table{};
    for (std::uint8_t key : drumKeys) table[key] = true;
    return table;
}();

bool isDrumKey(std::uint8_t note) { return drumKeyTable[note]; }

}  // namespace

std::string trackerPlace(int pattern, int row, int channel) {
    char text[48];
    std::snprintf(text, sizeof text, "pattern %2.2x row %2.2x channel %d", pattern, row, channel + 1);
    return text;
}

std::vector<LintFinding> lintModule(const ModuleImage& image, const ModuleLayout& layout, const EditionProfile& profile) {
    Findings findings{"tone notes in channels 9 and up (they never sound)",
                      "notes with an instrument the edition neither plays nor drums",
                      "drum-instrument notes off the eight drum keys", "tone notes from C-0 to G#-0 (value 0: silence)"};
    const NoteValueTable notes = buildNoteValueTable();
    std::array<std::uint8_t, 97> toneNotesUsed{};  // by XM note; 0 gathers what is not a tone note
    std::array<long, 256> droppedEffects{};  // by effect type
    // Each pattern's last speed and last BPM effect, -1 where it has none:
    // what playing the pattern does to the tempo state.
    std::vector<std::pair<int, int>> tempoEffects(layout.patterns.size(), {-1, -1});
    long volumeEntries = 0;
    long counts[Count] = {};
    const int channels = layout.header.channelCount;
    // Locals, so that nothing the loop stores can make them reload.
    const InstrumentSet toneInstruments = profile.toneInstruments;
    const std::uint8_t drum = profile.drumInstrument;

    for (std::size_t p = 0; p < layout.patterns.size(); ++p) {
        const PatternLocation& location = layout.patterns[p];
        std::uint64_t offset = location.dataOffset;
        const int pattern = static_cast<int>(p);
        int lastSpeed = -1, lastBpm = -1;
        for (int row = 0; row < location.rowCount && offset < location.dataEnd; ++row) {
            for (int channel = 0; channel < channels && offset < location.dataEnd; ++channel) {
                const PatternCell cell = decodeCell(image, offset, location.dataEnd);
                // Every test is a value, not a branch: the cells follow no
                // pattern a branch predictor could learn. Only a finding
                // whose places are still wanted takes a branch.
                const bool isNote = (cell.note >= 1) & (cell.note <= 96);
                const bool tone = isNote & toneInstruments[cell.instrument];
                const bool drumInstrument = cell.instrument == drum;
                const bool early = channel < 8;
                const std::uint8_t value = notes[isNote ? cell.note - 1u : 0u];
                findings.count(ToneBeyondEight, tone & !early, counts[ToneBeyondEight], pattern, row, channel);
                findings.count(IgnoredInstrument, isNote & !tone & !drumInstrument, counts[IgnoredInstrument], pattern, row,
                               channel);
                findings.count(DrumOffKeys, isNote & drumInstrument & !isDrumKey(cell.note), counts[DrumOffKeys], pattern,
                               row, channel);
                findings.count(SilentNote, tone & early & (value == 0), counts[SilentNote], pattern, row, channel);
                toneNotesUsed[(tone & early) ? cell.note : 0] = 1;
                const bool fineTune = (cell.effectType == 0x0E) & ((cell.effectParam >> 4) == 5) & tone & early;
                const bool tempo = cell.effectType == setSpeedOrBpm;
                const bool dropped = ((cell.effectType | cell.effectParam) != 0) & !tempo & !fineTune;
                droppedEffects[cell.effectType] += dropped;
                lastSpeed = (tempo & (cell.effectParam < 32)) ? cell.effectParam : lastSpeed;
                lastBpm = (tempo & (cell.effectParam >= 32)) ? cell.effectParam : lastBpm;
                volumeEntries += cell.volume != 0;
            }
        }
        tempoEffects[p] = {lastSpeed, lastBpm};
    }

    std::vector<LintFinding> result;
    const auto keep = [&result](LintFinding& finding) {
        finding.unlisted = finding.count - static_cast<long>(finding.places.size());
        if (finding.count > 0) result.push_back(finding);
    };
    for (std::size_t kind = 0; kind < Count; ++kind) {
        findings.kinds[kind].count = counts[kind];
        keep(findings.kinds[kind]);
    }

    LintFinding shared{"semitones in use that share one value (the engine cannot tell them apart)", 0, {}, 0};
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
    keep(shared);

    // The tempo word each pattern gets, carried in pattern-number order as
    // the converter carries it, against the state the play order reaches.
    LintFinding carry{"patterns whose tempo, carried in pattern-number order, differs from the play order's", 0, {}, 0};
    const auto play = [&tempoEffects](TempoState& state, std::size_t pattern) {
        if (tempoEffects[pattern].first >= 0) state.speed = tempoEffects[pattern].first;
        if (tempoEffects[pattern].second >= 0) state.bpm = tempoEffects[pattern].second;
    };
    std::vector<TempoWord> written;
    TempoState numbered = initialTempo(layout.header);
    for (std::size_t pattern = 0; pattern < layout.patterns.size(); ++pattern) {
        play(numbered, pattern);
        written.push_back(computeTempoWord(numbered));
    }
    TempoState played = initialTempo(layout.header);
    std::set<int> reported;
    for (int position = 0; position < layout.header.songLength; ++position) {
        const int pattern = orderEntry(image, position);
        if (pattern >= static_cast<int>(layout.patterns.size())) continue;
        play(played, static_cast<std::size_t>(pattern));
        const TempoWord heard = computeTempoWord(played);
        if (heard.value == written[static_cast<std::size_t>(pattern)].value || !reported.insert(pattern).second) continue;
        char text[96];
        std::snprintf(text, sizeof text, "pattern %2.2x at position %2.2x: written #%4.4x, in play order #%4.4x", pattern,
                      position, static_cast<unsigned>(written[static_cast<std::size_t>(pattern)].value),
                      static_cast<unsigned>(heard.value));
        ++carry.count;
        if (carry.places.size() < placesKept) carry.places.push_back(text);
    }
    keep(carry);

    LintFinding dropped{"effects and volume-column entries the conversion drops", 0, {}, 0};
    for (int type = 0; type < 256; ++type) {
        const long count = droppedEffects[static_cast<std::size_t>(type)];
        if (count == 0) continue;
        dropped.count += count;
        const char* name = type < 36 ? effectNames[type] : "";
        char text[96];
        std::snprintf(text, sizeof text, "effect %c%s%s%s: %ld", type < 36 ? effectLetter(type) : '?', *name ? " (" : "",
                      name, *name ? ")" : "", count);
        dropped.places.push_back(text);
    }
    if (volumeEntries > 0) {
        dropped.count += volumeEntries;
        dropped.places.push_back("volume column: " + std::to_string(volumeEntries));
    }
    if (dropped.count > 0) result.push_back(dropped);
    return result;
}
