// The guide and the manual pages agree with the programs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "converter_messages.h"
#include "drum_keys.h"
#include "edition_profile.h"
#include "arranger_messages.h"
#include "korvelplay_messages.h"
#ifdef KORVEL_HAVE_PREVIEW
#include "module_lint.h"
#endif
#include "tape_tool_messages.h"
#include "external_tools.h"
#include "process_runner.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Root of the source tree, set by the build; the guide and the manual pages are read from under
// it.
const fs::path source = KORVEL_SOURCE_DIR;

// At least two digits, so 5 becomes #05. The buffer has room for the sign, six digits and the
// terminator, ample for the byte values passed here.
std::string hexByte(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "#%2.2x", value);
    return text;
}

// The cells of the guide's table rows whose first cell is first.
std::vector<std::string> tableRow(const std::string& guide, const std::string& first) {
    std::istringstream lines(guide);
    for (std::string line; std::getline(lines, line);) {
        // Searching backwards from position 0 tests only the line's start. The cell must match in
        // full, with one space on either side, so a longer name that begins the same way isn't
        // taken.
        if (line.rfind("| " + first + " |", 0) != 0) continue;
        std::vector<std::string> cells;
        // The leading bar is dropped, or the first cell would come out empty. The closing bar adds
        // no cell: "| a | b |" gives "a" and "b".
        std::istringstream parts(line.substr(1));
        for (std::string cell; std::getline(parts, cell, '|');)
            cells.push_back(std::regex_replace(cell, std::regex("^ +| +$"), ""));
        return cells;
    }
    // No such row gives an empty list, which fails the caller's comparison instead of passing
    // unseen.
    return {};
}

std::string toneList(const EditionProfile& profile) {
    std::string list;
    // Counted in an int, since a byte could never reach 256 and the loop would not end. The list
    // is in rising order, as in "1, 2, 5", and the guide must write it the same way.
    for (int i = 0; i < 256; ++i)
        if (isToneInstrument(profile, static_cast<std::uint8_t>(i))) list += (list.empty() ? "" : ", ") + std::to_string(i);
    return list;
}

TEST(Guide, EditionTablesAgreeWithTheProfiles) {
    const std::string guide = readText((source / "docs/guide.md").string());
    // Cells are compared whole and in order: the name, then edition A, then edition B.
    EXPECT_EQ(tableRow(guide, "Tone instruments"),
              (std::vector<std::string>{"Tone instruments", toneList(editionA), toneList(editionB)}));
    EXPECT_EQ(tableRow(guide, "Drum instrument"),
              (std::vector<std::string>{"Drum instrument", std::to_string(editionA.drumInstrument),
                                        std::to_string(editionB.drumInstrument)}));
    EXPECT_EQ(tableRow(guide, "Fine-tuned values held within"),
              (std::vector<std::string>{"Fine-tuned values held within",
                                        std::to_string(editionA.noteFloor) + " to " + std::to_string(editionA.noteCeiling),
                                        std::to_string(editionB.noteFloor) + " to " + std::to_string(editionB.noteCeiling)}));
    EXPECT_EQ(tableRow(guide, "End of pattern"),
              (std::vector<std::string>{"End of pattern", hexByte(editionA.endMarker), hexByte(editionB.endMarker)}));

    const char* const keys[8] = {"C-4", "D-4", "E-4", "F-4", "G-4", "A-4", "B-4", "C-5"};
    // Module notes count from 1 at C-0, twelve to the octave, so C-4 is 4 x 12 + 1 = 49 and C-5 is
    // 61.
    const int notes[8] = {49, 51, 53, 54, 56, 58, 60, 61};
    for (std::size_t k = 0; k < 8; ++k) {
        EXPECT_EQ(tableRow(guide, keys[k]), (std::vector<std::string>{keys[k], std::to_string(notes[k]),
                                                                      hexByte(editionA.drumCodes[k]),
                                                                      hexByte(editionB.drumCodes[k])}));
        // The programs' one table of them, and its names.
        EXPECT_EQ(drumKeyNotes[k], notes[k]);
        EXPECT_EQ(xmNoteName(drumKeyNotes[k]), keys[k]);
    }
}

// A printf format as a pattern of the texts it prints.
std::regex formatPattern(const std::string& format) {
    // Escaping must come before the conversions are replaced, or it would also escape the brackets
    // and plus signs that those replacements put in.
    std::string pattern = std::regex_replace(format, std::regex(R"([.()\[\]^$*+?{}|\\])"), "\\$&");
    // The escaping has already turned the point in %2.2x into a backslash and a point, so that is
    // what this looks for.
    pattern = std::regex_replace(pattern, std::regex("%2\\\\\\.2x"), "[0-9a-f]{2,}");
    // Digits only: a guide text that shows a negative number would not match.
    pattern = std::regex_replace(pattern, std::regex("%l?[id]"), "[0-9]+");
    // At least one character must stand in for the string, so an example in the guide can't leave
    // it out.
    pattern = std::regex_replace(pattern, std::regex("%s"), ".+");
    return std::regex("^" + pattern + "$");
}

// The messages the guide's tables list, each a text as the program prints it.
std::vector<std::string> listedMessages(const std::regex& row) {
    const std::string guide = readText((source / "docs/guide.md").string());
    std::vector<std::string> listed;
    std::istringstream lines(guide);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        // The first group of the caller's expression has to be the message itself; any inner group
        // must come after it.
        if (std::regex_search(line, m, row)) listed.push_back(m[1]);
    }
    return listed;
}

// Every format is explained by a row of the guide, and every row is a text
// one of the formats prints.
void expectListedOneForOne(const std::set<std::string>& formats, const std::vector<std::string>& listed) {
    // With no formats and no rows both loops would pass without comparing anything.
    ASSERT_FALSE(formats.empty());
    for (const std::string& format : formats) {
        bool found = false;
        for (const std::string& text : listed) found |= std::regex_match(text, formatPattern(format));
        EXPECT_TRUE(found) << "the guide does not explain: " << format;
    }
    for (const std::string& text : listed) {
        bool found = false;
        for (const std::string& format : formats) found |= std::regex_match(text, formatPattern(format));
        EXPECT_TRUE(found) << "no program prints: " << text;
    }
}

TEST(Guide, ListsEveryMessageOfEachProgram) {
    std::set<std::string> converter, tapetool, korvelplay;
    for (const char* format : converterMessages) {
        std::string line = format;
        // Each converter format ends with its newline, and the guide's rows show the text without
        // it. Exactly one character is cut.
        converter.insert(line.substr(0, line.size() - 1));  // without its line end
    }
    for (const char* format : tapeToolMessages) tapetool.insert(std::string("  error: ") + format);
    for (const char* format : korvelplayMessages) korvelplay.insert(std::string("korvelplay: error: ") + format);

    // One expression picks the rows of both programs, so their formats are checked together.
    // Checked alone, each program would be blamed for the other's rows.
    std::set<std::string> both = converter;
    both.insert(tapetool.begin(), tapetool.end());
    expectListedOneForOne(both, listedMessages(std::regex("^\\| `((Error|Warning): [^`]*|  error: [^`]*)` \\|")));
    expectListedOneForOne(korvelplay, listedMessages(std::regex("^\\| `(korvelplay: error: [^`]*)` \\|")));

    std::set<std::string> arranger;
    for (const char* format : arrangerMessages) arranger.insert(std::string("korvelarrange: error: ") + format);
    // These refusals follow a name, so they get a string slot of their own before the text.
    for (const char* format : arrangementRefusals) arranger.insert(std::string("korvelarrange: error: %s: ") + format);
    expectListedOneForOne(arranger, listedMessages(std::regex("^\\| `(korvelarrange: error: [^`]*)` \\|")));
}

// The guide's refusals of a tape are the tape's own, each after the name of
// the tape korvelplay could not make.
TEST(Guide, ListsTheTapesOwnRefusals) {
    const std::vector<std::string> listed = listedMessages(std::regex("^\\| `(korvelplay: error: cannot make the tape [^`]*)` \\|"));
    // An empty list would let the loop below pass without a check.
    ASSERT_FALSE(listed.empty());
    for (const std::string& text : listed) {
        bool found = false;
        for (const char* refusal : tapeRefusals) {
            // The first slot is filled with "%s" itself, so the result is still a format: the
            // tape's name stays open and matches any text, while the refusal is spelt out.
            const std::string format = "korvelplay: error: " + formattedMessage(korvelplayMessage::tapeRefused, "%s", refusal);
            found |= std::regex_match(text, formatPattern(format));
        }
        EXPECT_TRUE(found) << "the tape refuses no such way: " << text;
    }
}

#ifdef KORVEL_HAVE_PREVIEW
// The guide's table of module checks names every check korvelplay makes,
// and no other.
TEST(Guide, ListsEveryModuleCheck) {
    const std::string guide = readText((source / "docs/guide.md").string());
    const std::size_t start = guide.find("### Every module check and its fix");
    ASSERT_NE(start, std::string::npos);
    // Only this section is read, up to the next heading, because other tables also have rows that
    // open with a quoted cell. If no heading follows, the length is larger than what is left and
    // substr stops at the end of the text.
    std::istringstream lines(guide.substr(start, guide.find("\n#", start + 1) - start));
    std::set<std::string> listed;
    const std::regex row("^\\| `([^`]*)` \\|");
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, row)) listed.insert(m[1]);
    }
    const std::set<std::string> kinds(moduleCheckKinds, moduleCheckKinds + moduleCheckKindCount);
    // Comparing the sets checks both ways at once: a check without a row fails, and so does a row
    // without a check. Order doesn't matter.
    EXPECT_EQ(listed, kinds);
}
#endif

TEST(ManualPages, RenderWithoutWarnings) {
    REQUIRE_TOOL(groff, "groff");
    for (const char* page : {"xm2korvel.1", "cassforge.1", "korvelplay.1", "korvelarrange.1"}) {
        SCOPED_TRACE(page);
        // -ww turns on every warning and -z discards the formatted page. groff can warn and still
        // exit with 0, so the error output must be empty as well.
        ProcessResult r = runProcess(groff, {"-ww", "-z", "-man", (source / "docs" / page).string()});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        ProcessResult text = runProcess(groff, {"-man", "-Tutf8", (source / "docs" / page).string()});
        // Terminal output may print bold as a letter, a backspace and the letter again, which
        // would break up the heading searched for below. Here \b is the backspace character
        // itself, not a word boundary.
        const std::string plain = std::regex_replace(text.out, std::regex("[^\b]\b"), "");  // drop overstrikes
        EXPECT_NE(plain.find("EXIT STATUS"), std::string::npos);
    }
}

}  // namespace
