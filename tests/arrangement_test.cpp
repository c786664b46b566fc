// The arranger's rules on modules made for each: roles by the samples'
// sound and by the options, the tone channels and the drum lane, the
// tempo's pieces, the octave moves, the memory, and what the edition's
// converter then makes of the arranged module.
#include "arrangement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine_check.h"
#include "module_check.h"
#include "module_conversion.h"
#include "note_table.h"
#include "tempo.h"
#include "played_value.h"
#include "tracker_walk.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Samples of a known sound, 8-bit.
XmSample squareLoop() {
    XmSample s;
    for (int i = 0; i < 32; ++i) s.data.push_back(static_cast<std::int8_t>(i < 16 ? 90 : -90));
    s.loopLength = 32;
    return s;
}

XmSample noise(double seconds, int relativeNote) {
    XmSample s;
    const double rate = 8363.0 * std::pow(2.0, relativeNote / 12.0);
    std::uint32_t state = 7;
    for (int i = 0; i < static_cast<int>(seconds * rate); ++i) {
        state = state * 1103515245u + 12345u;
        s.data.push_back(static_cast<std::int8_t>(static_cast<std::uint8_t>(state >> 16)));
    }
    s.relativeNote = static_cast<std::int8_t>(relativeNote);
    return s;
}

// A sine of hz at C-4, fading out over its length when decaying.
XmSample sine(double hz, double seconds, bool decaying) {
    XmSample s;
    const int frames = static_cast<int>(seconds * 8363.0);
    for (int i = 0; i < frames; ++i) {
        const double fade = decaying ? 1.0 - static_cast<double>(i) / frames : 1.0;
        s.data.push_back(static_cast<std::int8_t>(std::lround(100 * fade * std::sin(2 * M_PI * hz * i / 8363.0))));
    }
    return s;
}

XmInstrument instrumentOf(const XmSample& sample) { return {"", {sample}, {}}; }

// One pattern of rows, channels wide, with notes and effects where given.
struct Note {
    int row, channel;
    XmCell cell;
};

XmModule moduleOf(int channels, int rows, const std::vector<Note>& notes, std::vector<XmInstrument> instruments) {
    XmModule m;
    m.channels = channels;
    XmPattern p;
    p.rows = rows;
    for (const Note& n : notes) setCell(p, channels, n.row, n.channel, n.cell);
    m.patterns = {p};
    m.instruments = std::move(instruments);
    return m;
}

struct Arranged {
    std::string error;
    Arrangement arrangement;
    Bytes bytes;  // the arranged module as written
};

Arranged arrange(const XmModule& module, ArrangeOptions options) {
    Arranged out;
    const Bytes bytes = writeXmModule(module);
    const ModuleCheck check = checkModule(ModuleImage{bytes.data(), bytes.size()}, 1);
    EXPECT_EQ(checkErrorLine(check.error), "");
    if (options.edition == nullptr) options.edition = &editionA;
    if (options.room == 0) options.room = 28837;
    out.error = refusalText(arrangeModule({bytes.data(), bytes.size()}, check.layout, options, out.arrangement));
    if (out.error.empty()) out.bytes = writeXmModule(out.arrangement.module);
    return out;
}

const XmCell& cellAt(const XmModule& m, int position, int row, int channel) {
    const XmPattern& p = m.patterns[m.orders[static_cast<std::size_t>(position)]];
    return p.cells[static_cast<std::size_t>(row * m.channels + channel)];
}

// Each sound takes the role and drum its sample's character gives it.
TEST(Arrangement, RolesAndDrumsComeFromTheSamples) {
    struct Case {
        const char* what;
        XmSample sample;
        Role role;
        int drum;
        int note = 0;  // a tone's C-4 as arranged: the pitch it sounds at
    };
    const Case cases[] = {
        {"a looped square", squareLoop(), Role::Tone, -1, 49},
        {"a long unlooped sine", sine(440, 1.0, false), Role::Tone, -1, 46},  // an A, at A-3 nearest C-4
        {"a short low thump", sine(60, 0.2, true), Role::Drum, 0},
        {"short noise", noise(0.15, 0), Role::Drum, 1},
        {"a click of bright noise", noise(0.05, 24), Role::Drum, 2},
        {"bright noise", noise(0.4, 24), Role::Drum, 3},
        {"long bright noise", noise(1.2, 24), Role::Drum, 7},
        {"silence", XmSample{"", std::vector<std::int8_t>(500, 0)}, Role::Silent, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Arranged out = arrange(moduleOf(8, 4, {{0, 0, {49, 1}}}, {instrumentOf(c.sample)}), {});
        ASSERT_EQ(out.error, "");
        ASSERT_EQ(out.arrangement.sounds.size(), 1u);
        const SoundChoice& sound = out.arrangement.sounds[0];
        EXPECT_EQ(sound.role, c.role);
        const XmModule& m = out.arrangement.module;
        if (c.role == Role::Tone) {
            EXPECT_EQ(cellAt(m, 0, 0, 0).note, c.note);
            EXPECT_EQ(cellAt(m, 0, 0, 0).instrument, 1);
        } else if (c.role == Role::Drum) {
            EXPECT_EQ(sound.drum, c.drum);
            EXPECT_EQ(cellAt(m, 0, 0, 0).note, 0);
            EXPECT_EQ(cellAt(m, 0, 0, drumLane).note, drumKeyNotes[c.drum]);
            EXPECT_EQ(cellAt(m, 0, 0, drumLane).instrument, 2);
        } else {
            EXPECT_EQ(cellAt(m, 0, 0, 0).note, 0);
            EXPECT_EQ(cellAt(m, 0, 0, drumLane).note, 0);
            EXPECT_EQ(out.arrangement.silentNotes.count, 1);
        }
    }
}

// What the notes do decides as well: a drum's name for one or two
// pitches, many pitches of a pitched sound, a tone's name, a loop, one
// pitch of a short unlooped hit; the report's reason says which.
TEST(Arrangement, RolesAlsoComeFromWhatTheNotesDoAndTheNames) {
    const auto named = [](XmSample sample, const char* name) {
        sample.name = name;
        return sample;
    };
    struct Case {
        const char* what;
        XmSample sample;
        int pitches;
        Role role;
        RoleReason reason;
        int drum;
    };
    const Case cases[] = {
        {"a 14-pitch bass of short low thumps", sine(60, 0.2, true), 14, Role::Tone, RoleReason::ManyPitches, -1},
        {"a one-pitch hit, pitched", sine(300, 0.25, false), 1, Role::Drum, RoleReason::OnePitch, -1},
        {"the same at five pitches", sine(300, 0.25, false), 5, Role::Tone, RoleReason::ManyPitches, -1},
        {"a looped sample named Snare", named(squareLoop(), "Snare 2"), 1, Role::Drum, RoleReason::Name, 1},
        {"noise named bass", named(noise(0.15, 0), "fat bass"), 2, Role::Tone, RoleReason::Name, -1},
        {"noise named kick, at many pitches", named(noise(0.15, 0), "kick"), 8, Role::Drum, RoleReason::Sound, -1},
        {"a loop played at one pitch", squareLoop(), 1, Role::Tone, RoleReason::Looped, -1},
        {"a word inside another is no name", named(squareLoop(), "that abdul"), 1, Role::Tone, RoleReason::Looped, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Note> notes;
        for (int p = 0; p < c.pitches; ++p) notes.push_back({p, 0, {static_cast<std::uint8_t>(37 + p), 1}});
        const Arranged out = arrange(moduleOf(8, 16, notes, {instrumentOf(c.sample)}), {});
        ASSERT_EQ(out.error, "");
        ASSERT_EQ(out.arrangement.sounds.size(), 1u);
        const SoundChoice& sound = out.arrangement.sounds[0];
        EXPECT_EQ(sound.role, c.role);
        EXPECT_EQ(sound.reason, c.reason);
        EXPECT_EQ(sound.pitches, c.pitches);
        if (c.drum >= 0) {
            EXPECT_EQ(sound.drum, c.drum);
        }
    }
}

// A tone ends where the tracker silences it: its volume envelope falls to
// nothing, C00, a volume column of 0, ECx at its tick; a note with EC0
// never sounds.
TEST(Arrangement, TonesEndWhereTheTrackerSilencesThem) {
    XmInstrument fading = instrumentOf(squareLoop());
    fading.volumeEnvelope = {{0, 64}, {10, 0}};  // silent after 10 ticks, in row 1 at speed 6
    const XmModule m = moduleOf(8, 8,
                                {{0, 0, {49, 2}},
                                 {0, 1, {49, 1}}, {3, 1, {0, 0, 0, 0x0C, 0x00}},
                                 {0, 2, {49, 1}}, {4, 2, {0, 0, 0x10, 0, 0}},
                                 {0, 3, {49, 1}}, {5, 3, {0, 0, 0, 0x0E, 0xC3}},
                                 {0, 4, {49, 1, 0, 0x0E, 0xC0}}},
                                {instrumentOf(squareLoop()), fading});
    const Arranged out = arrange(m, {});
    ASSERT_EQ(out.error, "");
    const XmModule& a = out.arrangement.module;
    const int endRow[] = {2, 3, 4, 6};
    for (int c = 0; c < 4; ++c)
        for (int r = 1; r < 8; ++r)
            EXPECT_EQ(cellAt(a, 0, r, c).note, r == endRow[c] ? xm::keyOff : 0) << "channel " << c + 1 << " row " << r;
    for (int r = 0; r < 8; ++r) EXPECT_EQ(cellAt(a, 0, r, 4).note, 0) << r;
    EXPECT_EQ(out.arrangement.sampleEnds, 2);  // the envelope and ECx, timed
    EXPECT_EQ(out.arrangement.volumeEnds, 3);  // C00, the volume column, EC0
}

// Arpeggios, retriggers and note delays are written out in rows split
// into a third of the speed's ticks where that fits; with splits off, or
// where it does not fit, the base note stays and is counted. A repeated
// note right after its last gets a rest in rows split in half.
TEST(Arrangement, OrnamentsAreWrittenOutInSplitRows) {
    const XmModule m = moduleOf(8, 8,
                                {{0, 0, {49, 1, 0, 0x00, 0x37}}, {1, 0, {0, 0, 0, 0x00, 0x37}},
                                 {0, 1, {49, 1, 0, 0x0E, 0x92}},
                                 {0, 2, {49, 1, 0, 0x0E, 0xD4}}},
                                {instrumentOf(squareLoop())});
    const Arranged out = arrange(m, {});
    ASSERT_EQ(out.error, "");
    const Arrangement& a = out.arrangement;
    EXPECT_EQ(a.patternsSplit, 1);
    EXPECT_EQ(a.ornamentsWritten, 4);
    EXPECT_EQ(a.ornamentsKept, 0);
    EXPECT_EQ(a.splitBytes, a.bytes - a.bytesBeforeSplits);
    EXPECT_GT(a.splitBytes, 0);
    // Rows of 2 ticks at speed 6: ticks 0, 2 and 4 of the arpeggio play +0, +7, +3.
    const int arpeggio[] = {49, 56, 52, 49, 56, 52, 49};
    for (int r = 0; r < 7; ++r) EXPECT_EQ(cellAt(a.module, 0, r, 0).note, arpeggio[r]) << r;
    // E92: struck again at tick 4, after a key off at tick 2.
    EXPECT_EQ(cellAt(a.module, 0, 1, 1).note, xm::keyOff);
    EXPECT_EQ(cellAt(a.module, 0, 2, 1).note, 49);
    // ED4: the note at tick 4.
    EXPECT_EQ(cellAt(a.module, 0, 0, 2).note, 0);
    EXPECT_EQ(cellAt(a.module, 0, 2, 2).note, 49);
    const EngineCheck engine = checkWithEngine({out.bytes.data(), out.bytes.size()}, editionA);
    EXPECT_NEAR(engine.seconds, a.trackerSeconds, 0.01);

    ArrangeOptions plain;
    plain.splits = false;
    const Arranged kept = arrange(m, plain);
    ASSERT_EQ(kept.error, "");
    EXPECT_EQ(kept.arrangement.patternsSplit, 0);
    EXPECT_EQ(kept.arrangement.ornamentsKept, 4);
    EXPECT_EQ(kept.arrangement.splitBytes, 0);
    EXPECT_EQ(cellAt(kept.arrangement.module, 0, 1, 0).note, 0);
    EXPECT_EQ(cellAt(kept.arrangement.module, 0, 0, 2).note, 49);

    // Where the split rows do not fit, the base notes stay.
    ArrangeOptions tight;
    tight.room = kept.arrangement.bytes + 8;
    const Arranged full = arrange(m, tight);
    ASSERT_EQ(full.error, "");
    EXPECT_EQ(full.arrangement.patternsSplit, 0);
    EXPECT_EQ(full.arrangement.ornamentsKept, 4);
    EXPECT_EQ(full.arrangement.bytes, kept.arrangement.bytes);

    // A note struck again in the very next row: a rest at the end of the
    // row before, in rows of half the speed's ticks.
    const Arranged repeated =
        arrange(moduleOf(8, 4, {{0, 0, {49, 1}}, {1, 0, {49, 1}}}, {instrumentOf(squareLoop())}), {});
    ASSERT_EQ(repeated.error, "");
    EXPECT_EQ(repeated.arrangement.repeatsSplit, 1);
    EXPECT_EQ(repeated.arrangement.repeatsHeld, 0);
    const int struck[] = {49, xm::keyOff, 49, 0};
    for (int r = 0; r < 4; ++r) EXPECT_EQ(cellAt(repeated.arrangement.module, 0, r, 0).note, struck[r]) << r;
    ArrangeOptions off;
    off.splits = false;
    EXPECT_EQ(arrange(moduleOf(8, 4, {{0, 0, {49, 1}}, {1, 0, {49, 1}}}, {instrumentOf(squareLoop())}), off)
                  .arrangement.repeatsHeld,
              1);

    // After an ornament too: ED2 delays the note to the row's second third,
    // and the last third rests before the strike again.
    const Arranged delayed = arrange(
        moduleOf(8, 4, {{0, 0, {49, 1, 0, 0x0E, 0xD2}}, {1, 0, {49, 1}}}, {instrumentOf(squareLoop())}), {});
    ASSERT_EQ(delayed.error, "");
    EXPECT_EQ(delayed.arrangement.ornamentsWritten, 1);
    EXPECT_EQ(delayed.arrangement.repeatsSplit, 1);
    EXPECT_EQ(delayed.arrangement.repeatsHeld, 0);
    const int rested[] = {0, 49, xm::keyOff, 49};
    for (int r = 0; r < 4; ++r) EXPECT_EQ(cellAt(delayed.arrangement.module, 0, r, 0).note, rested[r]) << r;
}

// --tone and --drum decide over the sound; a note without an instrument
// plays the channel's last; the output's instruments are the edition's,
// named for their roles.
TEST(Arrangement, OptionsDecideRolesAndNotesKeepTheirChannelsInstrument) {
    const XmModule m = moduleOf(8, 4, {{0, 0, {49, 1}}, {1, 0, {51, 0}}, {2, 1, {49, 2}}, {3, 1, {49, 0}}},
                                {instrumentOf(noise(0.1, 0)), instrumentOf(squareLoop())});
    for (const EditionProfile* edition : {&editionA, &editionB}) {
        SCOPED_TRACE(edition->name);
        ArrangeOptions options;
        options.edition = edition;
        options.tone = {1};
        options.drums = {{2, 6}};  // high tom
        const Arranged out = arrange(m, options);
        ASSERT_EQ(out.error, "");
        const XmModule& a = out.arrangement.module;
        const std::uint8_t tone = 1, drum = edition->drumInstrument;
        EXPECT_EQ(cellAt(a, 0, 0, 0).note, 49);
        EXPECT_EQ(cellAt(a, 0, 1, 0).note, 51);
        EXPECT_EQ(cellAt(a, 0, 1, 0).instrument, tone);
        EXPECT_EQ(cellAt(a, 0, 2, drumLane).note, 60);
        EXPECT_EQ(cellAt(a, 0, 3, drumLane).note, 60);
        EXPECT_EQ(cellAt(a, 0, 3, drumLane).instrument, drum);
        ASSERT_EQ(a.instruments.size(), drum);
        EXPECT_EQ(a.instruments.back().name, std::string("drum (") + edition->name + ": " + std::to_string(drum) + ")");
        EXPECT_EQ(a.instruments[0].name, std::string("tone (") + edition->name + ": 1)");
    }
}

// The eight busiest tone channels are kept in their order, or those asked
// for; drums from any channel go to the one lane, the kick winning a row
// over the snare and the snare over a hat.
TEST(Arrangement, ChannelsAndTheDrumLane) {
    std::vector<Note> notes;
    for (int c = 0; c < 10; ++c)  // channel c has c + 1 tone notes
        for (int r = 0; r <= c; ++r) notes.push_back({r, c, {static_cast<std::uint8_t>(37 + c), 1}});
    notes.push_back({20, 3, {49, 3}});  // a hat
    notes.push_back({20, 9, {49, 2}});  // a snare, later channel: still wins
    notes.push_back({21, 0, {49, 2}});  // a snare
    notes.push_back({21, 5, {49, 4}});  // a kick
    const XmModule m = moduleOf(10, 24, notes,
                                {instrumentOf(squareLoop()), instrumentOf(noise(0.15, 0)), instrumentOf(noise(0.05, 24)),
                                 instrumentOf(sine(60, 0.2, true))});
    ArrangeOptions unsplit;  // the rows as they are: the repeated notes held on
    unsplit.splits = false;
    const Arranged out = arrange(m, unsplit);
    ASSERT_EQ(out.error, "");
    const Arrangement& a = out.arrangement;
    EXPECT_EQ(a.keptChannels, (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9}));
    ASSERT_EQ(a.droppedTones.size(), 2u);
    EXPECT_EQ(a.droppedTones[0], (std::pair<int, long>{0, 1}));
    EXPECT_EQ(a.droppedTones[1], (std::pair<int, long>{1, 2}));
    EXPECT_EQ(cellAt(a.module, 0, 0, 0).note, 37 + 2);  // channel 3 plays as channel 1
    EXPECT_EQ(cellAt(a.module, 0, 20, drumLane).note, 51);
    EXPECT_EQ(cellAt(a.module, 0, 21, drumLane).note, 49);
    // The counts are of what was kept: 55 tone notes less the 3 of the
    // channels dropped, 4 drums less the 2 dropped.
    EXPECT_EQ(a.toneNotes, 52);
    EXPECT_EQ(a.drumNotes, 2);
    EXPECT_EQ(a.drumsDropped.count, 2);
    // The drum in channel 4 stops the tone channel 4 held: a key off in its lane.
    EXPECT_EQ(cellAt(a.module, 0, 20, 1).note, xm::keyOff);

    ArrangeOptions chosen = unsplit;
    chosen.channels = {0, 1};
    const Arranged picked = arrange(m, chosen);
    ASSERT_EQ(picked.error, "");
    EXPECT_EQ(picked.arrangement.keptChannels, (std::vector<int>{0, 1}));
    EXPECT_EQ(cellAt(picked.arrangement.module, 0, 0, 1).note, 38);
    chosen.channels = {10};
    EXPECT_EQ(arrange(m, chosen).error, "--channels 11: the module has 10 channels");
    ArrangeOptions tone;
    tone.tone = {5};
    EXPECT_EQ(arrange(m, tone).error, "--tone 5: the module has 4 instruments");
}

// Speed changes inside a pattern cut it into patterns of their own, each
// starting with its speed and BPM, equal ones shared; the converter gives
// each its word, so the engine keeps the tracker's time. Where the song
// does not fit, the pattern plays at its mean speed.
TEST(Arrangement, SpeedChangesCutPatternsAndTheEngineKeepsTheTime) {
    std::vector<Note> notes;
    for (int r = 0; r < 16; r += 2) {
        notes.push_back({r, 0, {static_cast<std::uint8_t>(r % 4 == 0 ? 49 : 51), 1, 0, xm::setSpeedOrBpm,
                                static_cast<std::uint8_t>(r % 4 == 0 ? 8 : 3)}});
    }
    XmModule m = moduleOf(8, 16, notes, {instrumentOf(squareLoop())});
    m.orders = {0, 0};
    const Arranged out = arrange(m, {});
    ASSERT_EQ(out.error, "");
    const Arrangement& a = out.arrangement;
    EXPECT_EQ(a.module.orders.size(), 16u);  // 8 pieces a pass
    EXPECT_EQ(a.module.patterns.size(), 2u);  // two kinds of piece: C-4 at speed 8, D-4 at speed 3
    EXPECT_TRUE(a.meanTempos.empty());
    EXPECT_EQ(a.cuts, 14);
    // Each piece's speed and BPM give the tempo word nearest its rows:
    // 8 ticks at 125 BPM are 2036.4 steps, 3 ticks 763.6.
    for (std::size_t p = 0; p < a.module.patterns.size(); ++p) {
        const XmPattern& pattern = a.module.patterns[p];
        EXPECT_EQ(pattern.cells[drumLane].effectType, xm::setSpeedOrBpm);
        const int steps = computeTempoWord({pattern.cells[drumLane].effectParam, pattern.cells[tempoLane].effectParam}).value - 256;
        EXPECT_EQ(steps, pattern.cells[0].note == 49 ? 2036 : 764);
    }
    // 16 rows of 8 ticks and 16 of 3, at 125 BPM (20 ms a tick): 3.52 s.
    EXPECT_NEAR(a.trackerSeconds, 3.52, 1e-9);
    const EngineCheck engine = checkWithEngine({out.bytes.data(), out.bytes.size()}, editionA);
    ASSERT_TRUE(engine.converted);
    EXPECT_NEAR(engine.seconds, 3.52, 0.01);
    EXPECT_EQ(engine.warnings, 0);

    // Too little room: at its mean, 5.5 ticks a row at 125 BPM, 1400 steps.
    ArrangeOptions small;
    small.room = 60;  // less than the 74 bytes of the cut song
    const Arranged tight = arrange(m, small);
    ASSERT_EQ(tight.error, "");
    ASSERT_EQ(tight.arrangement.meanTempos.size(), 1u);
    EXPECT_EQ(computeTempoWord({tight.arrangement.meanTempos[0].speed, tight.arrangement.meanTempos[0].bpm}).value, 256 + 1400);
    EXPECT_NEAR(tight.arrangement.meanTempos[0].secondsLost, 0.0, 1e-9);
    EXPECT_EQ(tight.arrangement.module.orders.size(), 2u);
}

// Where cutting every speed change would need more than the 256 order
// positions, a pattern's rows become rows of the ticks they share (here
// one): the speeds are kept exactly, in more rows, as long as the song fits.
TEST(Arrangement, RowsOfTheSharedTicksKeepTheSpeedsWhereCutsDoNotFit) {
    std::vector<Note> notes;
    for (int r = 0; r < 256; r += 2)
        notes.push_back({r, 0, {static_cast<std::uint8_t>(r % 4 == 0 ? 49 : 51), 1, 0, xm::setSpeedOrBpm,
                                static_cast<std::uint8_t>(r % 4 == 0 ? 8 : 3)}});
    XmModule m = moduleOf(8, 256, notes, {instrumentOf(squareLoop())});
    m.orders = {0, 0, 0};  // cut, 384 positions
    const Arranged out = arrange(m, {});
    ASSERT_EQ(out.error, "");
    const Arrangement& a = out.arrangement;
    EXPECT_TRUE(a.meanTempos.empty());
    ASSERT_EQ(a.finerPatterns.size(), 1u);
    EXPECT_EQ(a.finerPatterns[0].ticks, 1);
    EXPECT_EQ(a.finerPatterns[0].rowsAdded, 3 * (128 * 7 + 128 * 2));
    EXPECT_EQ(a.module.orders.size(), 18u);  // 1408 rows a pass, in patterns of at most 256
    EXPECT_NEAR(a.trackerSeconds, 3 * 1408 * 0.02, 1e-9);
    const EngineCheck engine = checkWithEngine({out.bytes.data(), out.bytes.size()}, editionA);
    EXPECT_NEAR(engine.seconds, a.trackerSeconds, a.trackerSeconds / 100);
    // Each C-4 sounds for two rows of 8 ticks, 16 rows of a tick; each D-4 for 6.
    EXPECT_EQ(cellAt(a.module, 0, 0, 0).note, 49);
    EXPECT_EQ(cellAt(a.module, 0, 15, 0).note, 0);
    EXPECT_EQ(cellAt(a.module, 0, 16, 0).note, 51);
    EXPECT_EQ(cellAt(a.module, 0, 22, 0).note, 49);
    // A tick at 125 BPM is 254.5 steps: the tempo word nearest takes 255.
    const XmCell* first = a.module.patterns[a.module.orders[0]].cells.data();
    EXPECT_EQ(computeTempoWord({first[drumLane].effectParam, first[tempoLane].effectParam}).value, 256 + 255);
}

// The notes the player plays at their pitch, as the converter's values
// and the player's own table of what each value plays give them.
std::pair<int, int> playedRange(const EditionProfile& edition) {
    const NoteValueTable values = buildNoteValueTable();
    int lowest = 0, highest = 0;
    for (int note = 1; note <= 96; ++note) {
        const int value = values[static_cast<std::size_t>(note - 1)];
        if (value == 0 || playedValue(value) != value || value < edition.noteFloor) continue;
        if (lowest == 0) lowest = note;
        highest = note;
    }
    return {lowest, highest};
}

// Each channel's line moves by whole octaves where the player cannot play
// it at its pitch, so that its intervals stay: the whole line where one
// move fits it, else each phrase between rests; a note is folded alone
// only where its phrase spans more than the range. The range is the
// player's, wherever it lies.
TEST(Arrangement, LinesMoveByWholeOctavesIntoThePlayersRange) {
    for (const EditionProfile* edition : {&editionA, &editionB}) {
        const auto [lo, hi] = playedRange(*edition);
        ASSERT_GT(hi - lo, 24) << edition->name;
        struct Case {
            const char* what;
            std::vector<int> notes;  // 0 for a key off
            std::vector<int> placed;
        };
        const std::vector<Case> cases = {
            {"inside", {lo, lo + 7, hi}, {lo, lo + 7, hi}},
            {"across the top", {hi - 4, hi + 1, hi + 2, hi - 1, hi - 11}, {hi - 16, hi - 11, hi - 10, hi - 13, hi - 23}},
            {"across the bottom", {lo + 1, lo - 2, lo + 3}, {lo + 13, lo + 10, lo + 15}},
            {"two phrases", {lo, lo + 4, 0, hi + 1, hi + 3}, {lo, lo + 4, 0, hi - 11, hi - 9}},
        };
        std::vector<Note> notes;
        for (std::size_t c = 0; c < cases.size(); ++c)
            for (std::size_t r = 0; r < cases[c].notes.size(); ++r) {
                const int n = cases[c].notes[r];
                notes.push_back({static_cast<int>(r), static_cast<int>(c),
                                 n == 0 ? XmCell{xm::keyOff, 0, 0, 0, 0} : XmCell{static_cast<std::uint8_t>(n), 1}});
            }
        ArrangeOptions options;
        options.edition = edition;
        const Arranged out = arrange(moduleOf(8, 8, notes, {instrumentOf(squareLoop())}), options);
        ASSERT_EQ(out.error, "");
        for (std::size_t c = 0; c < cases.size(); ++c)
            for (std::size_t r = 0; r < cases[c].placed.size(); ++r) {
                const int placed = cases[c].placed[r];
                EXPECT_EQ(cellAt(out.arrangement.module, 0, static_cast<int>(r), static_cast<int>(c)).note,
                          placed == 0 ? xm::keyOff : placed)
                    << edition->name << ": " << cases[c].what << ", row " << r;
            }
        EXPECT_EQ(out.arrangement.intervalsChanged, 1) << edition->name;  // across the rest between the phrases
        EXPECT_EQ(out.arrangement.foldedAlone.count, 0) << edition->name;
        EXPECT_EQ(out.arrangement.intervals, 2 + 4 + 2 + 3);

        // A phrase wider than the range: only its notes outside fold.
        const std::vector<Note> wide = {{0, 0, {static_cast<std::uint8_t>(lo - 1), 1}}, {1, 0, {static_cast<std::uint8_t>(lo + 2), 1}},
                                        {2, 0, {static_cast<std::uint8_t>(hi), 1}}};
        const Arranged folded = arrange(moduleOf(8, 4, wide, {instrumentOf(squareLoop())}), options);
        ASSERT_EQ(folded.error, "");
        EXPECT_EQ(folded.arrangement.foldedAlone.count, 1) << edition->name;
        EXPECT_EQ(cellAt(folded.arrangement.module, 0, 0, 0).note, lo + 11);
        EXPECT_EQ(cellAt(folded.arrangement.module, 0, 1, 0).note, lo + 2);
        EXPECT_EQ(folded.arrangement.intervalsChanged, 1);
    }
}

// Each tone note sounds at the tracker's pitch: the sample's relative note
// and fine-tune, or for a loop of one cycle the pitch the loop's length
// gives; instruments stay in tune with each other.
TEST(Arrangement, NotesTakeTheTrackersPitch) {
    const auto pitched = [](int relativeNote, int fineTune) {
        XmSample s = squareLoop();
        s.relativeNote = static_cast<std::int8_t>(relativeNote);
        s.fineTune = static_cast<std::int8_t>(fineTune);
        return instrumentOf(s);
    };
    XmSample cycle;  // one cycle of 50 frames: 167 Hz at C-4, an E
    for (int i = 0; i < 50; ++i) cycle.data.push_back(static_cast<std::int8_t>(std::lround(100 * std::sin(2 * M_PI * i / 50))));
    cycle.loopLength = 50;
    XmSample cycles = cycle;  // four cycles in the loop: the same E two octaves up
    cycles.data.clear();
    for (int i = 0; i < 200; ++i) cycles.data.push_back(static_cast<std::int8_t>(std::lround(100 * std::sin(2 * M_PI * i / 50))));
    cycles.loopLength = 200;
    // C-3 of each instrument, in its own channel.
    std::vector<Note> notes;
    for (int c = 0; c < 7; ++c) notes.push_back({0, c, {noteNumber("C-3"), static_cast<std::uint8_t>(c + 1)}});
    notes.push_back({0, 7, {noteNumber("D-3"), 7}});  // relative note +10: in unison with the +12 of channel 6
    const XmModule m = moduleOf(8, 2, notes,
                                {pitched(0, 0), pitched(9, 0), pitched(9, -72), instrumentOf(cycle), instrumentOf(cycles),
                                 pitched(12, 0), pitched(10, 0)});
    const Arranged out = arrange(m, {});
    ASSERT_EQ(out.error, "");
    const char* const names[] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};
    const char* const expected[] = {"C-", "A-", "G#", "E-", "E-", "C-", "A#", "C-"};
    for (int c = 0; c < 8; ++c) {
        const int note = cellAt(out.arrangement.module, 0, 0, c).note;
        ASSERT_TRUE(note >= 1 && note <= 96) << c;
        EXPECT_STREQ(names[(note - 1) % 12], expected[c]) << "channel " << c + 1;
    }
    EXPECT_EQ(cellAt(out.arrangement.module, 0, 0, 5).note, cellAt(out.arrangement.module, 0, 0, 7).note);
}

// A recorded sample sounds at its own fundamental, whatever its relative
// note names: notes take that pitch where it is clear, so that two
// instruments a tracker plays in unison stay in unison, and tones on
// either side of a half semitone round the same way.
TEST(Arrangement, NotesTakeThePitchTheirSamplesSound) {
    // Sounding hz at C-4 (at the rate its relative note gives), looped
    // over all but its first tenth of a second (far longer than a cycle).
    const auto longLoop = [](double hz, int relativeNote, int fineTune) {
        XmSample s;
        const double rate = 8363.0 * std::pow(2.0, (relativeNote + fineTune / 128.0) / 12.0);
        const int frames = static_cast<int>(rate);
        for (int i = 0; i < frames; ++i)
            s.data.push_back(static_cast<std::int8_t>(std::lround(60 * std::sin(2 * M_PI * hz * i / rate) +
                                                                  30 * std::sin(4 * M_PI * hz * i / rate))));
        s.loopStart = static_cast<std::uint32_t>(frames / 10);
        s.loopLength = static_cast<std::uint32_t>(frames) - s.loopStart;
        s.relativeNote = static_cast<std::int8_t>(relativeNote);
        s.fineTune = static_cast<std::int8_t>(fineTune);
        return instrumentOf(s);
    };
    XmSample looped = noise(1.0, 5);  // no clear pitch: its relative note's
    looped.loopLength = static_cast<std::uint32_t>(looped.data.size());
    const double c = 261.6256, dSharp = c * std::pow(2.0, 3.0 / 12);
    struct Case {
        const char* what;
        std::vector<XmInstrument> instruments;  // each played at C-4 in its own channel
        std::vector<const char*> names;         // the pitch each plays; nullptr for either side of a half semitone
    };
    const Case cases[] = {
        {"a loop 3 semitones above its note, in unison with a relative note of +3",
         {longLoop(dSharp, 0, 0), longLoop(dSharp, 3, 0)}, {"D#", "D#"}},
        {"relative note +22, a loop sounding C", {longLoop(c, 22, 0), longLoop(c, 0, 0)}, {"C-", "C-"}},
        {"a loop sounding D# 3 below its relative note, fine-tuned", {longLoop(dSharp, 6, -30)}, {"D#"}},
        {"looped noise at relative note +5", {instrumentOf(looped)}, {"F-"}},
        {"two sounds a sixth of a semitone apart, either side of a half semitone",
         {longLoop(c * std::pow(2.0, 2.42 / 12), 2, 0), longLoop(c * std::pow(2.0, 2.58 / 12), 2, 0)}, {nullptr, nullptr}},
    };
    const char* const names[] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<Note> notes;
        for (std::size_t i = 0; i < k.instruments.size(); ++i)
            notes.push_back({0, static_cast<int>(i), {noteNumber("C-4"), static_cast<std::uint8_t>(i + 1)}});
        const Arranged out = arrange(moduleOf(8, 2, notes, k.instruments), {});
        ASSERT_EQ(out.error, "");
        std::vector<int> played;
        for (std::size_t i = 0; i < k.instruments.size(); ++i) {
            const int note = cellAt(out.arrangement.module, 0, 0, static_cast<int>(i)).note;
            ASSERT_TRUE(note >= 1 && note <= 96) << i;
            if (k.names[i] != nullptr) {
                EXPECT_STREQ(names[(note - 1) % 12], k.names[i]) << "channel " << i + 1;
            }
            played.push_back((note - 1) % 12);
        }
        // Instruments the tracker plays in unison (or octaves) stay so.
        if (k.names.size() == 2 && (k.names[0] == nullptr || std::string(k.names[0]) == k.names[1])) {
            EXPECT_EQ(played[0], played[1]);
        }
    }
}

// A tone held into the next order position is struck again there, where
// every pattern starts silent; a pattern break, a loop and a delay become
// the rows a tracker plays.
TEST(Arrangement, HeldTonesAndTheTrackersWayThroughTheSong) {
    XmModule m = moduleOf(8, 8, {{0, 0, {49, 1}}, {2, 1, {0, 0, 0, 0x0E, 0x62}}, {3, 2, {0, 0, 0, 0x0E, 0xE1}},
                                 {4, 0, {0, 0, 0, 0x0D, 0x00}}},
                          {instrumentOf(squareLoop())});
    m.orders = {0, 0};
    const Arranged out = arrange(m, {});
    ASSERT_EQ(out.error, "");
    const XmModule& a = out.arrangement.module;
    // Rows 0 to 2 three times (the loop), row 3 twice (the delay), row 4, then the break.
    ASSERT_EQ(a.orders.size(), 2u);
    EXPECT_EQ(a.patterns[a.orders[0]].rows, 3 * 3 + 2 + 1);
    EXPECT_EQ(cellAt(a, 1, 0, 0).note, 49);
    // C-4 struck again while it sounds: a key off in the row before, so
    // that it is heard again; not before a new position, which starts silent.
    for (const int row : {2, 5}) EXPECT_EQ(cellAt(a, 0, row, 0).note, xm::keyOff) << row;
    EXPECT_EQ(cellAt(a, 0, 11, 0).note, 0);
    EXPECT_EQ(a.orders[0], a.orders[1]);
    EXPECT_EQ(out.arrangement.repeatsRested, 4);  // twice in each pass
    EXPECT_NEAR(out.arrangement.trackerSeconds, 2 * 12 * 0.12, 1e-9);

    XmModule held = moduleOf(8, 4, {{0, 0, {49, 1, 0, 0x0E, 0x5A}}}, {instrumentOf(squareLoop())});
    XmPattern second;
    second.rows = 4;
    held.patterns.push_back(second);
    held.orders = {0, 1};
    const Arranged struck = arrange(held, {});
    ASSERT_EQ(struck.error, "");
    const XmCell& again = cellAt(struck.arrangement.module, 1, 0, 0);
    EXPECT_EQ(again.note, 49);
    EXPECT_EQ(again.effectParam, 0x5A);
    EXPECT_EQ(struck.arrangement.struckAgain, 1);

    // An unlooped tone of 0.2 s at C-4 ends in a tracker during row 1 (rows
    // of 0.12 s), two octaves up in a quarter of the time: a key off in
    // the row after; none for a looped one.
    XmModule fading = moduleOf(8, 8, {{0, 0, {49, 1}}, {0, 1, {73, 1}}, {0, 2, {49, 2}}},
                               {instrumentOf(sine(440, 0.2, false)), instrumentOf(squareLoop())});
    const Arranged ends = arrange(fading, {});
    ASSERT_EQ(ends.error, "");
    const XmModule& f = ends.arrangement.module;
    EXPECT_EQ(cellAt(f, 0, 1, 0).note, 0);
    EXPECT_EQ(cellAt(f, 0, 2, 0).note, xm::keyOff);
    EXPECT_EQ(cellAt(f, 0, 1, 1).note, xm::keyOff);
    for (int r = 1; r < 8; ++r) EXPECT_EQ(cellAt(f, 0, r, 2).note, 0);
    EXPECT_EQ(ends.arrangement.sampleEnds, 2);
}

// A key-off's instrument becomes its channel's, as a tracker latches it:
// the note after it, with no instrument, plays that one.
TEST(Arrangement, AKeyOffsInstrumentIsTheNextNotes) {
    const XmModule m = moduleOf(8, 4, {{0, 0, {49, 1}}, {1, 0, {xm::keyOff, 2}}, {2, 0, {49, 0}}},
                                {instrumentOf(squareLoop()), instrumentOf(noise(0.15, 0))});
    const Arranged out = arrange(m, {});
    ASSERT_EQ(out.error, "");
    const XmModule& a = out.arrangement.module;
    EXPECT_EQ(cellAt(a, 0, 0, 0).note, 49);
    EXPECT_EQ(cellAt(a, 0, 2, 0).note, 0);
    EXPECT_EQ(cellAt(a, 0, 2, drumLane).note, drumKeyNotes[1]);
}

// A default speed or BPM of 0 and a pattern of 0 rows are arranged as a
// tracker plays them: the arranged module plays openmpt123's time for the
// module (4.80 s, and 11.52 s with the second pattern's 64 rows), and so
// does the engine.
TEST(Arrangement, TheTrackersTimingCornersAreWrittenAsTheyPlay) {
    struct Case {
        const char* what;
        int speed, bpm, secondRows;
        double seconds;  // openmpt123's
    };
    const Case cases[] = {
        {"default speed 0", 0, 125, 8, 4.80},
        {"default BPM 0", 6, 0, 8, 4.80},
        {"a pattern of 0 rows", 6, 125, 0, 11.52},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        XmModule m = moduleOf(8, 16, {{0, 0, {49, 1}}}, {instrumentOf(squareLoop())});
        XmPattern second;
        second.rows = c.secondRows;
        m.patterns.push_back(second);
        m.orders = {0, 1, 0};
        m.defaultTempo = c.speed;
        m.defaultBpm = c.bpm;
        const Arranged out = arrange(m, {});
        ASSERT_EQ(out.error, "");
        EXPECT_NEAR(out.arrangement.trackerSeconds, c.seconds, 1e-9);
        const ModuleImage arranged{out.bytes.data(), out.bytes.size()};
        const ModuleCheck check = checkModule(arranged, 1);
        ASSERT_EQ(checkErrorLine(check.error), "");
        const TrackerWalk walk = walkAsTracker(arranged, check.layout);
        EXPECT_NEAR(trackerSeconds(walk), c.seconds, 1e-9);
        const EngineCheck engine = checkWithEngine(arranged, editionA);
        ASSERT_TRUE(engine.converted);
        EXPECT_NEAR(engine.seconds, c.seconds, 0.01);
    }
}

// Nested loops that play on past the walk's limit are refused by the rows
// walked, not taken for the song's length: four channels loop rows 0 to
// 252, 253, 254 and 255 sixteen times each, some 16^4 * 253 rows.
TEST(Arrangement, LoopsPastTheWalksLimitAreRefusedByTheRowsWalked) {
    std::vector<Note> notes = {{0, 4, {49, 1}}};
    for (int c = 0; c < 4; ++c) {
        notes.push_back({0, c, {0, 0, 0, 0x0E, 0x60}});
        notes.push_back({252 + c, c, {0, 0, 0, 0x0E, 0x6F}});
    }
    const Arranged out = arrange(moduleOf(8, 256, notes, {instrumentOf(squareLoop())}), {});
    EXPECT_EQ(out.error,
              "the song's loops and jumps play on past the 1048576 rows walked, more than the 65536 rows an order list holds");
}

// --max-bytes drops repeats of patterns, from the end, keeping one play of
// each; the song's size is what the converter's song data takes.
TEST(Arrangement, MaxBytesDropsRepeatsOfPatterns) {
    XmModule m = moduleOf(8, 16, {{0, 0, {49, 1}}}, {instrumentOf(squareLoop())});
    XmPattern other;
    other.rows = 16;
    setCell(other, 8, 0, 0, {51, 1});
    m.patterns.push_back(other);
    m.orders = {0, 1, 0, 1, 0};
    const Arranged whole = arrange(m, {});
    ASSERT_EQ(whole.error, "");
    EXPECT_EQ(whole.arrangement.module.orders.size(), 5u);
    EXPECT_EQ(whole.arrangement.bytes, songDataBytes(whole.arrangement.module));
    // Two patterns of 16 rows of 8 values (131 bytes each), five positions.
    EXPECT_EQ(whole.arrangement.bytes, 4 + 2 * 5 + 2 * 131);
    ArrangeOptions options;
    options.maxBytes = 4 + 2 * 3 + 2 * 131;
    const Arranged fitted = arrange(m, options);
    ASSERT_EQ(fitted.error, "");
    EXPECT_EQ(fitted.arrangement.droppedRepeats, 2);
    EXPECT_EQ(fitted.arrangement.module.orders.size(), 3u);
    EXPECT_EQ(fitted.arrangement.bytes, options.maxBytes);

    // One byte less than one play of each cannot be met: refused, with what it lacks.
    options.maxBytes = 4 + 2 * 2 + 2 * 131 - 1;
    EXPECT_EQ(arrange(m, options).error,
              "--max-bytes 269 cannot be met: with every repeat of a pattern dropped, the song data takes 270 bytes, 1 over it");
}

}  // namespace
