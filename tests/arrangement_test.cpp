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
    EXPECT_EQ(check.error, "");
    if (options.edition == nullptr) options.edition = &editionA;
    if (options.room == 0) options.room = 28837;
    out.error = arrangeModule({bytes.data(), bytes.size()}, check.layout, options, out.arrangement);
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
    };
    const Case cases[] = {
        {"a looped square", squareLoop(), Role::Tone, -1},
        {"a long unlooped sine", sine(440, 1.0, false), Role::Tone, -1},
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
            EXPECT_EQ(cellAt(m, 0, 0, 0).note, 49);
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
    const Arranged out = arrange(m, {});
    ASSERT_EQ(out.error, "");
    const Arrangement& a = out.arrangement;
    EXPECT_EQ(a.keptChannels, (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9}));
    ASSERT_EQ(a.droppedTones.size(), 2u);
    EXPECT_EQ(a.droppedTones[0], (std::pair<int, long>{0, 1}));
    EXPECT_EQ(a.droppedTones[1], (std::pair<int, long>{1, 2}));
    EXPECT_EQ(cellAt(a.module, 0, 0, 0).note, 37 + 2);  // channel 3 plays as channel 1
    EXPECT_EQ(cellAt(a.module, 0, 20, drumLane).note, 51);
    EXPECT_EQ(cellAt(a.module, 0, 21, drumLane).note, 49);
    EXPECT_EQ(a.drumNotes, 4);
    EXPECT_EQ(a.drumsDropped.count, 2);
    // The drum in channel 4 stops the tone channel 4 held: a key off in its lane.
    EXPECT_EQ(cellAt(a.module, 0, 20, 1).note, xm::keyOff);

    ArrangeOptions chosen;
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
    for (std::size_t p = 0; p < a.module.patterns.size(); ++p) {
        const XmPattern& pattern = a.module.patterns[p];
        EXPECT_EQ(pattern.cells[drumLane].effectType, xm::setSpeedOrBpm);
        EXPECT_EQ(pattern.cells[tempoLane].effectParam, 125);
    }
    // 16 rows of 8 ticks and 16 of 3, at 125 BPM (20 ms a tick): 3.52 s.
    EXPECT_NEAR(a.trackerSeconds, 3.52, 1e-9);
    const EngineCheck engine = checkWithEngine({out.bytes.data(), out.bytes.size()}, editionA);
    ASSERT_TRUE(engine.converted);
    EXPECT_NEAR(engine.seconds, 3.52, 0.01);
    EXPECT_EQ(engine.warnings, 0);

    // Too little room: at its mean, 5.5 ticks a row, as speed 11 at BPM 250.
    ArrangeOptions small;
    small.room = 60;  // less than the 74 bytes of the cut song
    const Arranged tight = arrange(m, small);
    ASSERT_EQ(tight.error, "");
    ASSERT_EQ(tight.arrangement.meanTempos.size(), 1u);
    EXPECT_EQ(tight.arrangement.meanTempos[0].speed, 11);
    EXPECT_EQ(tight.arrangement.meanTempos[0].bpm, 250);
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
    EXPECT_EQ(a.module.patterns[a.module.orders[0]].cells[drumLane].effectParam, 1);
}

// Notes move by octaves to where the player plays them at their pitch,
// counted: the silent lowest up, the highest down, and in edition B those
// that would be written 1 to 9; the converter then misreads no row.
TEST(Arrangement, NotesMoveByOctavesIntoThePlayersRange) {
    struct Case {
        const char* note;
        const char* placed;
    };
    const Case cases[] = {{"C-0", "C-1"}, {"G#0", "G#1"}, {"A-0", "A-0"}, {"G-4", "G-4"}, {"G#4", "G#3"},
                          {"E-5", "E-4"}, {"C-7", "C-4"}, {"B-7", "B-3"}};
    std::vector<Note> notes;
    for (std::size_t i = 0; i < std::size(cases); ++i) notes.push_back({static_cast<int>(i), 0, {noteNumber(cases[i].note), 1}});
    const XmModule m = moduleOf(8, 8, notes, {instrumentOf(squareLoop())});
    ArrangeOptions b;
    b.edition = &editionB;
    const Arranged out = arrange(m, b);
    ASSERT_EQ(out.error, "");
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cellAt(out.arrangement.module, 0, static_cast<int>(i), 0).note, noteNumber(cases[i].placed)) << cases[i].note;
    EXPECT_EQ(out.arrangement.movedUp.count, 2);
    EXPECT_EQ(out.arrangement.movedDown.count, 4);
    EXPECT_EQ(out.arrangement.misreadAvoided, 3);  // E-5, C-7, B-7
    const Bytes original = writeXmModule(m);
    for (const EditionProfile* edition : {&editionA, &editionB}) {
        const EngineCheck before = checkWithEngine({original.data(), original.size()}, *edition);
        const EngineCheck after = checkWithEngine({out.bytes.data(), out.bytes.size()}, *edition);
        EXPECT_EQ(after.misreadRows, 0);
        EXPECT_EQ(before.misreadRows, edition == &editionB ? 3 : 0);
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
    EXPECT_EQ(a.orders[0], a.orders[1]);
    EXPECT_EQ(cellAt(a, 1, 0, 0).note, 49);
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
