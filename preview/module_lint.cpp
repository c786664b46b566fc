#include "module_lint.h"

#include <array>
#include <bitset>
#include <cstdio>
#include <set>

#include "note_table.h"
#include "song_report.h"
#include "song_timing.h"
#include "tempo.h"

namespace {

const char* const effectNames[36] = {
    "arpeggio", "portamento up", "portamento down", "tone portamento", "vibrato", "tone portamento and volume slide",
    "vibrato and volume slide", "tremolo", "panning", "sample offset", "volume slide", "position jump",
    "set volume", "pattern break", "extended command", "speed or BPM", "global volume", "global volume slide",
    "", "", "key off", "envelope position", "", "", "", "panning slide", "", "multi retrig", "", "tremor",
    "", "", "", "extra fine portamento", "", ""};

const char* const cellFindingNames[cellFindingCount] = {
    "tone notes in channels 9 and up (they never sound)", "notes with an instrument the edition neither plays nor drums",
    "drum-instrument notes off the eight drum keys", "tone notes from C-0 to G#-0 (value 0: silence)"};

constexpr std::size_t placesKept = CellTally::placesKept;

char effectLetter(int type) { return static_cast<char>(type < 10 ? '0' + type : 'A' + type - 10); }

std::string hexNumber(int number) {
    char text[16];
    std::snprintf(text, sizeof text, "%2.2x", static_cast<unsigned>(number));
    return text;
}

}  // namespace

std::vector<LintFinding> lintModule(const CellTally& tally, const ModuleImage& image, const ModuleHeader& header) {
    std::vector<LintFinding> result;
    const auto keep = [&result](LintFinding& finding) {
        finding.unlisted = finding.count - static_cast<long>(finding.places.size());
        if (finding.count > 0) result.push_back(finding);
    };
    for (std::size_t kind = 0; kind < cellFindingCount; ++kind) {
        LintFinding finding{cellFindingNames[kind], tally.counts[kind], {}, 0};
        for (const CellPlace& place : tally.places[kind])
            finding.places.push_back(trackerPlace(hexNumber(place.pattern), place.row, place.channel));
        keep(finding);
    }
    const NoteValueTable notes = buildNoteValueTable();
    const auto& toneNotesUsed = tally.toneNotesUsed;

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
    keep(carry);

    LintFinding dropped{"effects and volume-column entries the conversion drops", 0, {}, 0};
    for (int type = 0; type < 256; ++type) {
        const long count = tally.droppedEffects[static_cast<std::size_t>(type)];
        if (count == 0) continue;
        dropped.count += count;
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
    if (dropped.count > 0) result.push_back(dropped);
    return result;
}
