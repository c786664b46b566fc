// korvelplay's pieces through their functions, in memory: the song read
// from a module against the song read from its song source, the report,
// the play order's timing, the drums and the piano roll.
#include <sndfile.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "audio_file.h"
#include "audio_renderer.h"
#include "console_capture.h"
#include "generated_modules.h"
#include "in_memory_runs.h"
#include "module_song.h"
#include "piano_roll.h"
#include "same_song.h"
#include "song_report.h"
#include "song_source_parser.h"
#include "song_timing.h"
#include "temp_dir.h"
#include "tracker_timing.h"
#include "worked_example.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

ModuleSong moduleSong(const Bytes& module, const EditionProfile& profile) {
    ModuleSource source;
    source.bytes = module;
    return songFromModule(source, "song.xm", profile);
}

// The song korvelplay reads from a module, without the text, is the song
// it reads from the song source that module converts to.
TEST(ModuleSong, IsTheSongOfItsSongSource) {
    std::vector<Bytes> modules = {writeXmModule(workedExampleModule()), writeXmModule(typicalModule()),
                                  writeXmModule(largestModule(4))};
    XmModule missing = workedExampleModule();
    missing.orders = {0, 3, 0, 3};
    modules.push_back(writeXmModule(missing));
    const fs::path corpus = KORVEL_XM_CORPUS;
    if (fs::is_directory(corpus))
        for (const fs::directory_entry& entry : fs::directory_iterator(corpus))
            if (entry.path().extension() == ".xm") modules.push_back(readFile(entry.path().string()));
    for (const Bytes& module : modules)
        for (const EditionProfile* profile : {&editionA, &editionB}) {
            SCOPED_TRACE(std::string("module of ") + std::to_string(module.size()) + " bytes, edition " + profile->name);
            const InMemoryRun converted = convertInMemory(module, "song.xm", *profile);
            const ModuleSong fromModule = moduleSong(module, *profile);
            ASSERT_EQ(fromModule.converted, converted.status == 0);
            if (!fromModule.converted) {
                EXPECT_EQ(checkErrorLine(fromModule.error), converted.messages);
                continue;
            }
            const ParsedSong fromText = parseSongSource(converted.output, "song.asm", profile);
            ASSERT_EQ(fromText.error, "");
            expectSameSong(fromModule.song, fromText.song);
            // Every message, counted as xm2korvel prints them.
            std::string lines;
            for (const ConversionMessage& message : fromModule.messages) lines += message.line;
            if (fromModule.messageCount <= static_cast<long>(messagesKept)) {
                EXPECT_EQ(lines, converted.messages);
            }
        }
}

std::string reportOf(const Song& song) {
    ConsoleCapture out;
    printSongReport(out.stream, song);
    return out.text();
}

const char* const oneRowSong =
    "module\n.loop\n\tdw .p00\n\tdw 0\n\tdw .loop\n.p00\n\tdw #06f7\n"
    "\tdb #f0,#18,#00,#00,#00,#00,#00,#00,#00\n\tdb #ff\n";

TEST(SongReport, CountsInWordsAndSaysHowPlacesAreNumbered) {
    const ParsedSong one = parseSongSource(oneRowSong, "one.asm");
    ASSERT_EQ(one.error, "");
    const std::string report = reportOf(one.song);
    EXPECT_NE(report.find("edition A: 1 order position, 1 pattern, 1 row, 1 drum code in use\n"), std::string::npos)
        << report;
    EXPECT_NE(report.find("places below: pattern and row in hex, channel from 1, as trackers show them\n"),
              std::string::npos);
    std::string two = oneRowSong;
    two.replace(two.find("\tdw 0"), 0, "\tdw .p00\n");
    two.replace(two.find("\tdb #ff"), 0, "\tdb #f1,#18,#00,#00,#00,#00,#00,#00,#00\n");
    const ParsedSong more = parseSongSource(two, "two.asm");
    ASSERT_EQ(more.error, "");
    EXPECT_NE(reportOf(more.song).find("edition A: 2 order positions, 1 pattern, 2 rows, 2 drum codes in use\n"),
              std::string::npos);
}

// A song of two patterns whose second position names an undefined label
// and whose loop starts at the third.
TEST(SongTiming, WalksThePlayOrderWithoutCopies) {
    const std::string text =
        "module\n\tdw .p00\n\tdw .p09\n.loop\n\tdw .p01\n\tdw .p00\n\tdw 0\n\tdw .loop\n"
        ".p00\n\tdw #0120\n\tdb     #18,#00,#00,#00,#00,#00,#00,#00\n\tdb #ff\n"
        ".p01\n\tdw #0140\n\tdb     #18,#00,#00,#00,#00,#00,#00,#00\n\tdb     #18,#00,#00,#00,#00,#00,#00,#00\n\tdb #ff\n";
    const ParsedSong parsed = parseSongSource(text, "walk.asm");
    ASSERT_EQ(parsed.error, "");
    std::vector<std::size_t> positions;
    forEachPlayedPattern(parsed.song, 3, [&](std::size_t position, const SongPattern&) {
        positions.push_back(position);
        return true;
    });
    EXPECT_EQ(positions, (std::vector<std::size_t>{0, 2, 3, 2, 3, 2, 3}));
    // A row step is 44 units: pattern 0 is one row of 32 steps, pattern 1
    // two rows of 64.
    EXPECT_EQ(sectionUnits(parsed.song, 0), (32 + 128 + 32) * 44);
    EXPECT_EQ(playedUnits(parsed.song, 3), (192 + 2 * 160) * 44);
    // As the player plays them: no row is shorter than 20 steps, and a
    // pattern without rows plays one silent row.
    EXPECT_EQ(rowUnits(0x0101), 20 * 44);
    EXPECT_EQ(rowUnits(0x0000), 20 * 44);
    EXPECT_EQ(rowUnits(0x0114), 20 * 44);
    EXPECT_EQ(rowUnits(0x0115), 21 * 44);
    EXPECT_EQ(patternUnits(SongPattern{".p05", 0x0200, {}}), 256 * 44);
    int visited = 0;
    EXPECT_FALSE(forEachPlayedPattern(parsed.song, 1000000, [&](std::size_t, const SongPattern&) { return ++visited < 5; }));
    EXPECT_EQ(visited, 5);
}

std::vector<std::int16_t> rendered(const Song& song) {
    std::vector<std::int16_t> samples;
    renderSong(song, 44100, 1, [&samples](const std::int16_t* block, std::size_t count) {
        samples.insert(samples.end(), block, block + count);
        return true;
    });
    return samples;
}

std::vector<std::int16_t> rendered(const Song& song, int loops, const Listening& listening) {
    std::vector<std::int16_t> samples;
    renderSong(
        song, 8000, loops,
        [&samples](const std::int16_t* block, std::size_t count) {
            samples.insert(samples.end(), block, block + count);
            return true;
        },
        {}, listening);
    return samples;
}

TEST(Listening, ReadsListsOfChannelsAndDrums) {
    const struct {
        const char* text;
        bool read;
        unsigned parts;
    } cases[] = {{"1,3", true, 0x05}, {"drums", true, drumsBit}, {"8,drums,1", true, drumsBit | 0x81},
                 {"9", false, 0},     {"0", false, 0},           {"", false, 0},
                 {"1,,2", false, 0},  {"1,", false, 0},          {"Drums", false, 0}};
    for (const auto& c : cases) {
        unsigned parts = 0;
        EXPECT_EQ(parsePartList(c.text, parts), c.read) << c.text;
        if (c.read) {
            EXPECT_EQ(parts, c.parts) << c.text;
        }
    }
}

// Solo and mute sound as the song edited to say the same: the silenced
// channels playing value 0 throughout, the drum bytes dropped; --from as
// the song whose order list starts at that position.
TEST(Listening, SoundsAsTheEditedSongThatSaysTheSame) {
    for (const XmModule& module : {workedExampleModule(), typicalModule()}) {
        const ModuleSong converted = moduleSong(writeXmModule(module), editionA);
        ASSERT_TRUE(converted.converted);
        const Song& song = converted.song;
        ASSERT_TRUE(misreadRows(song).empty());  // else the edits would move what the player reads
        const struct {
            const char* solo;
            const char* mute;
            unsigned zeroed;  // the channels the edited song silences
            bool noDrums;
        } cases[] = {
            {"", "2,3,4,5,6,7,8", 0xFE, false}, {"1", "", 0xFE, true},    {"1,drums", "", 0xFE, false},
            {"", "drums", 0x00, true},          {"2,5", "5", 0xFD, true}, {"3,drums", "drums", 0xFB, true},
        };
        const std::vector<std::int16_t> whole = rendered(song, 1, {});
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string("--solo ") + c.solo + " --mute " + c.mute);
            Listening listening;
            unsigned parts = 0;
            if (*c.solo != 0 && parsePartList(c.solo, parts)) listening.silenced = everyPart & ~parts;
            if (*c.mute != 0 && parsePartList(c.mute, parts)) listening.silenced |= parts;
            Song edited = song;
            for (SongPattern& pattern : edited.patterns)
                for (SongRow& row : pattern.rows) {
                    for (std::size_t channel = 0; channel < toneChannels; ++channel)
                        if ((c.zeroed >> channel & 1u) != 0) row.values[channel] = 0;
                    if (c.noDrums) row = {false, 0, row.values};
                }
            const std::vector<std::int16_t> heard = rendered(song, 1, listening);
            EXPECT_EQ(heard, rendered(edited, 1, {}));
            EXPECT_NE(heard, whole);  // the edit silences something
        }
        // One pass from halfway, and three from the loop position: as the
        // song whose order list is cut to start there.
        for (const auto& [from, loops] : {std::pair<std::size_t, int>{song.order.size() / 2, 1}, {song.loopPosition, 3}}) {
            SCOPED_TRACE("--from " + std::to_string(from));
            Song cut = song;
            cut.order.erase(cut.order.begin(), cut.order.begin() + static_cast<std::ptrdiff_t>(from));
            cut.loopPosition = loops == 1 ? 0 : song.loopPosition - from;
            const std::vector<std::int16_t> later = rendered(song, loops, {0, from});
            EXPECT_EQ(later, rendered(cut, loops, {}));
            EXPECT_EQ(static_cast<std::int64_t>(later.size()), renderedSamples(song, 8000, loops, from));
        }
    }
}

// A drum key is the same drum in either edition, whatever its code.
TEST(Drums, SoundTheSameForOneKeyInBothEditions) {
    for (int key = 0; key < drumCount; ++key) {
        SCOPED_TRACE(key);
        std::string songs[2];
        for (const EditionProfile* profile : {&editionA, &editionB}) {
            char text[256];
            std::snprintf(text, sizeof text,
                          "module\n.loop\n\tdw .p00\n\tdw 0\n\tdw .loop\n.p00\n\tdw #0800\n"
                          "\tdb #%2.2x,#30,#00,#00,#00,#00,#00,#00,#00\n\tdb #%2.2x\n",
                          profile->drumCodes[static_cast<std::size_t>(key)], profile->endMarker);
            songs[profile == &editionB] = text;
        }
        const ParsedSong a = parseSongSource(songs[0], "a.asm"), b = parseSongSource(songs[1], "b.asm");
        ASSERT_EQ(a.error, "");
        ASSERT_EQ(b.error, "");
        EXPECT_EQ(rendered(a.song), rendered(b.song));
    }
}

// A fixture of two patterns at #0800 in edition A, order 00 then 01 with
// the loop at 01: in pattern 00 channel 1 holds #18 (C-4, about 1060 Hz)
// over rows 0 and 1, channel 3 sounds #30 (C-3) in row 1, row 2 has drum
// #f1 (D-4), and row 3's first value #f9 is misread; pattern 01 plays #18
// again. A row is 1792 row steps of 44 units: 0.1408 s.
const char* const rollFixture =
    "module\n\tdw .p00\n.loop\n\tdw .p01\n\tdw 0\n\tdw .loop\n.p00\n\tdw #0800\n"
    "\tdb     #18,#00,#00,#00,#00,#00,#00,#00\n"
    "\tdb     #18,#00,#30,#00,#00,#00,#00,#00\n"
    "\tdb #f1,#00,#00,#00,#00,#00,#00,#00,#00\n"
    "\tdb     #f9,#00,#00,#00,#00,#00,#00,#00\n\tdb #ff\n"
    ".p01\n\tdw #0800\n\tdb     #18,#00,#00,#00,#00,#00,#00,#00\n\tdb #ff\n";

std::string rollOf(const Song& song, const Listening& listening = {}) {
    const RollLayout layout = layOutPianoRoll(song, listening);
    EXPECT_EQ(layout.pages.size(), 1u);
    ConsoleCapture svg;
    writePianoRoll(svg.stream, song, listening, layout, 0);
    return svg.text();
}

struct Note {
    double x, width;
    std::string fill, title;
};

std::vector<Note> notesOf(const std::string& roll) {
    std::vector<Note> notes;
    const std::regex note(
        R"re(<rect class="note" x="([0-9.]+)" y="[0-9.]+" width="([0-9.]+)" height="[0-9.]+" fill="(#[0-9a-f]{6})"><title>([^<]*)</title></rect>)re");
    for (std::sregex_iterator m(roll.begin(), roll.end(), note), end; m != end; ++m)
        notes.push_back({std::stod((*m)[1]), std::stod((*m)[2]), (*m)[3], (*m)[4]});
    return notes;
}

TEST(PianoRoll, DrawsEachHeldNoteOnceWithItsTooltip) {
    const ParsedSong parsed = parseSongSource(rollFixture, "roll.asm");
    ASSERT_EQ(parsed.error, "");
    const std::string roll = rollOf(parsed.song);
    const std::vector<Note> notes = notesOf(roll);
    ASSERT_EQ(notes.size(), 4u) << roll;
    EXPECT_EQ(notes[0].title, "C-4 #18, channel 1, pattern 00 row 00, position 00, 0:00.000");
    EXPECT_EQ(notes[1].title, "C-3 #30, channel 3, pattern 00 row 01, position 00, 0:00.141");
    EXPECT_EQ(notes[3].title, "C-4 #18, channel 1, pattern 01 row 00, position 01, 0:00.563");
    EXPECT_EQ(notes[2].title.substr(4), "#f9, channel 1, pattern 00 row 03, position 00, 0:00.422");
    const double row = notes[1].width;
    EXPECT_NEAR(notes[0].width, 2 * row, 0.02);  // one element over both rows
    EXPECT_NEAR(notes[1].x - notes[0].x, row, 0.02);
    EXPECT_EQ(notes[0].fill, "#e6194b");
    EXPECT_EQ(notes[1].fill, "#4363d8");

    // The legend, the drum lanes, the axis, the positions, the loop start,
    // the drum and the misread row.
    for (const char* part :
         {"<rect x=\"4\" y=\"26\" width=\"12\" height=\"12\" fill=\"#e6194b\"/><text x=\"19\" y=\"36\">1</text>",
          "fill=\"#9a6324\"/><text x=\"257\" y=\"36\">8</text>", ">drum C-4</text>", ">drum C-5</text>",
          "text-anchor=\"middle\">0:00</text>", ">00/00</text>", ">01/01</text>", ">loop</text>",
          "<title>position 01, pattern 01, the loop start, 0:00.563</title>",
          "<title>drum D-4, pattern 00 row 02, position 00, 0:00.282</title>",
          "<title>misread: pattern 00 row 03, position 00, 0:00.422</title>", ">C-4</text>", ">C-3</text>",
          "page 1 of 1: 0:00.000 to 0:00.704"})
        EXPECT_NE(roll.find(part), std::string::npos) << part << "\n" << roll;
}

// The module checks walk at most 65,536 rows, 256 positions of 256 rows: a
// pass that long ends, one that loops past it is cut there, its time that
// of the rows walked (each 6 ticks at 125 BPM, 0.12 s).
TEST(TrackerTiming, CutsAPassThatPlaysOnPastTheRowLimit) {
    for (const bool looped : {false, true}) {
        SCOPED_TRACE(looped ? "rows 00 and 01 played twice at each position" : "every row once");
        XmModule m;
        m.orders.assign(256, 0);
        XmPattern pattern;
        pattern.rows = 256;
        if (looped) {
            XmCell start, back;
            start.effectType = back.effectType = 0x0E;
            start.effectParam = 0x60;
            back.effectParam = 0x61;
            setCell(pattern, m.channels, 0, 0, start);
            setCell(pattern, m.channels, 1, 0, back);
        }
        m.patterns = {pattern};
        const Bytes bytes = writeXmModule(m);
        const ModuleImage image{bytes.data(), bytes.size()};
        const ModuleCheck check = checkModule(image);
        ASSERT_EQ(checkErrorLine(check.error), "");
        const TrackerTiming timing = timeAsTracker(image, check.layout, 6);
        EXPECT_EQ(timing.complete, !looped);
        EXPECT_NEAR(timing.seconds, 65536 * 0.12, 1e-6);
    }
}

// Values below 16 play one or more octaves lower: the report's pitch range
// and the roll's tooltips give the pitch the player plays. Value 10 is
// written as D#5 (2545.5 Hz) and played as value 20, D#4 (1272.7 Hz).
TEST(PlayedPitch, TheReportAndTheRollGiveThePitchThePlayerPlays) {
    const ParsedSong parsed = parseSongSource(
        "module\n.loop\n\tdw .p00\n\tdw 0\n\tdw .loop\n.p00\n\tdw #0800\n"
        "\tdb #0a,#18,#00,#00,#00,#00,#00,#00\n\tdb #ff\n",
        "high.asm");
    ASSERT_EQ(parsed.error, "");
    const std::string report = reportOf(parsed.song);
    EXPECT_NE(report.find("pitch range: value 24 (about C-4, 1060.6 Hz) to value 10 (played as 20: about D#4, 1272.7 Hz)\n"
                          "  the notes as the tracker names them: a tracker plays them two octaves below the Spectrum\n"),
              std::string::npos)
        << report;
    const std::vector<Note> notes = notesOf(rollOf(parsed.song));
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].title, "D#5 played as D#4 #0a, channel 1, pattern 00 row 00, position 00, 0:00.000");
    EXPECT_EQ(notes[1].title, "C-4 #18, channel 2, pattern 00 row 00, position 00, 0:00.000");
    // Of values that play alike, 10 and 20, the range names the first in the song.
    const struct {
        const char* rows;
        const char* range;
    } alike[] = {
        {"\tdb #14,#00,#00,#00,#00,#00,#00,#00\n\tdb #30,#0a,#00,#00,#00,#00,#00,#00\n",
         "pitch range: value 48 (about C-3, 530.3 Hz) to value 20 (about D#4, 1272.7 Hz)\n"},
        {"\tdb #30,#0a,#00,#00,#00,#00,#00,#00\n\tdb #14,#00,#00,#00,#00,#00,#00,#00\n",
         "pitch range: value 48 (about C-3, 530.3 Hz) to value 10 (played as 20: about D#4, 1272.7 Hz)\n"},
    };
    for (const auto& c : alike) {
        const ParsedSong song =
            parseSongSource(std::string("module\n.loop\n\tdw .p00\n\tdw 0\n\tdw .loop\n.p00\n\tdw #0800\n") + c.rows +
                                "\tdb #ff\n",
                            "alike.asm");
        ASSERT_EQ(song.error, "");
        EXPECT_NE(reportOf(song.song).find(c.range), std::string::npos) << reportOf(song.song);
    }
}

// What is silenced is grey and says so; --from draws the pass from there.
TEST(PianoRoll, GreysWhatIsSilencedAndStartsWhereTheSongDoes) {
    const ParsedSong parsed = parseSongSource(rollFixture, "roll.asm");
    ASSERT_EQ(parsed.error, "");
    Listening muted;
    ASSERT_TRUE(parsePartList("3,drums", muted.silenced));
    const std::string roll = rollOf(parsed.song, muted);
    const std::vector<Note> notes = notesOf(roll);
    ASSERT_EQ(notes.size(), 4u) << roll;
    EXPECT_EQ(notes[1].fill, "#c8c8c8");
    EXPECT_EQ(notes[1].title, "C-3 #30, channel 3 (silent), pattern 00 row 01, position 00, 0:00.141");
    EXPECT_EQ(notes[0].fill, "#e6194b");
    EXPECT_NE(roll.find("fill=\"#c8c8c8\"><title>drum D-4"), std::string::npos) << roll;
    EXPECT_NE(roll.find(">3 (silent)</text>"), std::string::npos);
    EXPECT_NE(roll.find(">drums (silent):"), std::string::npos);

    const Listening later{0, 1};
    const std::vector<Note> fromThere = notesOf(rollOf(parsed.song, later));
    ASSERT_EQ(fromThere.size(), 1u);
    EXPECT_EQ(fromThere[0].title, "C-4 #18, channel 1, pattern 01 row 00, position 01, 0:00.000");
}

// A long song is drawn in pages of at most two minutes, each starting at a
// row; every row is on one page, and a note held across a page's end is
// drawn again on the next.
TEST(PianoRoll, SplitsALongSongIntoPagesOfTwoMinutes) {
    std::string text = "module\n";
    for (int i = 0; i < 300; ++i) text += std::string(i == 150 ? ".loop\n" : "") + "\tdw .p00\n";
    // 64 rows of 1792 steps: 9.01 s a pattern, 300 of them about 45 minutes.
    text += "\tdw 0\n\tdw .loop\n.p00\n\tdw #0800\n";
    for (int r = 0; r < 64; ++r) text += r % 2 == 0 ? "\tdb     #18,#00,#00,#00,#00,#00,#00,#30\n"
                                                    : "\tdb     #18,#00,#00,#00,#00,#00,#00,#00\n";
    text += "\tdb #ff\n";
    const ParsedSong parsed = parseSongSource(text, "long.asm");
    ASSERT_EQ(parsed.error, "");
    const RollLayout layout = layOutPianoRoll(parsed.song);
    const std::vector<RollPage>& pages = layout.pages;
    const std::int64_t row = 1792 * 44, total = 300 * 64 * row;
    ASSERT_EQ(pages.size(), static_cast<std::size_t>((total + 120 * 560000 - 1) / (120 * 560000)));
    EXPECT_EQ(pages.front().start, 0);
    EXPECT_EQ(pages.back().end, total);
    for (std::size_t p = 0; p < pages.size(); ++p) {
        EXPECT_EQ(pages[p].start % row, 0);
        EXPECT_LE(pages[p].end - pages[p].start, 120 * 560000);
        if (p > 0) {
            EXPECT_EQ(pages[p].start, pages[p - 1].end);
        }
    }
    ConsoleCapture svg;
    writePianoRoll(svg.stream, parsed.song, {}, layout, 1);
    const std::vector<Note> notes = notesOf(svg.text());
    // Channel 1 holds #18 for the whole song: one element on this page,
    // from its start to its end; channel 8 sounds every other row.
    const auto whole = std::find_if(notes.begin(), notes.end(), [](const Note& note) {
        return note.title == "C-4 #18, channel 1, pattern 00 row 00, position 00, 0:00.000";
    });
    ASSERT_NE(whole, notes.end());
    EXPECT_NEAR(whole->x, 64, 0.01);
    EXPECT_NEAR(whole->width, static_cast<double>(pages[1].end - pages[1].start) / 560000 * 40, 0.01);
    const std::int64_t first = pages[1].start / row, end = pages[1].end / row;
    EXPECT_EQ(static_cast<std::int64_t>(notes.size()), 1 + (end + 1) / 2 - (first + 1) / 2);
    // Each page drawn alone, taken up where it starts, is the page the
    // whole walk draws: its held notes, and the loop start on one page only.
    std::vector<std::string> walked(pages.size());
    std::vector<ConsoleCapture> streams(pages.size());
    ASSERT_TRUE(drawPianoRoll(
        parsed.song, {}, layout, [&](std::size_t page) { return streams[page].stream; },
        [&](std::size_t page, std::FILE*) { return walked[page] = streams[page].text(), true; }));
    std::size_t loops = 0;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        ConsoleCapture alone;
        writePianoRoll(alone.stream, parsed.song, {}, layout, p);
        EXPECT_EQ(alone.text(), walked[p]) << "page " << p;
        if (walked[p].find(">loop</text>") != std::string::npos) ++loops;
    }
    EXPECT_EQ(loops, 1u);
}

// A WAV's sizes are 32 bits: a song past 4 GiB of samples becomes RF64,
// which libsndfile writes onto the run's stream and reads back whole.
TEST(AudioFile, PastFourGibibytesAWavBecomesRf64) {
    const std::int64_t fits = (0xFFFFFFFFll - 44) / 2;
    EXPECT_EQ(audioFormatFor(AudioFormat::Wav, fits), AudioFormat::Wav);
    EXPECT_EQ(audioFormatFor(AudioFormat::Wav, fits + 1), AudioFormat::Rf64);
    EXPECT_EQ(audioFormatFor(AudioFormat::Flac, fits + 1), AudioFormat::Flac);

    const ParsedSong parsed = parseSongSource(oneRowSong, "one.asm");
    ASSERT_EQ(parsed.error, "");
    TempDir dir;
    const std::string path = dir.file("song.rf64");
    std::FILE* out = std::fopen(path.c_str(), "w+b");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(writeAudio(out, AudioFormat::Rf64, parsed.song, 8000, 1, {}), "");
    ASSERT_EQ(std::fclose(out), 0);
    SF_INFO info{};
    SNDFILE* in = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_RF64);
    EXPECT_EQ(info.frames, renderedSamples(parsed.song, 8000, 1));
    sf_close(in);
}

}  // namespace
