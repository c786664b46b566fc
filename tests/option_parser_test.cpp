#include "option_parser.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "console_capture.h"
#include "expected_help.h"
#include "option_table.h"

namespace {

struct Scan {
    std::vector<const char*> args;  // the parse points into it
    option::Stats stats;
    std::vector<option::Option> slots;
    std::vector<option::Option> occurrences;
    option::Parser parse;

    explicit Scan(std::vector<const char*> arguments)
        : args(std::move(arguments)),
          stats(optionTable, static_cast<int>(args.size()), args.data()),
          slots(stats.optionSlots),
          occurrences(stats.occurrenceSlots),
          parse(optionTable, static_cast<int>(args.size()), args.data(), slots.data(), occurrences.data()) {}

    std::set<unsigned> present() const {
        std::set<unsigned> indices;
        for (unsigned i = 0; i < slots.size(); ++i)
            if (slots[i].present()) indices.insert(i);
        return indices;
    }
    std::vector<std::string> nonOptions() const {
        std::vector<std::string> list;
        for (int i = 0; i < parse.nonOptionCount; ++i) list.push_back(parse.nonOption(i));
        return list;
    }
};

struct ScanCase {
    std::vector<const char*> args;
    int optionCount;
    std::set<unsigned> present;
    std::vector<std::string> nonOptions;
};

TEST(OptionScan, SplitsOptionsFromNonOptionArguments) {
    const std::vector<ScanCase> cases = {
        {{}, 0, {}, {}},
        {{"-h"}, 1, {HELP}, {}},
        {{"--help"}, 1, {HELP}, {}},
        {{"--help=yes", "a", "b"}, 1, {HELP}, {"a", "b"}},
        {{"--HELP"}, 1, {UNKNOWN}, {}},
        {{"--hel"}, 1, {UNKNOWN}, {}},
        {{"-help"}, 4, {HELP, UNKNOWN}, {}},
        {{"-rb", "in.bin", "out.tap"}, 2, {RAW, BASIC}, {"in.bin", "out.tap"}},
        {{"-r", "-r", "in.bin", "out.tap"}, 2, {RAW}, {"in.bin", "out.tap"}},
        {{"-r=1"}, 3, {RAW, UNKNOWN}, {}},
        {{"in.bin", "out.tap", "-r"}, 0, {}, {"in.bin", "out.tap", "-r"}},
        {{"in.bin", "-h"}, 0, {}, {"in.bin", "-h"}},
        {{"--", "-r.bin", "out.tap"}, 0, {}, {"-r.bin", "out.tap"}},
        {{"--"}, 0, {}, {}},
        {{"-", "out.tap"}, 0, {}, {"-", "out.tap"}},
        {{"--=x"}, 1, {UNKNOWN}, {}},
        {{"-x", "in.bin", "out.tap"}, 1, {UNKNOWN}, {"in.bin", "out.tap"}},
        {{"-b", "in.bin", "out.tap", "NAME", "10"}, 1, {BASIC}, {"in.bin", "out.tap", "NAME", "10"}},
        {{"--code", "--raw", "--basic", "x"}, 3, {CODE, RAW, BASIC}, {"x"}},
    };
    for (const ScanCase& c : cases) {
        Scan scan(c.args);
        std::string where = c.args.empty() ? "(none)" : c.args[0];
        for (std::size_t i = 1; i < c.args.size(); ++i) where += std::string(" ") + c.args[i];
        SCOPED_TRACE(where);
        EXPECT_FALSE(scan.parse.error());
        EXPECT_EQ(scan.parse.optionCount, c.optionCount);
        EXPECT_EQ(scan.stats.occurrenceSlots, static_cast<unsigned>(c.optionCount + 1));
        EXPECT_EQ(scan.stats.optionSlots, 7u);
        EXPECT_EQ(scan.present(), c.present);
        EXPECT_EQ(scan.nonOptions(), c.nonOptions);
        EXPECT_EQ(scan.parse.nonOptionCount, static_cast<int>(c.nonOptions.size()));
    }
}

TEST(OptionScan, SlotHoldsFirstOccurrenceAndChainsTheRest) {
    Scan scan({"-r", "--raw", "-br", "x"});
    const option::Option& raw = scan.slots[RAW];
    ASSERT_EQ(raw.count(), 3);
    EXPECT_EQ(std::string(raw.name, static_cast<std::size_t>(raw.nameLength)), "r");
    EXPECT_EQ(std::string(raw.next->name, static_cast<std::size_t>(raw.next->nameLength)), "--raw");
    EXPECT_EQ(std::string(raw.next->next->name, 1), "r");
    EXPECT_EQ(scan.slots[BASIC].count(), 1);
    EXPECT_EQ(scan.slots[4].count(), 0);
    EXPECT_EQ(raw.next->arg, nullptr);
}

TEST(OptionScan, ManyRepeatsChainInOrder) {
    const std::string letters(200000, 'r');
    const std::string group = "-" + letters;
    const auto start = std::chrono::steady_clock::now();
    Scan scan({group.c_str(), "--raw"});
    // A chain that walks to its end for every repeat takes minutes here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    ASSERT_EQ(scan.parse.optionCount, 200001);
    ASSERT_EQ(scan.slots[RAW].count(), 200001);
    // In command-line order: the group's letters one by one, then --raw.
    const option::Option* occurrence = &scan.slots[RAW];
    for (int k = 0; k < 200000; ++k, occurrence = occurrence->next)
        ASSERT_EQ(occurrence->name, group.c_str() + 1 + k) << "occurrence " << k;
    EXPECT_EQ(occurrence->nameLength, 5);
    EXPECT_EQ(occurrence->next, nullptr);
}

TEST(OptionScan, ArgumentAfterEqualsIsDroppedByTheNoArgumentCheck) {
    Scan scan({"--help=yes"});
    EXPECT_EQ(scan.slots[HELP].arg, nullptr);
}

// What printUsage writes with the given layout.
std::string usageText(const option::Descriptor table[], int width = 80, int minPercent = 50, int ownLinePercent = 75) {
    ConsoleCapture out;
    option::PrintUsageImplementation::OStreamWriter writer(out.stream);
    option::printUsage(writer, table, width, minPercent, ownLinePercent);
    return out.text();
}

TEST(HelpText, IsTheFourteenLinesExactly) { EXPECT_EQ(usageText(optionTable), expectedHelpText); }

TEST(HelpText, LongTextsWrapWithinTheWidth) {
    const option::Descriptor table[] = {
        {0, 0, "", "", option::Arg::None, "untabbed words that run past the width"},
        {1, 0, "a", "", option::Arg::None, "  -a\tfirst second third"},
        {2, 0, "b", "", option::Arg::None, "  -bb\tunbreakablewordhere"},
        {0, 0, nullptr, nullptr, nullptr, nullptr},
    };
    // Width 30: column 1 is 5 wide, room 25 is not below 15, so column 2 stays beside it.
    EXPECT_EQ(usageText(table, 30),
              "untabbed words that run past\n"
              "the width\n"
              "  -a first second third\n"
              "  -bbunbreakablewordhere\n");

    // Width 16: room 11 is still at least half the width, so column 2 stays
    // beside column 1 and breaks at spaces, or hard where none fits.
    EXPECT_EQ(usageText(table, 16),
              "untabbed words\n"
              "that run past\n"
              "the width\n"
              "  -a first\n"
              "     second\n"
              "     third\n"
              "  -bbunbreakable\n"
              "     wordhere\n");

    // Width 12 with a last column of at least 80 %: room 7 is too narrow, so
    // column 2 goes on lines of its own, 9 columns wide from column 3.
    EXPECT_EQ(usageText(table, 12, 80, 75),
              "untabbed\n"
              "words that\n"
              "run past the\n"
              "width\n"
              "  -a\n"
              "   first\n"
              "   second\n"
              "   third\n"
              "  -bb\n"
              "   unbreakab\n"
              "   lewordher\n"
              "   e\n");
}

}  // namespace
