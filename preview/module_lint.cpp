#include "module_lint.h"

#include <cstdio>
#include <map>
#include <set>

#include "note_table.h"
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

std::string noteName(int note) {
    static const char* const names[12] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};
    return names[(note - 1) % 12] + std::to_string((note - 1) / 12);
}

char effectLetter(int type) { return static_cast<char>(type < 10 ? '0' + type : 'A' + type - 10); }

struct Findings {
    std::vector<LintFinding> kinds;

    explicit Findings(std::initializer_list<const char*> names) {
        for (const char* name : names) kinds.push_back({name, 0, {}});
    }
    void add(std::size_t kind, const std::string& place) {
        LintFinding& finding = kinds[kind];
        ++finding.count;
        if (finding.places.size() < placesKept) finding.places.push_back(place);
    }
};

enum Kind : std::size_t { ToneBeyondEight, IgnoredInstrument, DrumOffKeys, SilentNote, Count };

bool isDrumKey(int note) {
    for (std::uint8_t key : drumKeys)
        if (key == note) return true;
    return false;
}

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
    std::map<int, std::set<int>> notesOfValue;  // tone notes in use, by their value
    std::map<int, long> droppedEffects;         // by effect type
    long volumeEntries = 0;
    const int channels = layout.header.channelCount;

    for (std::size_t p = 0; p < layout.patterns.size(); ++p) {
        const PatternLocation& location = layout.patterns[p];
        std::uint64_t offset = location.dataOffset;
        const int pattern = static_cast<int>(p);
        for (int row = 0; row < location.rowCount && offset < location.dataEnd; ++row) {
            for (int channel = 0; channel < channels && offset < location.dataEnd; ++channel) {
                const PatternCell cell = decodeCell(image, offset, location.dataEnd);
                const bool isNote = cell.note >= 1 && cell.note <= 96;
                const bool tone = isNote && isToneInstrument(profile, cell.instrument);
                const bool drumInstrument = cell.instrument == profile.drumInstrument;
                if (tone && channel >= 8) findings.add(ToneBeyondEight, trackerPlace(pattern, row, channel));
                if (isNote && !tone && !drumInstrument) findings.add(IgnoredInstrument, trackerPlace(pattern, row, channel));
                if (isNote && drumInstrument && !isDrumKey(cell.note))
                    findings.add(DrumOffKeys, trackerPlace(pattern, row, channel));
                if (tone && channel < 8 && notes[cell.note - 1u] == 0)
                    findings.add(SilentNote, trackerPlace(pattern, row, channel));
                if (tone && channel < 8 && notes[cell.note - 1u] != 0) notesOfValue[notes[cell.note - 1u]].insert(cell.note);
                const bool fineTune = cell.effectType == 0x0E && (cell.effectParam >> 4) == 5 && tone && channel < 8;
                const bool kept = cell.effectType == setSpeedOrBpm || fineTune;
                if ((cell.effectType != 0 || cell.effectParam != 0) && !kept) ++droppedEffects[cell.effectType];
                if (cell.volume != 0) ++volumeEntries;
            }
        }
    }

    std::vector<LintFinding> result;
    for (LintFinding& finding : findings.kinds)
        if (finding.count > 0) result.push_back(finding);

    LintFinding shared{"semitones in use that share one value (the engine cannot tell them apart)", 0, {}};
    for (const auto& [value, group] : notesOfValue) {
        if (group.size() < 2) continue;
        std::string names;
        for (int note : group) names += (names.empty() ? "" : " ") + noteName(note);
        shared.count += 1;
        if (shared.places.size() < placesKept) shared.places.push_back(names + " are all " + std::to_string(value));
    }
    if (shared.count > 0) result.push_back(shared);

    // The tempo word each pattern gets, carried in pattern-number order as
    // the converter carries it, against the state the play order reaches.
    LintFinding carry{"patterns whose tempo, carried in pattern-number order, differs from the play order's", 0, {}};
    std::vector<TempoWord> written;
    TempoState numbered = initialTempo(layout.header);
    for (const PatternLocation& location : layout.patterns) {
        scanPatternTempo(image, location, channels, numbered);
        written.push_back(computeTempoWord(numbered));
    }
    TempoState played = initialTempo(layout.header);
    std::set<int> reported;
    for (int position = 0; position < layout.header.songLength; ++position) {
        const int pattern = orderEntry(image, position);
        if (pattern >= static_cast<int>(layout.patterns.size())) continue;
        scanPatternTempo(image, layout.patterns[static_cast<std::size_t>(pattern)], channels, played);
        const TempoWord heard = computeTempoWord(played);
        if (heard.value == written[static_cast<std::size_t>(pattern)].value || !reported.insert(pattern).second) continue;
        char text[96];
        std::snprintf(text, sizeof text, "pattern %2.2x at position %2.2x: written #%4.4x, in play order #%4.4x", pattern,
                      position, static_cast<unsigned>(written[static_cast<std::size_t>(pattern)].value),
                      static_cast<unsigned>(heard.value));
        ++carry.count;
        if (carry.places.size() < placesKept) carry.places.push_back(text);
    }
    if (carry.count > 0) result.push_back(carry);

    LintFinding dropped{"effects and volume-column entries the conversion drops", 0, {}};
    for (const auto& [type, count] : droppedEffects) {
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
