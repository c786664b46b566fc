// The tracker's walk through a module against a module player's: each
// effect that moves a tracker through the song, on a module made for it,
// gives the length openmpt123 gives, and the rows in the order it plays.
#include "tracker_walk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "external_tools.h"
#include "process_runner.h"
#include "temp_dir.h"
#include "xm_module_writer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Effect {
    int pattern, row, channel;
    std::uint8_t type, param;
};

// What a case changes in the module besides its effects.
struct Header {
    int speed = 6, bpm = 125;
    int secondRows = 8;
};

// Two patterns of 16 rows (the second of 8 unless set), played 0 1 0, with
// the effects given.
XmModule moduleWith(const std::vector<Effect>& effects, const Header& header) {
    XmModule m;
    m.orders = {0, 1, 0};
    m.defaultTempo = header.speed;
    m.defaultBpm = header.bpm;
    XmPattern a, b;
    a.rows = 16;
    b.rows = header.secondRows;
    m.patterns = {a, b};
    for (const Effect& e : effects) {
        XmCell cell;
        cell.effectType = e.type;
        cell.effectParam = e.param;
        setCell(m.patterns[static_cast<std::size_t>(e.pattern)], m.channels, e.row, e.channel, cell);
    }
    return m;
}

TEST(TrackerWalk, PlaysTheSongAsAModulePlayerDoes) {
    struct Case {
        const char* what;
        std::vector<Effect> effects;
        std::vector<int> rowsOfFirstPositions;  // the rows played at positions 0, 1, ... until the pass ends
        double seconds;                         // one pass as openmpt123 plays the module
        Header header = {};
    };
    // The seconds are openmpt123's (libopenmpt 0.6.9) for each module built here.
    const Case cases[] = {
        {"no effects", {}, {16, 8, 16}, 4.800},
        {"a speed and a BPM change", {{0, 4, 0, 0x0F, 3}, {1, 0, 7, 0x0F, 0x90}}, {16, 8, 16}, 2.449},
        {"F00 changes nothing", {{0, 4, 0, 0x0F, 0}}, {16, 8, 16}, 4.800},
        // Row 12 is past the second pattern's end: row 0; the last break
        // wraps round to the first position, at row 12.
        {"a break to row 12 of the next", {{0, 3, 2, 0x0D, 0x12}}, {4, 8, 4, 4}, 2.400},
        {"a jump back to position 1 ends the pass there", {{0, 5, 1, 0x0B, 1}}, {6, 8, 6}, 2.400},
        // As in FastTracker 2, the next pattern starts at the row the loop went back to.
        {"a loop of rows 2 to 5, twice more", {{0, 2, 3, 0x0E, 0x60}, {0, 5, 3, 0x0E, 0x62}}, {24, 6, 24}, 6.480},
        {"a delay of three rows", {{1, 1, 0, 0x0E, 0xE3}}, {16, 8, 16}, 5.160},
        {"a loop on the last row", {{0, 4, 0, 0x0E, 0x60}, {0, 15, 0, 0x0E, 0x61}}, {28, 4, 28}, 7.200},
        // In one row the last EEx in channel order wins, and EE0 cancels.
        {"EE4 then EE1: one row more", {{0, 3, 0, 0x0E, 0xE4}, {0, 3, 1, 0x0E, 0xE1}}, {16, 8, 16}, 5.040},
        {"EE1 then EE4: four rows more", {{0, 3, 0, 0x0E, 0xE1}, {0, 3, 1, 0x0E, 0xE4}}, {16, 8, 16}, 5.760},
        {"EE4 then EE0: no delay", {{0, 3, 0, 0x0E, 0xE4}, {0, 3, 1, 0x0E, 0xE0}}, {16, 8, 16}, 4.800},
        // The loop start set in the first pattern holds in the second, which
        // goes back to its row 2 twice and hands row 2 on to the next.
        {"a loop started in one pattern, counted in the next", {{0, 2, 3, 0x0E, 0x60}, {1, 5, 3, 0x0E, 0x62}}, {16, 16, 14}, 5.520},
        // A start past its E6x goes forward, and the second pattern hands
        // row 4 on; the count left after each visit of it holds for the next.
        {"a loop start ahead of its E6x, kept across patterns",
         {{0, 4, 0, 0x0E, 0x60}, {1, 2, 0, 0x0E, 0x62}},
         {16, 7, 12, 16, 7, 12, 16, 8, 16},
         13.199},
        {"a header speed of 0 plays as 6", {}, {16, 8, 16}, 4.800, {0, 125, 8}},
        {"a header speed of 0, then F03", {{0, 4, 0, 0x0F, 3}}, {16, 8, 16}, 2.640, {0, 125, 8}},
        {"a header BPM of 0 plays as 125", {}, {16, 8, 16}, 4.800, {6, 0, 8}},
        {"a pattern of 0 rows plays 64", {}, {16, 64, 16}, 11.519, {6, 125, 0}},
    };
    const std::string openmpt123 = findTool("openmpt123");
    if (openmpt123.empty() && toolsRequired()) FAIL() << "openmpt123 is not installed";
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes bytes = writeXmModule(moduleWith(c.effects, c.header));
        const ModuleImage image{bytes.data(), bytes.size()};
        const ModuleCheck check = checkModule(image);
        ASSERT_EQ(checkErrorLine(check.error), "");
        const TrackerWalk walk = walkAsTracker(image, check.layout);
        ASSERT_TRUE(walk.complete);
        std::vector<int> rows;
        for (std::size_t i = 0; i < walk.rows.size(); ++i) {
            if (i == 0 || walk.rows[i].position != walk.rows[i - 1].position) rows.push_back(0);
            ++rows.back();
        }
        EXPECT_EQ(rows, c.rowsOfFirstPositions);
        EXPECT_NEAR(trackerSeconds(walk), c.seconds, 0.002);
        if (openmpt123.empty()) continue;
        writeFile(dir.file("walk.xm"), bytes);
        const ProcessResult info = runProcess(openmpt123, {"--info", dir.file("walk.xm")});
        const std::size_t at = info.out.find("Duration...: ");
        ASSERT_NE(at, std::string::npos) << info.out;
        const std::string shown = info.out.substr(at + 13, 9);  // MM:SS.mmm
        const double seconds = std::stod(shown.substr(0, 2)) * 60 + std::stod(shown.substr(3));
        EXPECT_NEAR(c.seconds, seconds, 0.0005) << shown;
    }
}

}  // namespace
