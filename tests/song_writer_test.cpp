/*
 * Runs small modules through the whole conversion in memory and compares the song source and the
 * warnings with text written out by hand. The tests build a module, convert turns it into XM bytes
 * and runs it under one edition, and small helpers cut the order list or the row lines out of the
 * result, so that a test can pin down one part alone. The row rules stand in a table whose cases
 * run under both editions, since the same cell may be a tone in one and a drum or silence in the
 * other. Cells must be set with the channel count that the module declares.
 */
#include "song_decoder.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "in_memory_runs.h"
#include "worked_example.h"

namespace {

struct Conversion {
    std::string source;
    std::string messages;
};

// A bad status is reported with its messages but does not stop the test, so the comparisons after
// it still run. Warnings leave the status at 0.
Conversion convert(const XmModule& module, const EditionProfile& profile) {
    const InMemoryRun run = convertInMemory(writeXmModule(module), "song.xm", profile);
    EXPECT_EQ(run.status, 0) << run.messages;
    return {run.output, run.messages};
}

// The leading newline in the search keeps it from matching an order line such as "\tdw .p00"; only
// the label on a line of its own ends the list. The + 1 keeps that newline in the result. Without
// a .p00 block, npos + 1 wraps to 0 and the result is empty.
std::string orderListOf(const std::string& source) { return source.substr(0, source.find("\n.p00\n") + 1); }

const char* const workedExampleA =
    "module\n"
    "\tdw .p00\n"
    ".loop\n"
    "\tdw .p00\n"
    "\tdw 0\n"
    "\tdw .loop\n"
    ".p00\n"
    "\tdw #06f7\n"
    "\tdb #f2,#18,#00,#00,#00,#00,#00,#00,#00\n"
    "\tdb     #18,#00,#15,#00,#00,#00,#00,#00\n"
    "\tdb     #00,#00,#15,#00,#00,#00,#00,#00\n"
    "\tdb #ff\n";

TEST(SongSource, WorkedExampleInBothEditions) {
    const Conversion a = convert(workedExampleModule(), editionA);
    EXPECT_EQ(a.source, workedExampleA);
    EXPECT_EQ(a.messages, "");

    const Conversion b = convert(workedExampleModule(), editionB);
    const std::string blockB =
        ".p00\n"
        "\tdw #06f7\n"
        "\tdb     #18,#18,#00,#00,#00,#00,#00,#00\n"
        "\tdb     #18,#18,#15,#00,#00,#00,#00,#00\n"
        "\tdb     #00,#18,#15,#00,#00,#00,#00,#00\n"
        "\tdb #01\n";
    // The order list does not depend on the edition, so B is held to A's list; only the rows and
    // the end marker, #01 in place of #ff, differ.
    const std::string orderList = orderListOf(workedExampleA);
    EXPECT_EQ(b.source, orderList + blockB);
    EXPECT_EQ(b.messages, "");
}

TEST(SongSource, UnpackedCellsGiveTheSameSource) {
    XmModule m = workedExampleModule();
    // The same cells stored in full, without the packing flags, must decode to the same text.
    m.patterns[0].packed = false;
    EXPECT_EQ(convert(m, editionA).source, workedExampleA);
}

// Expected row lines in short: the drum byte ("--" for none), then the
// values of channels 0 onwards in hex; channels not named are 00.
std::string rowLines(const std::vector<std::string>& rows) {
    std::string lines;
    for (const std::string& row : rows) {
        std::istringstream fields(row);
        std::string drum, value;
        fields >> drum;
        std::vector<std::string> values;
        while (fields >> value) values.push_back(value);
        // Fills up the channels a case leaves out; "f1 00 18" becomes #f1,#00,#18 and five more
        // #00.
        values.resize(8, "00");
        // Without a drum, four more spaces stand where "#f1," would, so the values line up in both
        // kinds of row.
        lines += drum == "--" ? "\tdb     " : "\tdb #" + drum + ",";
        for (std::size_t i = 0; i < 8; ++i) lines += (i ? ",#" : "#") + values[i];
        lines += "\n";
    }
    return lines;
}

// Works on a source with a single pattern: the rows run from the first db line to the last "\tdb
// #", which is the end marker. Rows with a drum also match that search, but the marker comes after
// them. A pattern without rows gives an empty string, as both searches then find the marker.
std::string rowsOf(const std::string& source) {
    std::size_t start = source.find("\tdb");
    std::size_t end = source.rfind("\tdb #");
    return source.substr(start, end - start);
}

// Pattern and row are in hex, the channel in decimal, all counted from 0 like the positions in
// Placed.
std::string noteWarning(int pattern, int row, int channel) {
    char text[96];
    std::snprintf(text, sizeof text, "Warning: Note out of range (ptn:%2.2x row:%2.2x chn:%i)\n", pattern, row, channel);
    return text;
}

struct Placed {
    int row, channel;
    XmCell cell;
};

// A case that names no warnings demands that there be none, because the messages are compared
// whole.
struct Expectation {
    std::vector<std::string> rows;
    std::string warnings = "";
};

struct RowCase {
    const char* what;
    int rows;
    std::vector<Placed> cells;
    Expectation a, b;
};

// In A instrument 1 plays tones and 2 drums; in B 1, 2 and a note without instrument play tones
// and 3 drums. Fine-tune E5x adds x less 8 to the note's value: E5F makes 0x18 into 0x1f, E50
// makes 0x0c into 4. A result under the edition's floor, 0 in A and 0x0a in B, is raised to it
// with a warning, so that 4 stands in A and becomes 0a in B. The floor applies to fine-tuned cells
// alone: note 96 keeps its 01 in B without a command, but E58, which adds nothing, turns it into
// 0a.
TEST(SongSource, RowLinesInBothEditions) {
    // The first two fields are note and instrument, the last two of a full cell effect and
    // parameter; note 49 is C-4, and 97 is a key off.
    const XmCell C4{49, 1}, D4{51, 1};
    const RowCase cases[] = {
        {"a note is held until changed",
         3, {{0, 0, C4}, {1, 0, {0, 1}}, {2, 0, {0, 0, 0, 0x0A, 0x0F}}},
         {{"-- 18", "-- 18", "-- 18"}}, {{"-- 18", "-- 18", "-- 18"}}},
        {"key off clears a channel, whatever its instrument, and chooses no drum",
         3, {{0, 3, C4}, {1, 3, {97, 2}}, {2, 4, {97, 0}}},
         {{"-- 00 00 00 18", "-- 00 00 00 00", "-- 00 00 00 00"}},
         {{"-- 00 00 00 18", "-- 00 00 00 00", "-- 00 00 00 00"}}},
        {"the highest drum channel wins, beyond the eighth too",
         1, {{0, 1, {49, 2}}, {0, 9, {53, 2}}, {0, 2, {51, 3}}, {0, 8, {61, 3}}},
         {{"f2"}}, {{"09 00 18"}}},
        {"each drum key in turn",
         8, {{0, 0, {49, 2}}, {1, 0, {51, 2}}, {2, 0, {53, 2}}, {3, 0, {54, 2}},
             {4, 0, {56, 3}}, {5, 0, {58, 3}}, {6, 0, {60, 3}}, {7, 0, {61, 3}}},
         {{"f0", "f1", "f2", "f3", "-- 00", "-- 00", "-- 00", "-- 00"}},
         {{"-- 18", "-- 15", "-- 13", "-- 12", "06 12", "07 12", "08 12", "09 12"}}},
        {"black keys and C-6 choose no drum",
         3, {{0, 1, {50, 2}}, {1, 1, {73, 2}}, {2, 1, {50, 3}}},
         {{"-- 00", "-- 00", "-- 00"}}, {{"-- 00 16", "-- 00 06", "-- 00 06"}}},
        {"a drum note repeats its channel's held value",
         2, {{0, 5, C4}, {1, 5, {51, 2}}, {1, 6, {51, 3}}},
         {{"-- 00 00 00 00 00 18", "f1 00 00 00 00 00 18"}},
         {{"-- 00 00 00 00 00 18", "03 00 00 00 00 00 15"}}},
        {"a note without instrument, and instruments 2 and 3",
         3, {{0, 0, {61, 0}}, {1, 1, {61, 2}}, {2, 2, {61, 3}}},
         {{"-- 00", "f7", "-- 00"}}, {{"-- 0c", "-- 0c 0c", "09 0c 0c"}}},
        {"channels beyond the eighth carry no tone",
         1, {{0, 8, C4}, {0, 9, D4}}, {{"--"}}, {{"--"}}},
        {"fine-tune within the bounds, and only in its own cell",
         3, {{0, 0, {49, 1, 0, 0x0E, 0x5F}}, {1, 0, D4}, {2, 1, {61, 1, 0, 0x0E, 0x50}}},
         {{"-- 1f", "-- 15", "-- 15 04"}},
         {{"-- 1f", "-- 15", "-- 15 0a"}, noteWarning(0, 2, 1)}},
        {"fine-tune below the floor is clamped with a warning",
         4, {{0, 0, {96, 1, 0, 0x0E, 0x50}}, {1, 0, {96, 1, 0, 0x0E, 0x58}},
             {2, 7, {1, 1, 0, 0x0E, 0x57}}, {3, 7, {1, 1, 0, 0x0E, 0x58}}},
         {{"-- 00", "-- 01", "-- 01 00 00 00 00 00 00 00", "-- 01 00 00 00 00 00 00 00"},
          noteWarning(0, 0, 0) + noteWarning(0, 2, 7)},
         {{"-- 0a", "-- 0a", "-- 0a 00 00 00 00 00 00 0a", "-- 0a 00 00 00 00 00 00 0a"},
          noteWarning(0, 0, 0) + noteWarning(0, 1, 0) + noteWarning(0, 2, 7) + noteWarning(0, 3, 7)}},
        {"fine-tune on a cell without a tone instrument changes nothing",
         1, {{0, 0, {49, 3, 0, 0x0E, 0x5F}}, {0, 1, {0, 1, 0, 0x0E, 0x5F}}}, {{"-- 00"}}, {{"02"}}},
        {"high notes keep their small entries when not fine-tuned",
         1, {{0, 0, {65, 1}}, {0, 1, {96, 1}}}, {{"-- 09 01"}}, {{"-- 09 01"}}},
        {"other extended commands are no fine-tune",
         1, {{0, 0, {49, 1, 0, 0x0E, 0x4F}}, {0, 1, {49, 1, 0, 0x0D, 0x5F}}}, {{"-- 18 18"}}, {{"-- 18 18"}}},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.what);
        XmModule m;
        // Two channels more than a row has values, so that cases can place drums and notes beyond
        // the eighth. The count passed to setCell below must be the same.
        m.channels = 10;
        XmPattern p;
        p.rows = c.rows;
        for (const Placed& placed : c.cells) setCell(p, 10, placed.row, placed.channel, placed.cell);
        m.patterns = {p};
        // Both editions convert the same module; the pairs hold pointers into the case, which
        // outlives the loop.
        for (const auto& [profile, expected] : {std::pair{&editionA, &c.a}, std::pair{&editionB, &c.b}}) {
            SCOPED_TRACE(profile == &editionA ? "edition A" : "edition B");
            const Conversion out = convert(m, *profile);
            EXPECT_EQ(rowsOf(out.source), rowLines(expected->rows));
            EXPECT_EQ(out.messages, expected->warnings);
        }
    }
}

TEST(SongSource, PatternsInNumberOrderEachOnce) {
    XmModule m;
    // The blocks follow the pattern numbers, not this order: .p01 is written though no position
    // names it, and .p02 once though three do. Restart 3 puts .loop before the fourth position.
    m.orders = {2, 2, 0, 2};
    m.restartPosition = 3;
    XmPattern tone, empty, rowless;
    tone.rows = 2;
    setCell(tone, 8, 0, 0, {49, 1});
    empty.rows = 1;
    // No rows still gives a block, with its tempo word followed directly by the end marker.
    rowless.rows = 0;
    m.patterns = {tone, empty, rowless};
    EXPECT_EQ(convert(m, editionA).source,
              "module\n\tdw .p02\n\tdw .p02\n\tdw .p00\n.loop\n\tdw .p02\n\tdw 0\n\tdw .loop\n"
              ".p00\n\tdw #06f7\n"
              "\tdb     #18,#00,#00,#00,#00,#00,#00,#00\n"
              "\tdb     #18,#00,#00,#00,#00,#00,#00,#00\n"
              "\tdb #ff\n"
              ".p01\n\tdw #06f7\n"
              "\tdb     #00,#00,#00,#00,#00,#00,#00,#00\n"
              "\tdb #ff\n"
              ".p02\n\tdw #06f7\n\tdb #ff\n");
}

TEST(SongSource, ModuleWithoutPatternsHasOnlyTheOrderList) {
    XmModule m;
    // The order list still names .p00 although no block defines it, and the conversion succeeds
    // all the same.
    m.patterns.clear();
    EXPECT_EQ(convert(m, editionB).source, "module\n.loop\n\tdw .p00\n\tdw 0\n\tdw .loop\n");
}

TEST(SongSource, TempoWordsCarryInPatternNumberOrder) {
    XmModule m;
    m.channels = 9;
    // The play order runs against the numbers on purpose. Pattern 1 sets speed 1, and the word
    // carries to pattern 2, which plays before it, and not to pattern 0, which plays after it.
    m.orders = {2, 1, 0};
    XmPattern plain, fast, later;
    plain.rows = fast.rows = later.rows = 1;
    // Channel 8 carries no tone, yet its speed command counts. Less the base of 256, #06f7 is 1527
    // row steps at speed 6 and #01fe is 254, about a sixth.
    setCell(fast, 9, 0, 8, {0, 0, 0, 0x0F, 0x01});
    m.patterns = {plain, fast, later};
    const std::string source = convert(m, editionA).source;
    EXPECT_NE(source.find(".p00\n\tdw #06f7\n"), std::string::npos);
    EXPECT_NE(source.find(".p01\n\tdw #01fe\n"), std::string::npos);  // speed 1 at BPM 125
    EXPECT_NE(source.find(".p02\n\tdw #01fe\n"), std::string::npos);
}

TEST(SongSource, OrderListWarnings) {
    XmModule m;
    m.orders = {0, 5, 0, 1};
    // The first value out of range: four positions are numbered 0 to 3.
    m.restartPosition = 4;
    XmPattern p;
    p.rows = 0;
    m.patterns = {p};
    m.defaultBpm = 0;
    const Conversion out = convert(m, editionA);
    EXPECT_EQ(orderListOf(out.source),
              "module\n.loop\n\tdw .p00\n\tdw .p05\n\tdw .p00\n\tdw .p01\n\tdw 0\n\tdw .loop\n");
    // The order of the lines is part of the check: the restart, then the positions in turn, then
    // the tempo. The BPM of 0 is reported at row 00 even though the pattern has no rows.
    EXPECT_EQ(out.messages,
              "Warning: Restart position 04 is out of range, the song loops to position 00\n"
              "Warning: Order position 01 names missing pattern 05\n"
              "Warning: Order position 03 names missing pattern 01\n"
              "Warning: Tempo or BPM is out of range (ptn:00 row:00 chn:8)\n");
}

TEST(SongSource, HeldValuesStartAtZeroInEveryPattern) {
    XmModule m;
    XmPattern first, second;
    first.rows = 1;
    second.rows = 1;
    // If the value were carried over, .p01's row would show #18 on channel 4 too.
    setCell(first, 8, 0, 4, {49, 1});
    m.patterns = {first, second};
    const std::string source = convert(m, editionA).source;
    EXPECT_NE(source.find(".p01\n\tdw #06f7\n\tdb     #00,#00,#00,#00,#00,#00,#00,#00\n"), std::string::npos);
}

}  // namespace

namespace {

TEST(SongSource, PackedDataShorterThanItsCellsReadsAsEmptyCells) {
    XmModule m;
    // With 65535 rows as well, the second pattern stands for more than four thousand million cells
    // without a byte behind them, so the conversion has to cope with far more cells than data.
    m.channels = 65535;
    XmPattern partial, huge;
    partial.rows = 3;
    // 0x80 is a cell with no fields and takes up channel 0; 0x83 says that a note and an
    // instrument follow. Rows 1 and 2 have no bytes and repeat the held 0x18.
    partial.data = std::vector<std::uint8_t>{0x80, 0x83, 49, 1};  // channel 1 of row 0, then nothing
    huge.rows = 65535;
    huge.data = std::vector<std::uint8_t>{};
    m.patterns = {partial, huge};
    const std::string source = convert(m, editionA).source;
    const std::string held = "\tdb     #00,#18,#00,#00,#00,#00,#00,#00\n";
    EXPECT_NE(source.find(".p00\n\tdw #06f7\n" + held + held + held + "\tdb #ff\n"), std::string::npos);
    const std::string empty = "\tdb     #00,#00,#00,#00,#00,#00,#00,#00\n";
    std::size_t rows = 0;
    // Starts at .p01 and steps on from each match. A row line holds a single tab, at its start, so
    // matches cannot overlap and none is counted twice.
    for (std::size_t at = source.find(".p01\n"); (at = source.find(empty, at + 1)) != std::string::npos;) ++rows;
    EXPECT_EQ(rows, 65535u);
}

// Rows whose cells all lie inside the packed data are read as the rows at
// its end are: eight channels, rows of ten bytes (C-4 on channel 0 in the
// even rows, a key off in the odd ones), cut after row 6's first cell,
// three bytes; row 7 has no bytes and holds what row 6 set.
TEST(SongSource, RowsInsideThePackedDataAndAtItsEndReadAlike) {
    XmModule m;
    m.channels = 8;
    XmPattern cut;
    cut.rows = 8;
    std::vector<std::uint8_t> data;
    for (int row = 0; row < 7; ++row) {
        const std::uint8_t firstCell[] = {0x83, static_cast<std::uint8_t>(row % 2 == 0 ? 49 : 97), 1};
        data.insert(data.end(), firstCell, firstCell + 3);
        // Seven empty cells fill the row up to eight channels. Row 6 goes without them, so the
        // data ends after 6 * 10 + 3 = 63 bytes.
        if (row < 6) data.insert(data.end(), 7, 0x80);
    }
    cut.data = data;
    XmPattern after;
    after.rows = 1;
    m.patterns = {cut, after};
    m.orders = {0, 1};
    const std::string note = "\tdb     #18,#00,#00,#00,#00,#00,#00,#00\n";
    const std::string off = "\tdb     #00,#00,#00,#00,#00,#00,#00,#00\n";
    const std::string rows = note + off + note + off + note + off + note + note;
    // The text goes on to the .p01 label, so a row too many or too few in .p00 fails as well.
    EXPECT_NE(convert(m, editionA).source.find(".p00\n\tdw #06f7\n" + rows + "\tdb #ff\n.p01\n"), std::string::npos);
}

}  // namespace
