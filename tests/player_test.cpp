// The player as pasmo assembles it, run on libz80ex, against the signal
// korvelplay computes from the song data: edge for edge for the first ten
// seconds of hand-made songs and of the real modules, in both editions;
// and, from the emulated machine alone, its pitch, its row times, its stop
// on a key and its return to BASIC.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "beeper_signal.h"
#include "beeper_sound.h"
#include "drum_steps.h"
#include "external_tools.h"
#include "player_image.h"
#include "player_machine.h"
#include "playing_tape.h"
#include "process_runner.h"
#include "song_source_parser.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t tenSeconds = 35000000;
constexpr std::uint64_t startUp = 100000;  // more than the player takes before its first OUT

// ---- song sources, written as a musician would
std::string hex(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x", value);
    return text;
}

using Values = std::array<unsigned, 8>;

std::string row(const Values& values, int drumByte = -1) {
    std::string line = "\tdb ";
    if (drumByte >= 0) line += hex(static_cast<unsigned>(drumByte)) + ",";
    for (std::size_t c = 0; c < 8; ++c) line += (c > 0 ? "," : "") + hex(values[c]);
    return line + "\n";
}

std::string pattern(int number, unsigned tempo, const std::string& rows, const EditionProfile& edition) {
    char head[32];
    std::snprintf(head, sizeof head, ".p%02x\n\tdw #%04x\n", number, tempo);
    return head + rows + "\tdb " + hex(edition.endMarker) + "\n";
}

std::string song(const std::vector<int>& order, std::size_t loop, const std::string& patterns) {
    std::string text = "module\n";
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i == loop) text += ".loop\n";
        char entry[16];
        std::snprintf(entry, sizeof entry, "\tdw .p%02x\n", order[i]);
        text += entry;
    }
    return text + "\tdw 0\n\tdw .loop\n" + patterns;
}

Values alone(std::size_t channel, unsigned value) {
    Values values{};
    values[channel] = value;
    return values;
}

// Values each edition plays as notes, from the lowest to the highest.
std::vector<unsigned> noteValues(const EditionProfile& edition) {
    if (&edition == &editionA) return {1, 7, 10, 15, 16, 24, 37, 100, 239};
    return {10, 11, 15, 16, 24, 37, 100, 200, 255};
}

struct HandSong {
    const char* name;
    std::string text;
    bool exactRows;  // every tempo word 276 or more
};

std::vector<HandSong> handSongs(const EditionProfile& e) {
    std::vector<HandSong> songs;
    const std::vector<unsigned> values = noteValues(e);
    const std::uint8_t drum0 = e.drumCodes[0];

    std::string patterns;
    for (std::size_t c = 0; c < 8; ++c) {
        std::string rows;
        for (unsigned v : values) rows += row(alone(c, v)) + row(alone(c, v)) + row(Values{});
        patterns += pattern(static_cast<int>(c), 0x0300, rows, e);
    }
    songs.push_back({"each channel alone", song({0, 1, 2, 3, 4, 5, 6, 7}, 0, patterns), true});

    std::string rows;
    for (std::size_t r = 0; r < 24; ++r) {
        Values all{};
        for (std::size_t c = 0; c < 8; ++c) all[c] = values[(r / (c + 1) + c) % values.size()];
        rows += row(all);
    }
    songs.push_back({"all eight at once", song({0}, 0, pattern(0, 0x0500, rows, e)), true});

    rows.clear();
    for (int d = 0; d < 8; ++d) rows += row(alone(static_cast<std::size_t>(d), 24), e.drumCodes[static_cast<std::size_t>(d)]);
    std::string quick;
    for (int d = 0; d < 16; ++d) quick += row(alone(0, 37), e.drumCodes[static_cast<std::size_t>((d * 5) % 8)]) + row(alone(0, 37));
    songs.push_back({"each drum", song({0, 1}, 0, pattern(0, 0x0900, rows, e) + pattern(1, 0x0140, quick, e)), true});

    patterns.clear();
    const unsigned tempos[] = {0x0000, 0x0100, 0x0101, 0x0102, 0x0107, 0x0113, 0x0114, 0x0115, 0x0118,
                               0x012c, 0x0200, 0x1000};
    std::vector<int> order;
    for (int p = 0; p < 12; ++p) {
        std::string some;
        for (int r = 0; r < 6; ++r) some += row(alone(static_cast<std::size_t>(r), values[static_cast<std::size_t>(r + p) % values.size()]));
        patterns += pattern(p, tempos[p], some, e);
        order.push_back(p);
    }
    songs.push_back({"tempo words", song(order, 0, patterns), false});

    patterns = pattern(0, 0x0400, row(Values{24, 37, 100, 0, 0, 0, 0, 0}) + row(Values{24, 37, 100, 16, 0, 0, 0, 0}), e) +
               pattern(1, 0x0333, row(Values{24, 37, 16, 16, 0, 0, 0, 0}) + row(Values{24, 37, 16, 16, 0, 0, 0, 0}), e);
    songs.push_back({"held notes", song({0, 1, 1, 0}, 0, patterns), true});

    patterns = pattern(0, 0x0180, row(alone(0, 24)), e) + pattern(1, 0x0200, row(alone(1, 37)) + row(alone(2, 16)), e) +
               pattern(2, 0x0190, row(alone(3, 100), drum0), e);
    songs.push_back({"a loop", song({0, 1, 2}, 1, patterns), true});

    // Rows whose first byte the player takes for something else, and a
    // pattern without rows.
    const unsigned drumRange = &e == &editionA ? 0xf3 : 0x05;
    const unsigned farDrum = &e == &editionA ? 0xf9 : 0x09;
    rows = row(alone(1, 24)) + row(Values{drumRange, 24, 37, 0, 0, 0, 0, 16}) + row(alone(2, 37)) +
           row(Values{24, 37, 0, 0, 0, 0, 0, 16}, 0x30) + row(alone(3, 24)) + row(alone(4, 16), static_cast<int>(farDrum)) +
           row(Values{e.endMarker, 24, 0, 0, 0, 0, 0, 0}) + row(alone(5, 100));
    patterns = pattern(0, 0x0400, rows, e) + pattern(1, 0x0300, "", e) + pattern(2, 0x0350, row(alone(6, 37)), e);
    songs.push_back({"misread rows", song({0, 1, 2}, 0, patterns), false});
    return songs;
}

// ---- assembling and running
struct Assembly {
    bool ok;
    std::string messages;
    std::vector<std::uint8_t> bytes;
};

// The player at origin and the song after it, or the song there and the
// player after it.
Assembly assemble(const std::string& pasmo, const TempDir& dir, const EditionProfile& edition, const std::string& text,
                  unsigned origin = 32768, bool songFirst = false) {
    writeFile(dir.file("song.asm"), text);
    std::string main = "\torg " + std::to_string(origin) + "\n";
    if (&edition == &editionB) main += "EDITION_B\tequ 1\n";
    const std::string player = "\tinclude \"" KORVEL_PLAYER_SOURCE "\"\n", songLine = "\tinclude \"song.asm\"\n";
    main += songFirst ? songLine + player : player + songLine;
    writeFile(dir.file("main.asm"), main);
    const ProcessResult result = runProcess(pasmo, {"main.asm", "main.bin"}, dir.path.string());
    if (result.status != 0) return {false, result.out + result.err, {}};
    return {true, "", readFile(dir.file("main.bin"))};
}

Song parsed(const std::string& text, const EditionProfile& edition) {
    ParsedSong result = parseSongSource(text, "song.asm", &edition);
    EXPECT_EQ(result.error, "");
    return result.song;
}

// Enough loops for the signal to last until, or the signal's own length
// when it ends before (when the player runs past the song data).
int loopsFor(const Song& song, std::uint64_t until) {
    int loops = 1;
    while (signalLength(song, loops) < until && signalLength(song, loops) < signalLength(song, 2 * loops)) loops *= 2;
    return loops;
}

// The model's edges before until.
std::vector<BeeperEdge> modelEdges(const Song& song, std::uint64_t until) {
    BeeperSignal signal = startSignal(song, loopsFor(song, until));
    std::vector<BeeperEdge> edges;
    BeeperEdge block[1000];
    for (std::size_t got; (got = nextEdges(signal, block, 1000)) > 0;) {
        for (std::size_t i = 0; i < got && block[i].tstate < until; ++i) edges.push_back(block[i]);
        if (block[got - 1].tstate >= until) break;
    }
    return edges;
}

MachineRun runFor(const std::vector<std::uint8_t>& code, std::uint64_t tstates, unsigned origin = 32768,
                  unsigned entry = 0) {
    MachineSetup setup;
    setup.code = code;
    setup.origin = static_cast<std::uint16_t>(origin);
    setup.entry = static_cast<std::uint16_t>(entry);
    setup.runFor = tstates + startUp;
    return runPlayer(setup);
}

// The machine's edges before until, or before the model's end when the
// player runs past the song data there.
void expectSameEdges(const MachineRun& run, const Song& song, std::uint64_t until) {
    const std::uint64_t length = signalLength(song, loopsFor(song, until));
    const std::uint64_t end = length < until ? length : until;
    std::vector<Edge> machine;
    for (const Edge& edge : beeperEdges(run.writes))
        if (edge.tstate < end) machine.push_back(edge);
    const std::vector<BeeperEdge> model = modelEdges(song, end);
    ASSERT_FALSE(run.writes.empty());
    ASSERT_GE(run.writes.back().tstate - run.writes.front().tstate, end - 2 * frameTstates) << "the machine stopped early";
    const std::size_t common = machine.size() < model.size() ? machine.size() : model.size();
    for (std::size_t i = 0; i < common; ++i)
        if (machine[i].tstate != model[i].tstate || machine[i].level != model[i].level) {
            ADD_FAILURE() << "edge " << i << ": the machine's " << machine[i].tstate << " to " << int(machine[i].level)
                          << ", the model's " << model[i].tstate << " to " << int(model[i].level);
            return;
        }
    EXPECT_EQ(machine.size(), model.size()) << "edges before T-state " << end;
    EXPECT_GT(machine.size(), 0u);
}

// Every OUT follows the one before by a slot's length, whatever the
// channels play: the channel slots of plain and apply frames, and the
// control slots that end them.
void expectEvenSlots(const MachineRun& run) {
    for (std::size_t i = 1; i < run.writes.size(); ++i) {
        const std::uint64_t gap = run.writes[i].tstate - run.writes[i - 1].tstate;
        if (gap != channelSlotTstates && gap != controlSlotTstates && gap != applyFrames * channelSlotTstates &&
            gap != applyFrames * controlSlotTstates && !(run.returned && i + 1 == run.writes.size())) {
            ADD_FAILURE() << "OUT " << i << " comes " << gap << " T after the one before";
            return;
        }
    }
}

// Where the machine started its rows: the first OUT of each apply frame,
// known by its slots, 560 T apart where a plain frame's are 112.
std::vector<std::uint64_t> machineRowStarts(const std::vector<PortWrite>& writes) {
    std::vector<std::uint64_t> starts;
    for (std::size_t i = 0; i + 1 < writes.size(); ++i) {
        const bool applySlot = writes[i + 1].tstate - writes[i].tstate == 560;
        if (applySlot && (i == 0 || writes[i].tstate - writes[i - 1].tstate != 560))
            starts.push_back(writes[i].tstate - writes.front().tstate);
    }
    return starts;
}

// Exact row starts in T-states from the song's rows, once through the
// order list then the loop section, up to until.
std::vector<std::uint64_t> exactRowStarts(const Song& song, std::uint64_t until) {
    std::vector<std::uint64_t> starts;
    std::uint64_t steps = 0;
    for (int pass = 0; steps * 275 < until; ++pass)
        for (std::size_t p = pass == 0 ? 0 : song.loopPosition; p < song.order.size() && steps * 275 < until; ++p)
            for (std::size_t r = 0; r < song.patterns[song.order[p]].rows.size() && steps * 275 < until; ++r) {
                starts.push_back(steps * 275);
                steps += song.patterns[song.order[p]].tempoWord - 256u;
            }
    return starts;
}

void expectRowsOnTime(const MachineRun& run, const Song& song, std::uint64_t until) {
    const std::vector<std::uint64_t> machine = machineRowStarts(run.writes);
    const std::vector<std::uint64_t> exact = exactRowStarts(song, until - frameTstates);
    ASSERT_GE(machine.size(), exact.size());
    for (std::size_t i = 0; i < exact.size(); ++i) {
        ASSERT_GE(machine[i], exact[i]) << "row " << i;
        ASSERT_LT(machine[i] - exact[i], frameTstates) << "row " << i << " starts late";
        ASSERT_EQ(machine[i], rowStartTstate(static_cast<std::int64_t>(exact[i] / 275 * 44))) << "row " << i;
    }
}

const EditionProfile* const editions[] = {&editionA, &editionB};

}  // namespace

TEST(Player, HandMadeSongsPlayAsTheModelSays) {
    REQUIRE_TOOL(pasmo, "pasmo");
    TempDir dir;
    for (const EditionProfile* edition : editions)
        for (const HandSong& hand : handSongs(*edition)) {
            SCOPED_TRACE(std::string(hand.name) + ", edition " + edition->name);
            const Assembly assembly = assemble(pasmo, dir, *edition, hand.text);
            ASSERT_TRUE(assembly.ok) << assembly.messages;
            const Song song = parsed(hand.text, *edition);
            const MachineRun run = runFor(assembly.bytes, tenSeconds);
            expectSameEdges(run, song, tenSeconds);
            expectEvenSlots(run);
            if (hand.exactRows) expectRowsOnTime(run, song, tenSeconds);
        }
}

TEST(Player, RealModulesPlayAsTheModelSays) {
    REQUIRE_TOOL(pasmo, "pasmo");
    const fs::path corpus = KORVEL_XM_CORPUS;
    if (!fs::is_directory(corpus)) GTEST_SKIP() << "no module corpus at " << corpus;
    TempDir dir;
    int played = 0, placedBelow = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(corpus)) {
        if (entry.path().extension() != ".xm") continue;
        for (const EditionProfile* edition : editions) {
            SCOPED_TRACE(entry.path().filename().string() + ", edition " + edition->name);
            fs::copy_file(entry.path(), dir.file("module.xm"), fs::copy_options::overwrite_existing);
            const std::string converter = edition == &editionA ? XM2KORVEL_A_PATH : XM2KORVEL_B_PATH;
            if (runProcess(converter, {"module.xm"}, dir.path.string()).status != 0) continue;  // refused modules
            const std::string text = readText(dir.file("module.asm"));
            // Laid out as the tape lays it out: a song too big for 32768 up
            // lies below the player.
            const Song song = parsed(text, *edition);
            const PlayingTape tape = buildPlayingTape(song, 32768, "t");
            ASSERT_EQ(tape.error, "");
            const bool below = tape.songStart < tape.origin;
            placedBelow += below ? 1 : 0;
            const unsigned start = below ? tape.songStart : tape.origin;
            const Assembly assembly = assemble(pasmo, dir, *edition, text, start, below);
            ASSERT_TRUE(assembly.ok) << assembly.messages;
            const MachineRun run = runFor(assembly.bytes, tenSeconds, start, tape.origin);
            expectSameEdges(run, song, tenSeconds);
            expectEvenSlots(run);
            bool exact = true;
            for (const SongPattern& p : song.patterns) exact = exact && p.tempoWord >= 276;
            if (exact) expectRowsOnTime(run, song, tenSeconds);
            ++played;
        }
    }
    EXPECT_GT(played, 0);
    EXPECT_GT(placedBelow, 0);
}

// A channel's own level: what the beeper shows in the channel's slot, frame
// after frame. A slot's OUT follows the one before by a slot's length; a
// frame's first slot follows the control slot's, 204 or 1020 T later.
std::vector<Edge> channelEdges(const std::vector<PortWrite>& writes, std::size_t channel) {
    std::vector<Edge> edges;
    std::uint8_t level = 0;
    std::size_t slot = 0;
    for (std::size_t i = 0; i < writes.size(); ++i) {
        const std::uint64_t gap = i == 0 ? 0 : writes[i].tstate - writes[i - 1].tstate;
        slot = i == 0 || gap == controlSlotTstates || gap == applyFrames * controlSlotTstates ? 0 : slot + 1;
        const std::uint8_t now = (writes[i].value >> 4) & 1;
        if (slot == channel && now != level) edges.push_back({writes[i].tstate - writes.front().tstate, now});
        if (slot == channel) level = now;
    }
    return edges;
}

// A channel alone: its level rises every v x 137.5 T-states from the
// note's start, each rise at most a frame late, for a second; in one
// long row, and held over short rows (64 row steps each, so that a phase
// started afresh each row would show). Values below 16 play an octave or
// more lower.
TEST(Player, ChannelsPlayTheirValuesPitch) {
    REQUIRE_TOOL(pasmo, "pasmo");
    TempDir dir;
    struct Case {
        unsigned value;
        double period;  // T-states
    };
    const Case cases[] = {{16, 2200}, {17, 2337.5}, {24, 3300}, {37, 5087.5}, {100, 13750}, {239, 32862.5},
                          {10, 2750}, {7, 3850}, {3, 3300}};
    for (const Case& c : cases)
        for (bool held : {false, true}) {
            const std::size_t channel = held ? 5 : 0;
            const EditionProfile& edition = c.value >= 10 ? editionB : editionA;
            SCOPED_TRACE("value " + std::to_string(c.value) + (held ? " held over short rows" : " in one row"));
            std::string shortRows;
            for (int r = 0; r < 256; ++r) shortRows += row(alone(channel, c.value));
            const std::string text = held ? song({0}, 0, pattern(0, 0x0140, shortRows, edition))
                                          : song({0}, 0, pattern(0, 0xffff, row(alone(channel, c.value)), edition));
            const Assembly assembly = assemble(pasmo, dir, edition, text);
            ASSERT_TRUE(assembly.ok) << assembly.messages;
            const MachineRun run = runFor(assembly.bytes, 3500000);
            std::vector<std::uint64_t> rises;
            for (const Edge& edge : channelEdges(run.writes, channel))
                if (edge.level == 1) rises.push_back(edge.tstate);
            ASSERT_GT(rises.size(), 20u);
            // The note starts high when its row's apply frame ends, and the
            // channel's slot sounds it from then on.
            const std::uint64_t start = applyFrames * frameTstates + channel * channelSlotTstates;
            const std::uint64_t rowTstates = (0x0140 - 256) * rowStepTstates;
            for (std::uint64_t rise : rises) {
                // The apply frame sounds each level once: a turn within it
                // is heard when the next frame starts.
                if (held && rise % rowTstates < (applyFrames + 1) * frameTstates) continue;
                const double since = static_cast<double>(rise - start);
                const double periods = std::floor(since / c.period);
                // At most a frame late: the frame a level turns in.
                const double late = since - periods * c.period;
                ASSERT_TRUE(late > -1 && late <= static_cast<double>(frameTstates))
                    << "the rise at " << rise << ", " << periods << " periods on, is " << late << " T late";
            }
            if (held) continue;
            // Without a row in between, no period is missed.
            rises.erase(rises.begin());  // the note's start
            const double measured = static_cast<double>(rises.back() - rises.front()) / static_cast<double>(rises.size() - 1);
            EXPECT_NEAR(measured, c.period, static_cast<double>(frameTstates) / static_cast<double>(rises.size() - 1));
        }
}

// A key held for 50 ms stops the player within a frame (an apply frame at
// a row's start), however long its rows; it silences the beeper at once,
// waits until the key is let go, and returns to its caller as BASIC needs:
// interrupts, IY, HL', IX and the stack as they were, the border BASIC
// keeps in BORDCR.
TEST(Player, AKeyOf50msStopsItAndItReturnsToBasicOnceTheKeyIsUp) {
    REQUIRE_TOOL(pasmo, "pasmo");
    TempDir dir;
    constexpr std::uint64_t press = 175000;  // 50 ms
    for (const EditionProfile* edition : editions)
        for (unsigned tempo : {0x0114u, 0x0700u, 0xffffu}) {
            const std::string text =
                song({0}, 0, pattern(0, tempo, row(Values{24, 37, 16, 100, 0, 0, 0, 0}) + row(alone(2, 24)), *edition));
            const Assembly assembly = assemble(pasmo, dir, *edition, text);
            ASSERT_TRUE(assembly.ok) << assembly.messages;
            struct Case {
                std::uint64_t keyAt;
                bool interrupts;
                std::uint8_t bordcr;
            };
            for (const Case& c : {Case{1000000, true, 0x38}, Case{2500123, false, 0x10}, Case{6000555, true, 0x28}}) {
                SCOPED_TRACE(std::string("edition ") + edition->name + ", tempo " + std::to_string(tempo) + ", key at " +
                             std::to_string(c.keyAt));
                MachineSetup setup;
                setup.code = assembly.bytes;
                setup.keyAt = c.keyAt;
                setup.keyUntil = c.keyAt + press;
                setup.runFor = 20000000;
                setup.interruptsEnabled = c.interrupts;
                setup.bordcr = c.bordcr;
                const MachineRun run = runPlayer(setup);
                ASSERT_TRUE(run.returned);
                EXPECT_GE(run.returnedAt, setup.keyUntil) << "it returned while the key was down";
                EXPECT_LT(run.returnedAt, setup.keyUntil + 1000);
                ASSERT_FALSE(run.writes.empty());
                const PortWrite& last = run.writes.back();
                EXPECT_GT(last.tstate, c.keyAt);
                EXPECT_LE(last.tstate - c.keyAt, applyFrames * frameTstates + 100) << "the beeper went quiet late";
                EXPECT_EQ(last.value, (c.bordcr >> 3) & 7) << "the last OUT: the border, the beeper off";
                EXPECT_EQ(run.sp, callerStack);
                EXPECT_EQ(run.iy, callerIy);
                EXPECT_EQ(run.hlAlt, callerHlAlt);
                EXPECT_EQ(run.ix, callerIx);
                EXPECT_EQ(run.iff1, c.interrupts);
                EXPECT_EQ(run.iff2, c.interrupts);
                for (const PortWrite& write : run.writes) ASSERT_EQ(write.value & 7, (c.bordcr >> 3) & 7) << "border while playing";
            }
        }
}

// The player moved to another origin is what pasmo assembles there, and
// plays the same.
TEST(Player, MovedToAnyOriginItIsWhatPasmoAssemblesThere) {
    REQUIRE_TOOL(pasmo, "pasmo");
    TempDir dir;
    for (const EditionProfile* edition : editions) {
        const std::string text = handSongs(*edition)[2].text;  // drums and tones
        const Assembly home = assemble(pasmo, dir, *edition, text);
        ASSERT_TRUE(home.ok) << home.messages;
        const std::vector<Edge> homeEdges = beeperEdges(runFor(home.bytes, 3500000).writes);
        for (unsigned origin : {32768u, 32769u, 40000u, 50001u, 60000u}) {
            SCOPED_TRACE(std::string("edition ") + edition->name + " at " + std::to_string(origin));
            const Assembly there = assemble(pasmo, dir, *edition, text, origin);
            ASSERT_TRUE(there.ok) << there.messages;
            const std::vector<std::uint8_t> moved = playerAt(*edition, static_cast<std::uint16_t>(origin));
            ASSERT_EQ(moved.size(), playerImage(*edition).size);
            ASSERT_GT(there.bytes.size(), moved.size());
            EXPECT_TRUE(std::equal(moved.begin(), moved.end(), there.bytes.begin()));
            std::vector<Edge> edges = beeperEdges(runFor(there.bytes, 3500000, origin).writes);
            edges.resize(std::min(edges.size(), homeEdges.size() - 10));
            EXPECT_TRUE(std::equal(edges.begin(), edges.end(), homeEdges.begin(), [](const Edge& a, const Edge& b) {
                return a.tstate == b.tstate && a.level == b.level;
            }));
        }
    }
}

// Eight drums, distinct and short, the same in both editions.
TEST(Player, DrumsAreDistinctShortAndTheSameInBothEditions) {
    for (int d = 0; d < 8; ++d) {
        const std::vector<std::uint8_t> steps = drumSteps(editionA, d);
        EXPECT_EQ(steps, drumSteps(editionB, d));
        EXPECT_GT(steps.size(), 20u);
        EXPECT_LT(steps.size() * frameTstates, 3500000u / 10) << "drum " << d << " lasts under 100 ms";
        for (int other = 0; other < d; ++other) EXPECT_NE(steps, drumSteps(editionA, other));
    }
}

// The signal pulled an edge at a time, or in odd blocks, is the same
// signal; and it ends at its length.
TEST(BeeperSignal, AnyBlockSizeGivesTheSameEdges) {
    for (const EditionProfile* edition : editions) {
        const Song song = parsed(handSongs(*edition)[2].text, *edition);  // drums and tones
        std::vector<std::vector<BeeperEdge>> runs;
        for (std::size_t block : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
            BeeperSignal signal = startSignal(song, 2);
            std::vector<BeeperEdge> edges, part(block);
            for (std::size_t got; (got = nextEdges(signal, part.data(), block)) > 0;)
                edges.insert(edges.end(), part.begin(), part.begin() + static_cast<std::ptrdiff_t>(got));
            runs.push_back(edges);
        }
        for (const std::vector<BeeperEdge>& edges : runs) {
            ASSERT_EQ(edges.size(), runs[0].size());
            for (std::size_t i = 0; i < edges.size(); ++i)
                ASSERT_TRUE(edges[i].tstate == runs[0][i].tstate && edges[i].level == runs[0][i].level) << "edge " << i;
        }
        ASSERT_FALSE(runs[0].empty());
        EXPECT_LT(runs[0].back().tstate, signalLength(song, 2));
        // Two passes: the order list, then its loop section (the whole song here) again.
        EXPECT_EQ(signalLength(song, 2), 2 * signalLength(song, 1));
    }
}

// ---- what it sounds like: a held row of the player's own edges, 2.8 s of
// it box-filtered at 175 kHz, through a Hann window.
namespace {

constexpr std::uint64_t heardFrom = 700000;  // 0.2 s into the row
constexpr std::uint64_t heardFor = 9800000;  // 2.8 s
constexpr std::uint64_t boxWidth = 20;

// The player's edges in one long row of values.
std::vector<Edge> heldRow(const std::string& pasmo, const TempDir& dir, const Values& values, int drumByte = -1) {
    const std::string text = song({0}, 0, pattern(0, 0xffff, row(values, drumByte), editionA));
    const Assembly assembly = assemble(pasmo, dir, editionA, text);
    EXPECT_TRUE(assembly.ok) << assembly.messages;
    return beeperEdges(runFor(assembly.bytes, heardFrom + heardFor).writes);
}

// The value whose period a value plays as, worked out here from what the
// guide promises: itself from 16 up, below 16 the first of v x 2, v x 4...
// that is 16 or more.
int raisedToSixteen(unsigned value) {
    int v = static_cast<int>(value);
    while (v < 16) v *= 2;
    return v;
}

}  // namespace

// Every value from 4 up, alone in a held row, sounds at its played
// pitch within 0.3%; and where the frame's 3182 Hz is a harmonic of the
// note (the played value a multiple of 8), nothing else comes within 15 dB
// of the note below 5 kHz, nor within 6 dB from 5 to 10 kHz.
TEST(PlayerSound, EachValueSoundsAtItsPitch) {
    REQUIRE_TOOL(pasmo, "pasmo");
    TempDir dir;
    for (unsigned v = 4; v <= 239; v += v < 40 ? 1 : 7) {
        SCOPED_TRACE("value " + std::to_string(v));
        const Values values = alone(1, v);  // channel 2: a first byte that is a note in either edition
        const BeeperSpectrum spectrum = spectrumOf(heldRow(pasmo, dir, values), heardFrom, heardFor, boxWidth);
        const double expected = noteStepsPerSecond / raisedToSixteen(v);
        EXPECT_NEAR(peakNear(spectrum, expected, 0.05) / expected, 1.0, 0.003);
        if (raisedToSixteen(v) % 8 != 0) continue;
        const Cleanliness heard = cleanlinessOf(spectrum, {expected});
        EXPECT_LT(heard.below5k.decibels, -15) << "at " << heard.below5k.hertz << " Hz";
        EXPECT_LT(heard.below10k.decibels, -6) << "at " << heard.below10k.hertz << " Hz";
    }
}

// Each channel alone is as loud as any other, within 1 dB.
TEST(PlayerSound, EachChannelAloneIsAsLoudAsAnyOther) {
    REQUIRE_TOOL(pasmo, "pasmo");
    TempDir dir;
    for (unsigned v : {24u, 37u, 100u}) {
        std::vector<double> levels;
        for (std::size_t channel = 0; channel < 8; ++channel) {
            const std::vector<Edge> edges = heldRow(pasmo, dir, alone(channel, v));
            levels.push_back(levelAt(spectrumOf(edges, heardFrom, heardFor, boxWidth), noteStepsPerSecond / v));
        }
        const auto [quietest, loudest] = std::minmax_element(levels.begin(), levels.end());
        EXPECT_LT(*loudest - *quietest, 1.0) << "value " << v;
    }
}
