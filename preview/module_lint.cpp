/*
 * Turns the tally of a module's cells and the timing of one tracker pass into a list of findings,
 * each with a count, example places and advice on how to mend the song. The entry point carries
 * the tempo words once, then runs the checks through a table that matches the kinds and their
 * texts index for index. A check that leaves its count at zero has found nothing, and its finding
 * is thrown away. The checks read one shared input and write only their own finding, so their
 * order decides the order of the report and nothing else.
 */
#include "module_lint.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <bitset>
#include <cstdio>
#include <set>

#include "note_table.h"
#include "song_report.h"
#include "song_timing.h"
#include "tempo.h"

namespace {

// Indexed by the effect's type number, where 10 is A and 33 is X. An empty string marks a type
// without a name here, and checkDroppedEffects then prints the letter alone, without parentheses.
const char* const effectNames[36] = {
    "arpeggio", "portamento up", "portamento down", "tone portamento", "vibrato", "tone portamento and volume slide",
    "vibrato and volume slide", "tremolo", "panning", "sample offset", "volume slide", "position jump",
    "set volume", "pattern break", "extended command", "speed or BPM", "global volume", "global volume slide",
    "", "", "key off", "envelope position", "", "", "", "panning slide", "", "multi retrig", "", "tremor",
    "", "", "", "extra fine portamento", "", ""};

// The order is shared by moduleCheckKinds and checkOfKind, so a new kind needs an entry at the
// same index in both. The static assertions compare lengths alone: two entries swapped would still
// compile, and a finding would carry another kind's text.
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
    FewChannels,
    kindCount
};

constexpr const char* orRunArranger = ", or run korvelarrange";

// "1", "1 and 3", "1, 3 and 7": every item, as a fix must name all it
// asks to change.
std::string listOf(const std::vector<std::string>& items, const char* last = " and ") {
    std::string text;
    // The test for the first item comes before the one for the last, so a single item gets no
    // separator. An empty list gives an empty string.
    for (std::size_t i = 0; i < items.size(); ++i) text += (i == 0 ? "" : i + 1 == items.size() ? last : ", ") + items[i];
    return text;
}

// At least two lower-case digits, as the places show patterns: 12 and 31 read "0c and 1f". A
// number above 255 takes a third digit and is not cut.
std::string hexList(const std::vector<int>& numbers) {
    std::vector<std::string> items;
    for (const int n : numbers) {
        char text[16];
        std::snprintf(text, sizeof text, "%2.2x", static_cast<unsigned>(n));
        items.push_back(text);
    }
    return listOf(items);
}

// plus turns numbers counted from 0 into those a tracker shows: 8 and 10 with plus 1 read "9 and
// 11".
std::string decimalList(const std::vector<int>& numbers, int plus = 0) {
    std::vector<std::string> items;
    for (const int n : numbers) items.push_back(std::to_string(n + plus));
    return listOf(items);
}

// The callers keep the space inside the words they pass, before or after, so the result can be
// joined to its neighbours as it is.
std::string plural(std::size_t count, const char* one, const char* many) { return count == 1 ? one : many; }

// The numbers, from 0, whose marks are set, ascending.
template <typename Marks>
std::vector<int> numbersMarked(const Marks& marks) {
    std::vector<int> numbers;
    for (std::size_t n = 0; n < marks.size(); ++n)
        if (marks[n]) numbers.push_back(static_cast<int>(n));
    return numbers;
}

// The patterns in which kind was found.
std::vector<int> patternsWith(const CellTally& tally, CellFinding kind) {
    std::vector<int> patterns;
    // Each pattern's entry is a set of bits, one for each CellFinding. The shift binds tighter
    // than the mask, so the wanted bit is moved down to bit 0 and then tested.
    for (std::size_t p = 0; p < tally.kindsOfPattern.size(); ++p)
        if ((tally.kindsOfPattern[p] >> kind & 1) != 0) patterns.push_back(static_cast<int>(p));
    return patterns;
}

std::string noteNames(const std::vector<int>& notes) {
    std::vector<std::string> names;
    for (const int note : notes) names.push_back(pitchName(xmNotePitch(note)));
    return listOf(names);
}

// "1", "1 or 2", "0, 1 or 2": the edition's tone instruments.
std::string toneInstruments(const EditionProfile& edition) {
    // Asks isToneInstrument about each value a byte can hold, so the list follows the edition's
    // rule without repeating it here.
    std::vector<std::string> items;
    for (int i = 0; i < 256; ++i)
        if (isToneInstrument(edition, static_cast<std::uint8_t>(i))) items.push_back(std::to_string(i));
    return listOf(items, " or ");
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
    "channels, fewer than the eight the converter needs",
};
const std::size_t moduleCheckKindCount = std::size(moduleCheckKinds);
// Stops the build when a kind is added without its text; lintModule would otherwise read past the
// end of the table.
static_assert(std::size(moduleCheckKinds) == kindCount);

namespace {

// The checks that count for themselves stop listing places at the tally's own limit, but go on
// counting.
constexpr std::size_t placesKept = CellTally::placesKept;

// type must be below 36, as 36 would already step past Z. 9 gives '9', 10 gives 'A'.
char effectLetter(int type) { return static_cast<char>(type < 10 ? '0' + type : 'A' + type - 10); }

std::string hexNumber(int number) {
    char text[16];
    std::snprintf(text, sizeof text, "%2.2x", static_cast<unsigned>(number));
    return text;
}

// What every check reads: the module and its tally, and the tempo word
// each pattern gets, carried in pattern-number order as the converter
// carries it.
struct Checked {
    // The references point into the caller's input, so a Checked must not outlive it. written is
    // indexed by pattern number and has one entry for each entry of the tally's tempoChanges.
    const LintInput& input;
    const ModuleHeader& header;
    std::vector<TempoWord> written;
};

std::vector<TempoWord> carriedTempos(const CellTally& tally, const ModuleHeader& header) {
    std::vector<TempoWord> written;
    // The state starts from the header and passes from each pattern to the next number, so the
    // word of pattern 5 depends on the changes in patterns 0 to 5, whatever the order table says.
    TempoState numbered = initialTempo(header);
    for (const TempoChange& change : tally.tempoChanges) {
        numbered = afterPattern(numbered, change);
        written.push_back(computeTempoWord(numbered));
    }
    return written;
}

// A finding the tally counted cell by cell, with its first places.
void takeCellFinding(const CellTally& tally, CellFinding cellKind, LintFinding& finding) {
    // The count comes from the tally whole, while the places are those it kept. lintModule makes
    // the difference the unlisted number.
    finding.count = tally.counts[cellKind];
    for (const CellPlace& place : tally.places[cellKind])
        finding.places.push_back(trackerPlace(hexNumber(place.pattern), place.row, place.channel));
}

void checkLateTones(const Checked& in, LintFinding& finding) {
    const CellTally& tally = in.input.tally;
    takeCellFinding(tally, ToneBeyondEight, finding);
    if (finding.count == 0) return;
    // The marks count channels from 0, so mark 8 is named as channel 9 through the plus of
    // decimalList.
    const std::vector<int> channels = numbersMarked(tally.lateToneChannels);
    finding.fix = "move the tones of " + plural(channels.size(), "channel ", "channels ") + decimalList(channels, 1) +
                  " into channels 1 to 8, which alone play tones" + orRunArranger;
}

void checkIgnoredNotes(const Checked& in, LintFinding& finding) {
    const CellTally& tally = in.input.tally;
    const EditionProfile& edition = in.input.edition;
    takeCellFinding(tally, IgnoredInstrument, finding);
    if (finding.count == 0) return;
    std::vector<std::string> names;
    // Instrument 0 means that the cell names no instrument, which a bare "0" would not tell the
    // musician.
    for (const int i : numbersMarked(tally.ignoredInstruments)) names.push_back(i == 0 ? "0 (none given)" : std::to_string(i));
    finding.fix = plural(names.size(), "instrument ", "instruments ") + listOf(names) +
                  plural(names.size(), " sounds", " sound") + " nothing in edition " + edition.name +
                  ": give tone notes instrument " + toneInstruments(edition) + " and drum notes instrument " +
                  std::to_string(edition.drumInstrument) + orRunArranger;
}

void checkOffKeyDrums(const Checked& in, LintFinding& finding) {
    const CellTally& tally = in.input.tally;
    takeCellFinding(tally, DrumOffKeys, finding);
    if (finding.count == 0) return;
    finding.fix = "put the drum notes on " + noteNames(numbersMarked(tally.offKeyDrumNotes)) +
                  " onto the drum keys C-4 D-4 E-4 F-4 G-4 A-4 B-4 C-5 or give them a tone instrument" + orRunArranger;
}

// Notes to move by octaves, in the patterns that hold them.
void checkOctaves(const Checked& in, CellFinding cellKind, const char* move, LintFinding& finding) {
    takeCellFinding(in.input.tally, cellKind, finding);
    if (finding.count == 0) return;
    // The listed places may stop before the last pattern concerned, so the fix takes its patterns
    // from the bits kept for each pattern and names them all.
    const std::vector<int> patterns = patternsWith(in.input.tally, cellKind);
    finding.fix = move + std::string(", in ") + plural(patterns.size(), "pattern ", "patterns ") + hexList(patterns) +
                  orRunArranger;
}

void checkSilentNotes(const Checked& in, LintFinding& finding) {
    checkOctaves(in, SilentNote, "move them up an octave or more (A-0 is the lowest that sounds)", finding);
}

void checkHighNotes(const Checked& in, LintFinding& finding) {
    checkOctaves(in, PlayedLower, "move them down an octave or more (G-4 is the highest the player plays at its pitch)",
                 finding);
}

// The semitones in use whose note values are one.
void checkSharedValues(const Checked& in, LintFinding& finding) {
    const auto& toneNotesUsed = in.input.tally.toneNotesUsed;
    const NoteValueTable notes = buildNoteValueTable();
    // The note table turned round: for each value, the notes in use that have it. The sets hold 97
    // bits so that note numbers 1 to 96 index them directly.
    std::array<std::bitset<97>, 256> notesOfValue{};
    // Notes count from 1 and the table from 0, hence the note - 1. Value 0 is left out, as such
    // notes are silent and would otherwise form one false group.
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
        // Counts groups, not notes: three semitones on one value add one. The value printed may
        // come from the group's last note, since they all share it.
        finding.count += 1;
        if (finding.places.size() < placesKept) finding.places.push_back(names + " are all " + std::to_string(value));
    }
    if (finding.count == 0) return;
    finding.fix = "play these notes an octave or more lower, where each semitone has a value of its own" +
                  std::string(orRunArranger);
}

// The channels past the eighth, by channel.
void checkLateChannels(const Checked& in, LintFinding& finding) {
    const std::vector<long>& lateNotes = in.input.tally.lateNonDrumNotes;
    std::vector<int> late;
    for (std::size_t channel = 0; channel < lateNotes.size(); ++channel) {
        const long count = lateNotes[channel];
        if (count == 0) continue;
        // Collected without the limit on places, so that the fix names each channel concerned even
        // when the list above it is cut. The count is one of channels; the number of notes stands
        // in the place's text, as in "channel 10: 5 notes".
        late.push_back(static_cast<int>(channel));
        ++finding.count;
        if (finding.places.size() < placesKept)
            finding.places.push_back("channel " + std::to_string(channel + 1) + ": " + std::to_string(count) +
                                     (count == 1 ? " note" : " notes"));
    }
    if (finding.count == 0) return;
    finding.fix = plural(late.size(), "channel ", "channels ") + decimalList(late, 1) + plural(late.size(), " plays", " play") +
                  " only drum notes: move the other notes into channels 1 to 8" + orRunArranger +
                  ", which keeps the eight busiest tone channels";
}

// Speed changes inside a pattern, as a tracker plays the song: the engine
// plays the pattern's rows at one tempo, its last.
void checkSpeedChanges(const Checked& in, LintFinding& speeds) {
    const TrackerTiming& timing = in.input.timing;
    double lost = 0;
    for (const SpeedChangeVisit& visit : timing.changingVisits) {
        // rowUnits takes 16 bits, so the low half of the word is passed and anything above it is
        // dropped.
        const std::int32_t word = in.written[static_cast<std::size_t>(visit.pattern)].value & 0xFFFF;
        const double engine = static_cast<double>(visit.rows) *
                              static_cast<double>(rowUnits(static_cast<std::uint16_t>(word))) / timeUnitsPerSecond;
        // Positive where the tracker takes longer than the engine: a visit of 4.0 s that the
        // engine plays in 3.5 s adds 0.5. Visits of opposite sign cancel, so the sum is the net
        // difference over the pass.
        lost += visit.seconds - engine;
    }
    speeds.count = timing.changingPatterns;
    for (const SpeedChangePlace& place : timing.places) {
        std::string list;
        for (const std::int32_t speed : place.speeds) list += (list.empty() ? "" : " ") + std::to_string(speed);
        std::string bpms;
        for (const std::int32_t bpm : place.bpms) bpms += (bpms.empty() ? "" : " ") + std::to_string(bpm);
        // snprintf ends the text at 159 characters, so a very long list of speeds is cut and
        // cannot overrun the buffer.
        char text[160];
        std::snprintf(text, sizeof text, "pattern %2.2x at position %2.2x: speeds %s, BPM %s", static_cast<unsigned>(place.pattern),
                      static_cast<unsigned>(place.position), list.c_str(), bpms.c_str());
        speeds.places.push_back(text);
    }
    if (speeds.count == 0) return;
    // Of a pass cut at the limit, only the rows walked are known.
    const std::string walked = timing.complete ? "in one pass" : "in the " + counted(timedRowLimit, "row") + " walked";
    // The sign chooses the word and is then taken off the figure: -0.25 reads "0.250 s gained".
    char text[128];
    std::snprintf(text, sizeof text, "%ld, %.3f s %s against the module's own tick timing %s", speeds.count, std::fabs(lost),
                  lost >= 0 ? "lost" : "gained", walked.c_str());
    speeds.shown = text;
    std::vector<int> changing;
    for (std::size_t p = 0; p < timing.changing.size(); ++p)
        if (timing.changing[p]) changing.push_back(static_cast<int>(p));
    speeds.fix = "cut " + plural(changing.size(), "pattern ", "patterns ") + hexList(changing) +
                 " where the speed changes, one speed a pattern" + orRunArranger + ", which does so";
}

// The tempo word each pattern gets, carried in pattern-number order, against
// the state the play order reaches.
void checkCarriedTempo(const Checked& in, LintFinding& carry) {
    const std::vector<TempoChange>& changes = in.input.tally.tempoChanges;
    // This state follows the order table, while in.written followed the pattern numbers. With the
    // order 1, 0 a change in pattern 1 is heard in pattern 0, but was not carried into its written
    // word.
    TempoState played = initialTempo(in.header);
    std::set<int> reported;
    for (int position = 0; position < in.header.songLength; ++position) {
        const int pattern = orderEntry(in.input.image, position);
        // An order entry beyond the tallied patterns leaves the state as it was. The test also
        // guards the two lookups by pattern below, as both lists have the same length.
        if (pattern >= static_cast<int>(changes.size())) continue;
        // The pattern's own changes are applied before comparing, because carriedTempos also takes
        // each word after its pattern.
        played = afterPattern(played, changes[static_cast<std::size_t>(pattern)]);
        const TempoWord heard = computeTempoWord(played);
        const TempoWord written = in.written[static_cast<std::size_t>(pattern)];
        // insert runs only where the words differ, so a pattern that agrees on its first visit can
        // still be reported on a later one. Its second is false for a pattern already reported,
        // which keeps the count to one a pattern.
        if (heard.value == written.value || !reported.insert(pattern).second) continue;
        char text[96];
        std::snprintf(text, sizeof text, "pattern %2.2x at position %2.2x: written #%4.4x, in play order #%4.4x", pattern,
                      position, static_cast<unsigned>(written.value), static_cast<unsigned>(heard.value));
        ++carry.count;
        if (carry.places.size() < placesKept) carry.places.push_back(text);
    }
    if (!reported.empty())
        carry.fix = "set the speed and BPM (Fxx) in " + plural(reported.size(), "pattern ", "patterns ") +
                    hexList({reported.begin(), reported.end()}) + " itself, so that it has its own tempo";
}

// Every effect the conversion drops, each listed with its count.
void checkDroppedEffects(const Checked& in, LintFinding& dropped) {
    const CellTally& tally = in.input.tally;
    bool moving = false;
    // The places have no limit here, as each type gets one line however often it occurs. The count
    // adds up cells, so it cannot be compared with the number of places.
    for (int type = 0; type < 256; ++type) {
        const long count = tally.droppedEffects[static_cast<std::size_t>(type)];
        if (count == 0) continue;
        dropped.count += count;
        // Types 0x0B and 0x0D are the jump and the break. Once either is seen the flag stays set,
        // and the fix gains a clause about the rows they skip or repeat.
        moving |= type == 0x0B || type == 0x0D;
        const char* name = type < 36 ? effectNames[type] : "";
        char text[96];
        // Type 10 found 7 times reads "effect A (volume slide): 7", type 18 found twice "effect I:
        // 2". Types from 36 up have no letter and show as "?".
        std::snprintf(text, sizeof text, "effect %c%s%s%s: %ld", type < 36 ? effectLetter(type) : '?', *name ? " (" : "",
                      name, *name ? ")" : "", count);
        dropped.places.push_back(text);
    }
    if (tally.volumeEntries > 0) {
        dropped.count += tally.volumeEntries;
        dropped.places.push_back("volume column: " + std::to_string(tally.volumeEntries));
    }
    // Set even when nothing was dropped, which does no harm: lintModule discards a finding whose
    // count is zero.
    dropped.fix = std::string("nothing for the conversion: the beeper has no volume and plays no effect but E5x and Fxx; ") +
                  "write out as notes what an effect did to the tune" +
                  (moving ? ", and the rows that pattern breaks and jumps (D, B) skip or repeat" : "");
}

// One pass as a tracker plays it, against the engine's. A pass cut at the
// limit lasts longer than its rows walked: when they alone are more than 1%
// longer than the engine's, so is the pass.
void checkPlayTime(const Checked& in, LintFinding& time) {
    const TrackerTiming& timing = in.input.timing;
    const double engine = in.input.engineSeconds, tracker = timing.seconds;
    // For a complete pass of 200 s the engine may differ by 2 s either way. With 200 s walked of a
    // cut pass it must come below 198 s, as a longer engine time proves nothing while the rest of
    // the pass is unknown.
    const bool apart = timing.complete ? std::fabs(tracker - engine) > tracker / 100 : engine < tracker * 0.99;
    if (!apart || engine < 0) return;
    // The count is a mere mark that the kind occurs; the two durations go into shown.
    time.count = 1;
    time.shown = (timing.complete ? "" : "more than ") + formatDuration(std::llround(tracker * timeUnitsPerSecond)) +
                 " against " + formatDuration(std::llround(engine * timeUnitsPerSecond));
    time.fix = "the engine plays every row of every pattern once, in order, at one tempo a pattern, and F00 or a "
               "header speed of 0 as its fastest rows: write out the rows that breaks, jumps, loops and delays (D, B, "
               "E6x, EEx) play, give each F00 and a header speed of 0 the speed meant (a tracker ignores F00 and plays "
               "speed 0 as 6), and keep one speed a pattern" +
               std::string(orRunArranger) + ", which does all three";
}

// Last, so that its fix ends the report: the converter takes no module of
// fewer than eight channels, and the arranger takes any.
void checkFewChannels(const Checked& in, LintFinding& few) {
    if (in.header.channelCount >= toneChannels) return;
    // Here the count is the module's number of channels, not a number of places, so the table
    // marks this check as not counting them.
    few.count = in.header.channelCount;
    // The option takes the first letter of the edition's name in lower case, "B" giving "b". The
    // sum is right only while names begin with a capital letter from A to Z.
    few.fix = "run korvelarrange, which makes a module of any channel count one the converter takes: korvelarrange "
              "IN -o OUT --edition " +
              std::string(1, static_cast<char>(in.input.edition.name[0] - 'A' + 'a'));
}

// Each kind's check, in the order of the kinds; countsPlaces where its
// count is one of places, so that the places left out are the rest.
struct Check {
    void (*find)(const Checked&, LintFinding&);
    // Set it only where one place stands for one unit of the count, since lintModule subtracts the
    // number of places from the count.
    bool countsPlaces;
};

constexpr Check checkOfKind[] = {
    {checkLateTones, true},
    {checkIgnoredNotes, true},
    {checkOffKeyDrums, true},
    {checkSilentNotes, true},
    {checkHighNotes, true},
    {checkSharedValues, true},
    {checkLateChannels, true},
    {checkSpeedChanges, true},
    {checkCarriedTempo, true},
    {checkDroppedEffects, false},
    {checkPlayTime, false},
    {checkFewChannels, false},
};
static_assert(std::size(checkOfKind) == kindCount);

}  // namespace

ModuleLint lintModule(const LintInput& input) {
    // The tempo words are worked out once, before the loop, because both checkSpeedChanges and
    // checkCarriedTempo look them up by pattern.
    const Checked checked{input, input.layout.header, carriedTempos(input.tally, input.layout.header)};
    ModuleLint lint;
    lint.trackerSeconds = input.timing.seconds;
    lint.trackerPassEnds = input.timing.complete;
    for (std::size_t kind = 0; kind < kindCount; ++kind) {
        LintFinding finding;
        finding.kind = moduleCheckKinds[kind];
        checkOfKind[kind].find(checked, finding);
        if (finding.count == 0) continue;
        // A count of 20 with 8 places listed leaves 12 unlisted. For the other kinds unlisted
        // keeps its default.
        if (checkOfKind[kind].countsPlaces) finding.unlisted = finding.count - static_cast<long>(finding.places.size());
        lint.findings.push_back(std::move(finding));
    }
    return lint;
}
