/*
 * Runs scanOptions on argument lists and checks its three results together: the number of
 * occurrences, the kinds present and the arguments left over. Options are taken from the front
 * only; the first non-option or a "--" ends them, and what follows is left as it is, even if it
 * starts with a dash. The help text is compared whole at the end.
 */
#include "option_parser.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "expected_help.h"
#include "option_table.h"

namespace {

std::set<unsigned> presentOf(const OptionScan& scan) {
    std::set<unsigned> indices;
    for (unsigned i = 0; i < OPTION_KINDS; ++i)
        if (scan.present[i]) indices.insert(i);
    return indices;
}

// Copied into strings so that the comparison is by text and not by pointer.
std::vector<std::string> nonOptionsOf(const OptionScan& scan) {
    return std::vector<std::string>(scan.nonOptions, scan.nonOptions + scan.nonOptionCount);
}

TEST(OptionScan, SplitsOptionsFromNonOptionArguments) {
    struct ScanCase {
        std::vector<const char*> args;
        long occurrences;
        std::set<unsigned> present;
        std::vector<std::string> nonOptions;
    };
    // Each letter of a short group counts as one occurrence, known or not: "-help" is h, e, l and
    // p, so 4, and "-r=1" is r, = and 1, so 3. A long name must match in full and in case, but may
    // carry "=value". A lone "-" is a non-option, "--" is dropped, and a null argument ends the
    // list.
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
        {{"-r", nullptr, "x"}, 1, {RAW}, {}},
    };
    for (const ScanCase& c : cases) {
        std::string where = c.args.empty() ? "(none)" : c.args[0] != nullptr ? c.args[0] : "(null)";
        // Null arguments are spelled out because a std::string must not be built from a null
        // pointer.
        for (std::size_t i = 1; i < c.args.size(); ++i) where += std::string(" ") + (c.args[i] != nullptr ? c.args[i] : "(null)");
        SCOPED_TRACE(where);
        const OptionScan scan = scanOptions(static_cast<int>(c.args.size()), c.args.data());
        EXPECT_EQ(scan.occurrences, c.occurrences);
        EXPECT_EQ(presentOf(scan), c.present);
        EXPECT_EQ(nonOptionsOf(scan), c.nonOptions);
    }
}

TEST(OptionScan, CountsEveryRepeat) {
    // One group of 200000 letters and one long option make 200001, more than a 16-bit counter
    // could hold.
    const std::string group = "-" + std::string(200000, 'r');
    const std::vector<const char*> args = {group.c_str(), "--raw", "in.bin"};
    const OptionScan scan = scanOptions(static_cast<int>(args.size()), args.data());
    EXPECT_EQ(scan.occurrences, 200001);
    EXPECT_EQ(presentOf(scan), std::set<unsigned>{RAW});
    EXPECT_EQ(nonOptionsOf(scan), std::vector<std::string>{"in.bin"});
}

TEST(HelpText, IsTheFourteenLinesExactly) { EXPECT_EQ(std::string(tapeToolHelp), expectedHelpText); }

}  // namespace
