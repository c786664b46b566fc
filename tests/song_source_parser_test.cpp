// The song source parser on what xm2korvel writes, on a musician's hand
// edits of it, on labels as pasmo compares them, and on each error it can
// name, with its line.
#include "song_source_parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>

#include "external_tools.h"
#include "generated_modules.h"
#include "in_memory_runs.h"
#include "process_runner.h"
#include "same_song.h"
#include "temp_dir.h"
#include "worked_example.h"

namespace {

// A failed conversion is reported through EXPECT with the run's messages, because gtest's ASSERT
// macros return without a value and cannot stand in a function that returns a string. The caller
// still gets whatever output there was and goes on to parse it.
std::string songSourceOf(const XmModule& module, const EditionProfile& profile) {
    const InMemoryRun run = convertInMemory(writeXmModule(module), "song.xm", profile);
    EXPECT_EQ(run.status, 0) << run.messages;
    return run.output;
}

// Assembles a song source with pasmo as a player includes it; the binary,
// or nullopt when pasmo refuses the song.
std::optional<std::vector<std::uint8_t>> assembled(const std::string& pasmo, const std::string& source) {
    // Both sources and the binary live in one temporary directory, so the relative names in the
    // include and in pasmo's arguments resolve there. The binary has to be read back before dir
    // goes out of scope.
    TempDir dir;
    writeFile(dir.file("song.asm"), source);
    // The player's own "dw module" puts two bytes after the song's data, which is why callers
    // compare the binary's size with songDataSize plus 2. It also uses the label from outside the
    // song file, so a song that does not define "module" fails to assemble.
    writeFile(dir.file("player.asm"), std::string("\torg 32768\n\tinclude \"song.asm\"\n\tdw module\n"));
    if (runProcess(pasmo, {"player.asm", "song.bin"}, dir.path.string()).status != 0) return std::nullopt;
    return readFile(dir.file("song.bin"));
}

TEST(SongSourceParser, ReadsWhatEitherEditionWrites) {
    for (const EditionProfile* profile : {&editionA, &editionB}) {
        SCOPED_TRACE(profile->name);
        const ParsedSong parsed = parseSongSource(songSourceOf(workedExampleModule(), *profile), "song.asm");
        ASSERT_EQ(parsed.error, "");
        const Song& song = parsed.song;
        EXPECT_EQ(song.edition, profile);
        // Both order positions name the same label, so they share pattern index 0 and one pattern
        // is stored. The loop label stands before the second entry, which makes the loop position
        // 1, counted from 0.
        EXPECT_EQ(song.order, (std::vector<std::uint32_t>{0, 0}));
        EXPECT_EQ(song.loopPosition, 1u);
        ASSERT_EQ(song.patterns.size(), 1u);
        EXPECT_EQ(song.patterns[0].label, ".p00");
        EXPECT_EQ(song.patterns[0].tempoWord, 0x06f7);
        ASSERT_EQ(song.patterns[0].rows.size(), 3u);
        const SongRow& first = song.patterns[0].rows[0];
        // The first row has a drum byte in edition A and none in edition B. The drum is kept apart
        // from the notes, so values[0] is the first note, #18, in both editions.
        EXPECT_EQ(first.hasDrum, profile == &editionA);
        EXPECT_EQ(first.values[0], 0x18);
        EXPECT_EQ(song.patterns[0].rows[1].values[2], 0x15);
        // Two order entries, the terminator and the loop word are 4 words, 8 bytes; the tempo word
        // adds 2 and the end marker 1. Edition A's three rows take 9, 8 and 8 bytes, the first
        // having the drum, so its song is 36 bytes; edition B's rows take 8 each, which gives 35.
        EXPECT_EQ(songDataSize(song), 2u * 4 + 2 + (profile == &editionA ? 9 + 8 + 8 : 8 * 3) + 1);

        // The same read through a stream whose first bytes the caller
        // took to look for a module's signature.
        const std::string written = songSourceOf(workedExampleModule(), *profile);
        // The stream starts at byte 17 and the 17 bytes before it are handed over separately, so
        // the reader has to join the two without losing or repeating a byte. Mode "r" does not
        // write to the buffer, which makes the const_cast harmless, but the string must outlive
        // the stream. The test closes the stream itself after the read.
        std::FILE* rest = fmemopen(const_cast<char*>(written.data() + 17), written.size() - 17, "r");
        ASSERT_NE(rest, nullptr);
        const ParsedSong streamed = readSongSource(rest, "song.asm", nullptr, std::string_view(written).substr(0, 17));
        std::fclose(rest);
        ASSERT_EQ(streamed.error, "");
        expectSameSong(streamed.song, song);

        // An order position naming a pattern the module lacks: xm2korvel
        // writes its label all the same, and the song records it.
        XmModule missing = workedExampleModule();
        // The worked example has pattern 0 alone, so positions 1 and 3 name a pattern that is not
        // there. The label .p02 is listed once in undefinedLabels, while missingEntries gets one
        // record for each position; a record's label is an index into that list, here 0 for both.
        missing.orders = {0, 2, 0, 2};
        const ParsedSong gap = parseSongSource(songSourceOf(missing, *profile), "song.asm");
        ASSERT_EQ(gap.error, "");
        EXPECT_EQ(gap.song.order, (std::vector<std::uint32_t>{0, noPattern, 0, noPattern}));
        EXPECT_EQ(gap.song.undefinedLabels, std::vector<std::string>{".p02"});
        ASSERT_EQ(gap.song.missingEntries.size(), 2u);
        EXPECT_EQ(gap.song.missingEntries[1].position, 3u);
        EXPECT_EQ(gap.song.missingEntries[1].label, 0u);
    }
}

// Every line of what xm2korvel writes, edited by hand as pasmo still takes
// it: the song read is the same, and pasmo assembles the same bytes.
std::string editedByHand(const std::string& written) {
    std::string edited = "; edited by hand\r\n\r\n";
    std::size_t start = 0;
    // Counts lines from 1. The remainders of n by 2, 3, 4 and 7 choose the spelling of each line,
    // which mixes the variants in many combinations and yet gives the same text on each run.
    int n = 0;
    while (start < written.size()) {
        // The text must end in a newline and hold no blank lines. With no newline after the last
        // line, end would be npos and start would wrap round to 0; a blank line would come out as
        // a bare colon.
        const std::size_t end = written.find('\n', start);
        std::string line = written.substr(start, end - start);
        start = end + 1;
        ++n;
        std::string out;
        if (line[0] == '\t') {
            // Data lines are told from labels by their leading tab. The new indent is two spaces,
            // or a tab, a space and a form feed, so the parser must skip all three characters as
            // blanks.
            out = n % 3 == 0 ? "  " : "\t \f";
            out += n % 2 == 0 ? "DB" : "Db";
            // The letter after the tab and "d" tells dw from db. The last letter of the mnemonic
            // just added is overwritten with a capital W, so a word line reads DW whichever of DB
            // and Db was chosen.
            if (line[2] == 'w') out[out.size() - 1] = 'W';
            out += n % 2 == 0 ? "\t" : " ";
            // Each "#hh" as a digit-first hex number with an H, or as 0x.
            for (std::size_t i = 3; i < line.size(); ++i) {
                // Spaces of the written line are dropped, among them the padding that keeps the
                // notes in their column when a row has no drum. The columns are therefore gone
                // from the edited text, and the parser cannot rely on them.
                if (line[i] == ' ') continue;
                if (line[i] != '#') {
                    out += line[i] == ',' ? " , " : std::string(1, line[i]);
                    continue;
                }
                std::size_t digits = i + 1;
                while (digits < line.size() && std::isxdigit(static_cast<unsigned char>(line[digits]))) ++digits;
                std::string hex = line.substr(i + 1, digits - i - 1);
                for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                // The parity of line number and column picks the form: "#ff" at column 4 becomes
                // 0FFH on an even line and 0xFF on an odd one. The zero in front is needed with
                // the H suffix, since FFH would start with a letter and read as a name.
                out += (n + static_cast<int>(i)) % 2 == 0 ? "0" + hex + "H" : "0x" + hex;
                // Leaves i on the last hex digit, so that the loop's own increment goes on to the
                // separator after the number.
                i = digits - 1;
            }
        } else {
            // Labels gain a colon, directly after the name at the line's start on even lines, or
            // indented and with a space before the colon on odd ones. The name itself stays as
            // written, because labels are compared with their case.
            out = n % 2 == 0 ? line + ":" : "  " + line + " :";
        }
        // Each fourth line ends in a comment and a carriage return, and each seventh is followed
        // by a blank line and a line that holds just a comment. None of these may end a pattern or
        // change a value.
        edited += out + (n % 4 == 0 ? "   ; a comment\r\n" : "\n");
        if (n % 7 == 0) edited += "\n\t; a line of comment\n";
    }
    return edited;
}

TEST(SongSourceParser, TakesHandEditsThatPasmoAccepts) {
    REQUIRE_TOOL(pasmo, "pasmo");
    for (const EditionProfile* profile : {&editionA, &editionB}) {
        SCOPED_TRACE(profile->name);
        const std::string written = songSourceOf(typicalModule(), *profile);
        const std::string edited = editedByHand(written);
        // Proves that the edit did produce both number forms before anything is concluded from the
        // comparison: "0x" comes from one, and "H ," from the other followed by a spaced comma.
        ASSERT_NE(edited.find("0x"), std::string::npos);
        ASSERT_NE(edited.find("H ,"), std::string::npos);
        const ParsedSong canonical = parseSongSource(written, "song.asm");
        const ParsedSong parsed = parseSongSource(edited, "song.asm");
        ASSERT_EQ(canonical.error, "");
        ASSERT_EQ(parsed.error, "");
        ASSERT_EQ(canonical.song.patterns.size(), 20u);
        expectSameSong(parsed.song, canonical.song);

        const auto fromWritten = assembled(pasmo, written);
        const auto fromEdited = assembled(pasmo, edited);
        // Both texts must assemble before the optionals are dereferenced below. The edited text is
        // cut to 400 characters in the failure message, as the whole song would swamp it.
        ASSERT_TRUE(fromWritten && fromEdited) << edited.substr(0, 400);
        EXPECT_EQ(*fromEdited, *fromWritten);
        EXPECT_EQ(fromWritten->size(), songDataSize(canonical.song) + 2);  // and the player's "dw module"

        // A UTF-8 byte order mark before the first line is read past
        // (pasmo itself refuses one).
        const ParsedSong marked = parseSongSource("\xEF\xBB\xBF" + written, "song.asm");
        ASSERT_EQ(marked.error, "");
        expectSameSong(marked.song, canonical.song);
    }
}

// Labels as pasmo compares them: case-sensitive, by the whole name, each
// defined once. What the parser makes of each song against whether pasmo
// assembles it.
TEST(SongSourceParser, ComparesLabelsAsPasmoDoes) {
    REQUIRE_TOOL(pasmo, "pasmo");
    const std::string row = "\tdb     #18,#00,#15,#00,#00,#00,#00,#00\n";
    const auto song = [&row](const std::vector<std::string>& order, const std::vector<std::string>& patterns) {
        std::string text = "module\n.loop\n";  // lines 1, 2
        for (const std::string& label : order) text += "\tdw " + label + "\n";
        text += "\tdw 0\n\tdw .loop\n";
        for (const std::string& label : patterns) text += label + "\n\tdw #0001\n" + row + "\tdb #ff\n";
        return text;
    };
    // The parser and pasmo differ on a label that is named but not defined: the parser reads the
    // song and lists the label in undefined, while pasmo refuses the source. A label defined twice
    // is an error for both.
    struct Case {
        std::string text;
        const char* error;  // "" when the song is read
        std::vector<std::string> undefined;
        bool pasmoAssembles;
    };
    // The first two cases differ from a defined label by length (.p0 and .p00) or by case (.P00
    // and .p00) and must not match it. The next three have such near twins defined side by side,
    // or names with characters like ? @ and $, and must resolve. The rest define a name twice or
    // spell "module" or ".loop" in capitals.
    const Case cases[] = {
        {song({".p0"}, {".p00"}), "", {".p0"}, false},
        {song({".P00"}, {".p00"}), "", {".P00"}, false},
        {song({".p0", ".p00", ".p0"}, {".p00", ".p0"}), "", {}, true},
        {song({".p0c", ".P0C"}, {".P0C", ".p0c"}), "", {}, true},
        {song({"_a?b@c$d", "Verse.2"}, {"Verse.2", "_a?b@c$d"}), "", {}, true},
        {song({".p0"}, {".p0", ".p0"}), "song.asm:10: a new label, found \".p0\" a second time (first on line 6)", {},
         false},
        {song({".p0"}, {"module"}), "song.asm:6: a new label, found \"module\" a second time (first on line 1)", {},
         false},
        {song({".p0"}, {".loop"}), "song.asm:6: a new label, found \".loop\" a second time (first on line 2)", {},
         false},
        {"module\n.loop\n.loop\n\tdw .p0\n\tdw 0\n\tdw .loop\n.p0\n\tdw 1\n\tdb #ff\n",
         "song.asm:3: a new label, found \".loop\" a second time (first on line 2)", {}, false},
        {"MODULE\n.loop\n\tdw .p0\n\tdw 0\n\tdw .loop\n.p0\n\tdw 1\n\tdb #ff\n",
         "song.asm:1: the label \"module\", found the label \"MODULE\"", {}, false},
        {"module\n.loop\n\tdw .p0\n\tdw 0\n\tdw .LOOP\n.p0\n\tdw 1\n\tdb #ff\n",
         "song.asm:5: \"dw .loop\" after the order list's \"dw 0\", found \"dw .LOOP\"", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ParsedSong parsed = parseSongSource(c.text, "song.asm");
        EXPECT_EQ(parsed.error, c.error);
        EXPECT_EQ(parsed.song.undefinedLabels, c.undefined);
        const auto binary = assembled(pasmo, c.text);
        EXPECT_EQ(binary.has_value(), c.pasmoAssembles);
        // Sizes can be compared only when both sides accept the song. With an undefined label
        // there is no binary, and after a parse error the song is empty.
        if (binary && parsed.error.empty()) {
            EXPECT_EQ(binary->size(), songDataSize(parsed.song) + 2);
        }
    }
}

// Each form of number, literal, directive and comment that pasmo reads:
// the parser reads the song the canonical text gives, and pasmo assembles
// both to the same bytes. Each form it refuses, against what pasmo does.
TEST(SongSourceParser, ReadsEachFormAsPasmoDoes) {
    REQUIRE_TOOL(pasmo, "pasmo");
    const auto song = [](const std::string& tempo, const std::string& first, const std::string& rows = "db",
                         const std::string& marker = "db #ff", const std::string& order = "dw") {
        return "module\n.loop\n\t" + order + " .p00\n\t" + order + " 0\n\tdw .loop\n.p00\n\tdw " + tempo + "\n\t" + rows +
               " " + first + ",#00,#15,#00,#00,#00,#00,#00 ; it's \x01 a comment\n\t" + marker + "\n";
    };
    struct Read {
        const char* form;  // in the first note value, or in the tempo word
        unsigned value;    // what pasmo makes of it
        bool tempo;
    };
    // Several forms look alike and differ in value. "0b" is binary zero but "0bh" is hex 0b; "&b1"
    // is hex b1, not binary; "017" is decimal 17, so 0x11. A dollar sign inside a number is
    // skipped: "1$0b" is binary 10, so 2. Single quotes take a backslash as it stands and a
    // doubled quote as one, while double quotes work out escapes, and an unknown one such as \q
    // gives the letter itself.
    const Read numbers[] = {
        {"%101", 0x05, false},        {"101b", 0x05, false},      {"101B", 0x05, false},      {"0b", 0x00, false},
        {"23o", 0x13, false},         {"23Q", 0x13, false},       {"&o17", 0x0f, false},      {"&h1f", 0x1f, false},
        {"&1F", 0x1f, false},         {"&b1", 0xb1, false},       {"#1$f", 0x1f, false},      {"1$0", 0x0a, false},
        {"1$0b", 0x02, false},        {"10d", 0x0a, false},       {"017", 0x11, false},       {"0bh", 0x0b, false},
        {"'a'", 0x61, false},         {"''''", 0x27, false},      {"';'", 0x3b, false},       {"','", 0x2c, false},
        {"'\\'", 0x5c, false},        {"\"a\"", 0x61, false},     {"\"\\n\"", 0x0a, false},   {"\"\\x41\"", 0x41, false},
        {"\"\\101\"", 0x41, false},   {"\"\\\"\"", 0x22, false},  {"\";\"", 0x3b, false},     {"\"\\q\"", 0x71, false},
        {"%0000011011110111", 0x06f7, true}, {"&h6F7", 0x06f7, true}, {"3367o", 0x06f7, true}, {"1783d", 0x06f7, true},
        {"0$6f7h", 0x06f7, true},     {"'~'", 0x007e, true},
    };
    // The star in the format takes the width from digits, so hex(0x5, 2) gives "#05" and
    // hex(0x6f7, 4) gives "#06f7". The buffer of 8 holds the sign, up to six digits and the
    // closing null.
    const auto hex = [](unsigned value, int digits) {
        char text[8];
        std::snprintf(text, sizeof text, "#%0*x", digits, value);
        return std::string(text);
    };
    std::vector<std::pair<std::string, std::string>> same;  // a text and the canonical text of its song
    for (const Read& r : numbers) {
        // A value is put where it fits: 0x06f7 is too large for a db and goes into the tempo word,
        // and the others replace the first note. The canonical text differs from the tested one in
        // that number alone.
        if (r.tempo)
            same.emplace_back(song(r.form, "#18"), song(hex(r.value, 4), "#18"));
        else
            same.emplace_back(song("#06f7", r.form), song("#06f7", hex(r.value, 2)));
    }
    // defb and defm stand for db, and defw for dw, in any case. The second line also writes the
    // end marker as decimal 255, which must count as the same marker as #ff.
    same.emplace_back(song("#06f7", "#18", "defb", "DEFM #ff", "DEFW"), song("#06f7", "#18"));
    same.emplace_back(song("#06f7", "#18", "DefM", "defb 255", "defw"), song("#06f7", "#18"));
    // Two comparisons back each other up: the parser must read the same song from both spellings,
    // and pasmo must give the same bytes for both. A form that the parser reads with another value
    // than pasmo would fail here, as the expected values in the table are put to pasmo too.
    for (const auto& [text, canonical] : same) {
        SCOPED_TRACE(text);
        const ParsedSong parsed = parseSongSource(text, "song.asm");
        const ParsedSong expected = parseSongSource(canonical, "song.asm");
        ASSERT_EQ(parsed.error, "");
        ASSERT_EQ(expected.error, "");
        expectSameSong(parsed.song, expected.song);
        const auto binary = assembled(pasmo, text);
        ASSERT_TRUE(binary.has_value());
        EXPECT_EQ(*binary, *assembled(pasmo, canonical));
    }

    // pasmoAssembles is true where the parser is stricter than pasmo: the text is valid assembly
    // but does not fit a song. It is false where both refuse.
    struct Refused {
        std::string text;
        const char* error;
        bool pasmoAssembles;
    };
    const std::string row = "\tdb #18,#00,#15,#00,#00,#00,#00,#00\n";
    const Refused refused[] = {
        // Forms pasmo refuses too.
        {song("#06f7", "0b101"), "song.asm:8: a number, found \"0b101\"", false},
        {song("#06f7", "12b"), "song.asm:8: a number, found \"12b\"", false},
        {song("#06f7", "0xffh"), "song.asm:8: a number, found \"0xffh\"", false},
        {song("#06f7", "&x1f"), "song.asm:8: a number, found \"&x1f\"", false},
        {song("#06f7", "%2"), "song.asm:8: a number, found \"%2\"", false},
        {song("#06f7", "$$ff"), "song.asm:8: a number, found \"$$ff\"", false},
        {"module\n.loop\n\tdw .p00\n\tdw 0\n\tdw .loop\n.p00\n\tdw 1\n\tdb 'a,0,0,0,0,0,0,0 ; a comment\n",
         "song.asm:8: a number, found \"'a,0,0,0,0,0,0,0 ; a comment\"", false},  // the literal runs on to the line's end
        {song("'ab'", "#18"), "song.asm:7: the pattern's tempo word, a number, found \"'ab'\"", false},
        {song("#06f7", "hl+1"), "song.asm:8: a number, found \"hl+1\"", false},
        // Forms pasmo takes and the song data has no place for: pasmo
        // works out an expression, defines a symbol, takes a label
        // anywhere; a string gives several bytes; "end" ends the
        // assembly there, also of the player that includes the song.
        {song("#06f7", "10+9"), "song.asm:8: a number, found an expression: \"10+9\"", true},
        {song("#0600+#f7", "#18"), "song.asm:7: the pattern's tempo word, a number, found an expression: \"#0600+#f7\"",
         true},
        {"tone equ 24\n" + song("#06f7", "tone"), "song.asm:1: a dw or db line, found an equ: \"tone equ 24\"", true},
        {song("#06f7", "#18", "db", ".half\n" + row + "\tdb #ff"),
         "song.asm:9: a row or the end-of-pattern marker, found a label inside the pattern: \".half\"", true},
        {song("#06f7", "'ab'"), "song.asm:8: a number, found \"'ab'\"", true},
        {song("#06f7", "#18") + "\tend\n", "song.asm:10: a pattern label or the end of the file, found the directive \"end\"",
         true},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(parseSongSource(r.text, "song.asm").error, r.error);
        EXPECT_EQ(assembled(pasmo, r.text).has_value(), r.pasmoAssembles);
    }
}

// The words pasmo reserves, in any case, are no labels for either; a
// word that only looks like one is a label for both.
TEST(SongSourceParser, RefusesLabelsThatPasmoReservesAsPasmoDoes) {
    REQUIRE_TOOL(pasmo, "pasmo");
    const std::string row = "\tdb #18,#00,#15,#00,#00,#00,#00,#00\n";
    const auto song = [&row](const std::string& label) {
        return "module\n.loop\n\tdw .p00\n\tdw " + label + "\n\tdw 0\n\tdw .loop\n.p00\n\tdw 1\n" + row + "\tdb #ff\n" +
               label + ":\n\tdw 1\n" + row + "\tdb #ff\n";
    };
    const std::pair<const char*, const char*> reserved[] = {
        {"nop", "mnemonic"},  {"LD", "mnemonic"},    {"Djnz", "mnemonic"},    {"xor", "mnemonic"},
        {"hl", "register"},   {"A", "register"},     {"ixh", "register"},     {"c", "register"},
        {"nz", "condition"},  {"PO", "condition"},   {"m", "condition"},      {"org", "directive"},
        {"End", "directive"}, {"defs", "directive"}, {"INCBIN", "directive"}, {".error", "directive"},
        {"mod", "operator"},  {"HIGH", "operator"},  {"defined", "operator"},
    };
    const std::string head = "module\n.loop\n\tdw .p00\n\tdw 0\n\tdw .loop\n.p00\n\tdw 1\n\tdb #ff\n";  // lines 1 to 8
    for (const auto& [word, kind] : reserved) {
        SCOPED_TRACE(word);
        const std::string named = song(word);
        EXPECT_EQ(parseSongSource(named, "song.asm").error,
                  std::string("song.asm:4: an order entry naming a pattern, found the ") + kind + " \"" + word + "\"");
        EXPECT_FALSE(assembled(pasmo, named).has_value());
        // Where a pattern's label stands, with or without a colon.
        const std::string expected =
            std::string("song.asm:9: a pattern label or the end of the file, found the ") + kind + " \"" + word + "\"";
        for (const char* colon : {":", ""}) {
            const std::string defined = head + word + colon + "\n\tdw 1\n\tdb #ff\n";
            EXPECT_EQ(parseSongSource(defined, "song.asm").error, expected);
        }
        // pasmo is asked about the form with the colon alone. Without it, a word such as nop on a
        // line of its own is an instruction that pasmo can assemble, so a refusal could not be
        // expected of each word.
        EXPECT_FALSE(assembled(pasmo, head + word + ":\n\tdw 1\n\tdb #ff\n").has_value());
    }
    // Near misses of the reserved words: a longer name (ends, ifdef), an added character (nop$,
    // .nop, af_), or one that looks like a register or directive (pc, f, dm). The match has to be
    // on the whole word, or a musician's valid label would be refused. The size check confirms
    // that pasmo took the line as a label and added no instruction bytes.
    for (const char* word : {"sl1", "hx", "pc", "f", "dm", "ifdef", "nop$", ".nop", "Hl1", "af_", "ends"}) {
        SCOPED_TRACE(word);
        const std::string text = song(word);
        const ParsedSong parsed = parseSongSource(text, "song.asm");
        ASSERT_EQ(parsed.error, "");
        const auto binary = assembled(pasmo, text);
        ASSERT_TRUE(binary.has_value());
        EXPECT_EQ(binary->size(), songDataSize(parsed.song) + 2);
    }
}

TEST(SongSourceParser, NamesTheLineAndWhatWasExpected) {
    const std::string order = "module\n.loop\n\tdw .p00\n\tdw 0\n\tdw .loop\n";  // lines 1 to 5
    const std::string head = order + ".p00\n\tdw #06f7\n";                       // lines 6, 7
    const std::string row = "\tdb     #18,#00,#15,#00,#00,#00,#00,#00\n";
    // 300 characters exceed the limit of 256 for a label. The message gives the length but quotes
    // just the first 40 characters and an ellipsis.
    const std::string longLabel(300, 'a');
    struct Case {
        std::string text;
        const char* error;
    };
    const Case cases[] = {
        {head + "\tdb     #18,#00,#15,#00,#00,#00,#00\n\tdb #ff\n", "song.asm:8: a row needs 8 note values, found 7"},
        {head + "\tdb #f0,#18,#00,#15,#00,#00,#00,#00,#00,#00\n",
         "song.asm:8: a row needs 8 note values, or a drum byte and 8, found 10 values"},
        {head + "\tdb     #18,#00,256,#00,#00,#00,#00,#00\n", "song.asm:8: a db value fits 0 to 255, found 256"},
        {head + "\tdb     #18,#00,#1g,#00,#00,#00,#00,#00\n", "song.asm:8: a number, found \"#1g\""},
        {head + "\tdb 1,,2,3,4,5,6,7\n", "song.asm:8: a number, found nothing"},
        {head + "\tdb\n", "song.asm:8: a value after db"},
        {head + "\tdw 1\n", "song.asm:8: a row \"db\" line or the end-of-pattern marker, found \"dw 1\""},
        {head + "\tld a,1\n", "song.asm:8: a dw or db line, found \"ld a,1\""},
        {head + row + ".p01\n", "song.asm:9: a row or the end-of-pattern marker, found the label \".p01\""},
        {head + row + ".p01\n\tdw 1\n" + row, "song.asm:9: a row or the end-of-pattern marker, found the label \".p01\""},
        {head + row + ".p01: dw 1\n", "song.asm:9: a row or the end-of-pattern marker, found the label \".p01\""},
        {head + row + ".half\n\n; the second half\n" + row,
         "song.asm:9: a row or the end-of-pattern marker, found a label inside the pattern: \".half\""},
        {head + ".first: db 1,2,3,4,5,6,7,8\n",
         "song.asm:8: a row or the end-of-pattern marker, found a label inside the pattern: \".first\""},
        {head + row + ".last\n\tdb #ff\n",
         "song.asm:9: a row or the end-of-pattern marker, found a label inside the pattern: \".last\""},
        {head + row + "\tdb #ff\n\tend\n", "song.asm:10: a pattern label or the end of the file, found the directive \"end\""},
        {head + "\tdb 10+9,0,0,0,0,0,0,0\n", "song.asm:8: a number, found an expression: \"10+9\""},
        {head + "\tdb 1,2,(3),4,5,6,7,8\n", "song.asm:8: a number, found an expression: \"(3)\""},
        {head + "\tdb 1,2,'a'+1,4,5,6,7,8\n", "song.asm:8: a number, found an expression: \"'a'+1\""},
        {head + "\tdb 1,2,3,4,5,6,7,high .p00\n", "song.asm:8: a number, found an expression: \"high .p00\""},
        {head + "\tdb -1,2,3,4,5,6,7,8\n", "song.asm:8: a number, found an expression: \"-1\""},
        {head + "\tdb $,2,3,4,5,6,7,8\n", "song.asm:8: a number, found an expression: \"$\""},
        {head + "\tdb 1+,2,3,4,5,6,7,8\n", "song.asm:8: a number, found \"1+\""},
        {head + "\tdb hl+1,2,3,4,5,6,7,8\n", "song.asm:8: a number, found \"hl+1\""},
        {head + "\tdb 'ab',2,3,4,5,6,7,8\n", "song.asm:8: a number, found \"'ab'\""},
        {head + "\tdb 1,2,3,4,5,6,7,'\n", "song.asm:8: a number, found \"'\""},
        {order + ".p00\n\tdw #0600 + #f7\n", "song.asm:7: the pattern's tempo word, a number, found an expression: \"#0600 + #f7\""},
        {"module\n.loop\n\tdw .p00\n\tdw 1-1\n",
         "song.asm:4: an order entry \"dw LABEL\" or the terminator \"dw 0\", found an expression: \"1-1\""},
        {head + "tone equ 24\n", "song.asm:8: a dw or db line, found an equ: \"tone equ 24\""},
        {"tone: EQU 24\n", "song.asm:1: a dw or db line, found an equ: \"tone: EQU 24\""},
        {head + "tone defl 24\n", "song.asm:8: a dw or db line, found a defl: \"tone defl 24\""},
        {head + row + "\tdb #02\n", "song.asm:9: the end-of-pattern marker #ff (edition A) or #01 (edition B), found #02"},
        {head + row + "\tdb #ff\n.p01\n\tdw #06f7\n" + row + "\tdb #01\n",
         "song.asm:13: the end-of-pattern marker of edition A as on line 9, found edition B's #01"},
        {order + ".p00\n\tdw #10000\n", "song.asm:7: a dw value fits 0 to 65535, found #10000"},
        {order + ".p00\n\tdw .p00\n", "song.asm:7: the pattern's tempo word, a number, found \".p00\""},
        {order + ".p00\n\tdb 1\n", "song.asm:7: the pattern's tempo word \"dw N\", found \"db 1\""},
        {order + ".p00\n.p01\n", "song.asm:7: the pattern's tempo word \"dw N\", found the label \".p01\""},
        {order + "\tdw #06f7\n", "song.asm:6: a pattern label (such as \".p00\") before its tempo word, found \"dw #06f7\""},
        {"\tdw .p00\n", "song.asm:1: the label \"module\" before any data, found \"dw .p00\""},
        {"module\n\tdw .p00\n\tdw 0\n", "song.asm:3: a \".loop\" label before one of the order entries"},
        {"module\n\tdw .p00\n.loop\n\tdw 0\n", "song.asm:4: a \".loop\" label before one of the order entries"},
        {"module\n.loop\n\tdw 0\n", "song.asm:3: at least one order entry before \"dw 0\""},
        {"module\n.loop\n\tdw .p00\nmodule\n", "song.asm:4: a new label, found \"module\" a second time (first on line 1)"},
        {"module\n.loop\n\tdw .p00\nverse\n",
         "song.asm:4: an order entry \"dw LABEL\" or the label \".loop\", found the label \"verse\""},
        {"module\n.loop\n\tdw .p00\n\tdw 5\n",
         "song.asm:4: an order entry \"dw LABEL\" or the terminator \"dw 0\", found \"dw 5\""},
        {"module\n.loop\n\tdw .p00, .p01\n",
         "song.asm:3: an order entry \"dw LABEL\" or the terminator \"dw 0\", found \"dw .p00, .p01\""},
        {"module\n.loop\n\tdb 1\n", "song.asm:3: an order entry \"dw LABEL\" or the terminator \"dw 0\", found \"db 1\""},
        {"module\n.loop\n\tdw .loop\n", "song.asm:3: an order entry naming a pattern, found \"dw .loop\""},
        {"module\n.loop\n\tdw .p00\n\tdw 0\n\tdw 7\n", "song.asm:5: \"dw .loop\" after the order list's \"dw 0\", found \"dw 7\""},
        {"module\n.loop\n\tdw .p00\n\tdw 0\n.p00\n",
         "song.asm:5: \"dw .loop\" after the order list's \"dw 0\", found the label \".p00\""},
        {"module\n.loop\n\tdw " + longLabel + "\n",
         "song.asm:3: a label of at most 256 characters, found one of 300: \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa…\""},
        {"module\n.loop\n\tdw .p00\n\tdw 0\n\tdw .loop\n.p00::\n", "song.asm:6: a dw or db line, found \".p00::\""},
        {"module\n.loop\n\tdw .p00\n\tdw 0\n\tdw .loop\n.p00\n\tdw 1\n\tdb\x7f 1\n", "song.asm:8: a dw or db line, found \"db? 1\""},
        {head + row, "song.asm:9: the end of the last pattern, its end-of-pattern marker, found the end of the file"},
        {head, "song.asm:8: the end of the last pattern, its end-of-pattern marker, found the end of the file"},
        {"module\n.loop\n\tdw .p00\n", "song.asm:4: the end of the order list, \"dw 0\" and \"dw .loop\", found the end of the file"},
        {"module\n.loop\n\tdw .p00\n\tdw 0", "song.asm:5: the end of the order list, \"dw 0\" and \"dw .loop\", found the end of the file"},
        {"", "song.asm:1: the label \"module\", found the end of the file"},
        {"\n; nothing but a comment\n", "song.asm:3: the label \"module\", found the end of the file"},
        {head + row + "\tdb #ff\n.p00\n", "song.asm:10: a new label, found \".p00\" a second time (first on line 6)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ParsedSong parsed = parseSongSource(c.text, "song.asm");
        EXPECT_EQ(parsed.error, c.error);
        // Nothing read before the error is kept.
        const Song& song = parsed.song;
        // Some cases fail only after an order list, rows or a whole pattern have been read. The
        // song must still come back empty, so that a caller who overlooks the error cannot use
        // half a song.
        EXPECT_TRUE(song.edition == nullptr && song.order.empty() && song.patterns.empty() &&
                    song.missingEntries.empty() && song.undefinedLabels.empty());
    }
}

TEST(SongSourceParser, TakesTheEditionFromTheEndMarkersOrTheUser) {
    // Used alone, this is a song whose order names .p00 but which has no pattern, hence no end
    // marker that could tell the edition.
    const std::string order = "module\n.loop\n\tdw .p00\n\tdw 0\n\tdw .loop\n";
    const std::string songA = order + ".p00\n\tdw #06f7\n\tdb #ff\n";
    const std::string songB = order + ".p00\n\tdw #06f7\n\tdb #01\n";
    // asked is the edition the user gave, or null to leave it to the end markers. It settles the
    // edition only where there is no marker; where there is one and it disagrees, the song is
    // refused rather than read as the edition asked for.
    struct Case {
        const std::string* text;
        const EditionProfile* asked;
        const EditionProfile* edition;  // null where the song is refused
        const char* error;
    };
    const Case cases[] = {
        {&songA, nullptr, &editionA, ""},
        {&songA, &editionA, &editionA, ""},
        {&songB, nullptr, &editionB, ""},
        {&songA, &editionB, nullptr, "song.asm is a song source of edition A (its end markers say so), not of edition B"},
        {&songB, &editionA, nullptr, "song.asm is a song source of edition B (its end markers say so), not of edition A"},
        {&order, &editionB, &editionB, ""},
        {&order, nullptr, nullptr, "song.asm has no pattern whose end marker tells its edition: give --edition a or b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(*c.text);
        const ParsedSong parsed = parseSongSource(*c.text, "song.asm", c.asked);
        EXPECT_EQ(parsed.error, c.error);
        EXPECT_EQ(parsed.song.edition, c.edition);
    }
    // A song without patterns is still read once the edition is given. Its one order position then
    // has no pattern to point to, and the label is listed as undefined.
    const ParsedSong empty = parseSongSource(order, "song.asm", &editionA);
    EXPECT_EQ(empty.song.order, std::vector<std::uint32_t>{noPattern});
    EXPECT_EQ(empty.song.undefinedLabels, std::vector<std::string>{".p00"});
}

// Text that no song source holds ends the reading at its line, in the
// first block read or any later one, in code (a quoted literal being
// code); a comment may hold any byte, as for pasmo.
TEST(SongSourceParser, RefusesBinaryDataInCodeAtItsLine) {
    const std::string written = songSourceOf(largestModule(), editionA);
    // The cases below edit the text near offsets 700,000 and 900,000, far beyond the first block
    // read, so the source has to be longer than that.
    ASSERT_GT(written.size(), 1000000u);
    // Counts the newlines before the offset and adds 1. A newline at the offset itself belongs to
    // the line it ends and is not counted.
    const auto lineAt = [&written](std::size_t offset) {
        return std::to_string(1 + std::count(written.begin(), written.begin() + static_cast<long>(offset), '\n'));
    };
    const std::size_t late = written.find("\tdb", 700000);
    const std::size_t lateComment = written.find('\n', 900000);
    const std::vector<std::uint8_t> module = writeXmModule(workedExampleModule());
    struct Case {
        std::string text;
        std::string line;
    };
    const Case cases[] = {
        {std::string("module\n.loop\n\tdw .p00\0\n", 23), "3"},
        {std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "2"},
        {std::string(module.begin(), module.end()), "1"},
        {"module ; \x01\n.loop\n\tdb ';\x01'\n", "3"},
        {"module\n.loop ; \x01\n\tdb \"\\\";\x01\"\n", "3"},
        {written.substr(0, late) + "\tdb\x1b" + written.substr(late + 3), lineAt(late)},
        {written.substr(0, lateComment) + " ; \x02\n\x02" + written.substr(lateComment), lineAt(lateComment + 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        EXPECT_EQ(parseSongSource(c.text, "song.asm").error,
                  "song.asm is neither a song source nor an XM module (line " + c.line + " holds binary data)");
    }
    // Control bytes in comments, in the first block and later ones, are
    // read through.
    const ParsedSong plain = parseSongSource(written, "song.asm");
    ASSERT_EQ(plain.error, "");
    const std::string nul(1, '\0');
    // The three texts put control bytes into a comment at the very start, into one far into the
    // text, and after a comment of 200,000 characters that spans several read blocks. The reader
    // must remember across blocks that it is in a comment, or the null at its end would be taken
    // for binary data.
    for (const std::string& text : {
             "; \x01\x1a" + nul + "\n" + written,
             written.substr(0, lateComment) + " ; \x02\x7f\x1b" + written.substr(lateComment),
             written.substr(0, lateComment) + " ; " + std::string(200000, 'c') + nul + written.substr(lateComment),
         }) {
        const ParsedSong commented = parseSongSource(text, "song.asm");
        ASSERT_EQ(commented.error, "");
        expectSameSong(commented.song, plain.song);
    }

    // Tab, vertical tab, form feed and carriage return are spaces.
    EXPECT_EQ(parseSongSource("module\v\f\r\n.loop\t\n\tdw .p00\n\tdw 0\n\tdw .loop\n", "s.asm", &editionA).error, "");

    TempDir dir;
    // On Linux a directory can be opened for reading and the failure comes with the first read.
    // The reader must therefore report a read error with the system's reason, and not take it for
    // an empty file.
    std::FILE* folder = std::fopen(dir.path.string().c_str(), "rb");
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(readSongSource(folder, "songs", nullptr).error, "cannot read songs: Is a directory");
    std::fclose(folder);
}

// A quoted literal is code wherever the text's read blocks split it: a
// ";" in it starts no comment, and a control byte in the comment after
// it is read through.
TEST(SongSourceParser, ReadsLiteralsAcrossReadBlocks) {
    // The row starts with two literals that are easy to misread when cut: an escaped double quote
    // and a semicolon in single quotes. The comment behind them has an apostrophe and a control
    // byte, which must be skipped as comment text.
    const std::string head = "module\n.loop\n\tdw .p00\n\tdw 0\n\tdw .loop\n.p00\n\tdw #06f7\n";
    const std::string row = "\tdb \"\\\"\",';',#15,#00,#00,#00,#00,#00 ; it's \x01\n\tdb #ff\n";
    // split is how many bytes of the row come before offset 65,536. At 6 the backslash is the last
    // byte before it and the escaped quote the first after; at 10 the cut falls between the single
    // quote and its semicolon. The range up to 23 covers both literals and the commas after them.
    for (std::size_t split = 1; split < 24; ++split) {
        SCOPED_TRACE(split);
        // The comment line makes up the difference: its two opening characters and the newline are
        // the 3 taken off, so that pad and head together are 65,536 - split bytes long and the row
        // begins exactly there.
        const std::string pad = "; " + std::string(65536 - split - head.size() - 3, 'c') + "\n";
        const ParsedSong parsed = parseSongSource(pad + head + row, "song.asm");
        ASSERT_EQ(parsed.error, "");
        ASSERT_EQ(parsed.song.patterns.size(), 1u);
        const SongRow& read = parsed.song.patterns[0].rows.at(0);
        EXPECT_EQ(read.values[0], 0x22);
        EXPECT_EQ(read.values[1], 0x3b);
        EXPECT_EQ(read.values[2], 0x15);
    }
}

// Over-long lines and tokens are errors whose message stays short; a
// comment of any length is read through.
TEST(SongSourceParser, BoundsLinesAndTokens) {
    const std::string order = "module\n.loop\n\tdw .p00\n\tdw 0\n\tdw .loop\n.p00\n\tdw #06f7\n";  // lines 1 to 7
    const std::string row = "\tdb     #18,#00,#15,#00,#00,#00,#00,#00";
    // Fills the row with spaces to the given length, not counting the newline. The length must be
    // at least that of the row, or the unsigned subtraction would wrap round.
    const auto padded = [&row](std::size_t length) { return row + std::string(length - row.size(), ' ') + "\n"; };
    const std::string ellipsis = "\xE2\x80\xA6";
    // The limit counts the characters before a comment, which is why ten million semicolons after
    // a row pass, while one space too many without a comment does not.
    const std::string tooLong = ": a line of at most 65,536 characters before its comment, found a longer one: ";
    struct Case {
        std::string text;
        std::string error;
    };
    // The pair of 65,536 and 65,537 characters fixes the limit on both sides. A number of 60,000
    // zeros and "ff" is still 255, so leading zeros must not overflow. Quoted text is cut after 40
    // bytes: the row is 38 without its tab, so two of the padding spaces follow, and "dw " leaves
    // room for 37 letters.
    const Case cases[] = {
        {order + padded(65536) + "\tdb #ff\n", ""},
        {order + row + "  ;" + std::string(10000000, ';') + "\n\tdb #ff\n", ""},
        {order + "\tdb #" + std::string(60000, '0') + "ff,0,0,0,0,0,0,0\n\tdb #ff\n", ""},
        {order + padded(65537) + "\tdb #ff\n", "song.asm:8" + tooLong + "\"" + row.substr(1) + "  " + ellipsis + "\""},
        {"module\n.loop\n\tdw " + std::string(100000, 'b') + "\n",
         "song.asm:3" + tooLong + "\"dw " + std::string(37, 'b') + ellipsis + "\""},
        {order + "\tdb #" + std::string(60000, 'f') + ",0,0,0,0,0,0,0\n",
         "song.asm:8: a db value fits 0 to 255, found #" + std::string(39, 'f') + ellipsis},
        {order + "\tdb " + std::string(60000, '!') + ",0,0,0,0,0,0,0\n",
         "song.asm:8: a number, found \"" + std::string(40, '!') + ellipsis + "\""},
        {"module\n.loop\n\tdw .p00 " + std::string(300, '\xB1') + "\n",
         "song.asm:3: an order entry \"dw LABEL\" or the terminator \"dw 0\", found \"dw .p00 " + std::string(32, '\xB1') +
             ellipsis + "\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 80));
        const ParsedSong parsed = parseSongSource(c.text, "song.asm", &editionA);
        EXPECT_EQ(parsed.error, c.error);
        // The bound is in bytes and holds for inputs of many thousands of characters, since the
        // message quotes a short piece and not the whole line or token.
        EXPECT_LT(parsed.error.size(), 160u);
    }
}

// The caps on what cannot be bounded otherwise, each named in its error.
TEST(SongSourceParser, CapsPatternsRowsAndLabels) {
    const std::string order = "module\n.loop\n\tdw .p00\n\tdw 0\n\tdw .loop\n";  // lines 1 to 5
    std::string patterns = order;
    for (int p = 0; p <= 65536; ++p) {
        char label[16];
        std::snprintf(label, sizeof label, ".p%2.2x\n", p);
        patterns += std::string(label) + "\tdw 1\n\tdb #ff\n";
    }
    std::string rows = order + ".p00\n\tdw 1\n";
    for (int r = 0; r <= 65536; ++r) rows += "\tdb     #18,#00,#15,#00,#00,#00,#00,#00\n";
    std::string labels = "module\n.loop\n";
    for (int p = 0; p <= 65536; ++p) {
        char label[24];
        std::snprintf(label, sizeof label, "\tdw .p%2.2x\n", p);
        labels += label;
    }
    std::string missing = "module\n.loop\n";
    for (int p = 0; p <= 65536; ++p) missing += "\tdw .x\n";
    missing += "\tdw 0\n\tdw .loop\n";
    struct Case {
        const std::string* text;
        const char* error;
    };
    const Case cases[] = {
        {&patterns, "song.asm:196614: at most 65,536 patterns, found another: \".p10000\""},
        {&rows, "song.asm:65544: at most 65,536 rows in a pattern, found more"},
        {&labels, "song.asm:65539: at most 65,536 different labels in the order list, found another: \".p10000\""},
        {&missing,
         "song.asm:3: at most 65,536 order positions naming labels the song does not define, found more (\".x\" is one)"},
    };
    for (const Case& c : cases) EXPECT_EQ(parseSongSource(*c.text, "song.asm", &editionA).error, c.error);

    // One fewer of each is read.
    missing.erase(missing.find("\tdw .x\n"), 7);
    const ParsedSong most = parseSongSource(missing, "song.asm", &editionA);
    ASSERT_EQ(most.error, "");
    EXPECT_EQ(most.song.missingEntries.size(), 65536u);
    // The last pattern's label is found from the end, and everything from there on goes, its tempo
    // word and marker included. No edition is passed here, as the end markers tell it.
    patterns.erase(patterns.rfind(".p10000"));
    EXPECT_EQ(parseSongSource(patterns, "song.asm").song.patterns.size(), 65536u);
}

}  // namespace
