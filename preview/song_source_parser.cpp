/*
 * Turns song source text into a Song in one pass, with expect holding the place in the grammar:
 * module label, order entries, loop word, then label, tempo word and rows for each pattern. When a
 * row is due, a line is first tried as a machine-written one; otherwise it is cut into label,
 * directive and operands and checked against that state. Errors go through Parser::fail, which
 * keeps the first and so ends the loop. Order labels are kept as text and become pattern indexes
 * only after the last line, since the patterns stand below the list that names them.
 */
#include "song_source_parser.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

using View = std::string_view;

// One line cut into its label and its directive with operands, as views
// into the text.
struct Line {
    // Held without its colon; a leading dot stays.
    View label;      // empty when the line has none
    View directive;  // "dw", "db" or another word, as written
    // Trimmed of blanks. "1,,2" gives an empty one in the middle, which numberOf refuses.
    std::vector<View> operands;
};

// Drops \r too, so lines ending in CR LF read like those ending in LF. Blanks alone give an empty
// view.
View trimmed(View text) {
    std::size_t first = text.find_first_not_of(" \t\r");
    if (first == View::npos) return {};
    std::size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::string lowered(View text) {
    std::string lower(text);
    // The cast matters: a byte above 127 may be a negative char, for which tolower is undefined.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// word must be in lower case, since only text is lowered. Both must run out together, so "d" and
// "dwx" both differ from "dw".
bool sameWord(View text, const char* word) {
    std::size_t i = 0;
    for (; i < text.size() && word[i] != '\0'; ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != word[i]) return false;
    return i == text.size() && word[i] == '\0';
}

// A label starts in the first column; anything else is indented.
void cutLine(View raw, Line& line) {
    // The comment is cut off first, so a comma or blank inside it cannot split anything.
    View text = raw.substr(0, raw.find(';'));
    // The caller reuses one Line for the whole text, so what the line before left in it must go.
    line.label = {};
    line.directive = {};
    line.operands.clear();
    std::size_t at = 0;
    if (!text.empty() && text[0] != ' ' && text[0] != '\t' && text[0] != '\r') {
        at = text.find_first_of(" \t\r");
        line.label = text.substr(0, at);
        if (!line.label.empty() && line.label.back() == ':') line.label.remove_suffix(1);
        if (at == View::npos) return;
    }
    // at is 0 for an indented line, and otherwise the end of the label with its colon.
    const View rest = trimmed(text.substr(at));
    if (rest.empty()) return;
    const std::size_t space = rest.find_first_of(" \t");
    line.directive = rest.substr(0, space);
    if (space == View::npos) return;
    View operands = rest.substr(space + 1);
    for (;;) {
        const std::size_t comma = operands.find(',');
        // A comma at the end still yields a last, empty operand: "1," gives "1" and "".
        line.operands.push_back(trimmed(operands.substr(0, comma)));
        if (comma == View::npos) break;
        operands.remove_prefix(comma + 1);
    }
}

// 99 is above either base, so the one test digit >= base refuses a character that is no digit and,
// in decimal, the letters a to f (10 to 15).
int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : 99;
}

// A number as pasmo reads it: #ff, $ff, 0xff, 0ffh (a digit first) or decimal.
std::optional<std::uint32_t> numberOf(View text) {
    // A prefix counts only with something after it: a lone "#" stays decimal and is then refused
    // as a digit.
    int base = 10;
    if (text.size() > 1 && (text[0] == '#' || text[0] == '$')) {
        base = 16;
        text.remove_prefix(1);
    } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    } else if (text.size() > 1 && (text.back() == 'h' || text.back() == 'H') && digitValue(text[0]) < 10) {
        // "ffh" does not start with 0 to 9, so it stays decimal and is refused; "0ffh" loses its h
        // and gives 255.
        base = 16;
        text.remove_suffix(1);
    }
    // Eight digits give at most 99999999 in decimal and FFFFFFFF in hex, so the sum below cannot
    // overflow. Leading zeros count toward the eight.
    if (text.empty() || text.size() > 8) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        const int digit = digitValue(c);
        if (digit >= base) return std::nullopt;
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
    }
    if (value > 0xFFFFFFFFu) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

// The pattern number of a label .pNN (hex), or -1.
int patternLabel(View label) {
    // One to four digits may follow the p, so the number is at most 65535: ".p1f" gives 1 * 16 +
    // 15 = 31.
    if (label.size() < 3 || label.size() > 6 || label[0] != '.' || (label[1] != 'p' && label[1] != 'P')) return -1;
    int number = 0;
    for (char c : label.substr(2)) {
        const int digit = digitValue(c);
        if (digit >= 16) return -1;
        number = number * 16 + digit;
    }
    return number;
}

// A row line exactly as xm2korvel writes it ("\tdb     #xx,...", eight
// values, or "\tdb #dd,#xx,...", a drum byte and eight); false for any
// other line, which the general reading then takes.
bool readWrittenRow(View raw, SongRow& row) {
    // Both forms have 39 characters: 4 up to the blank after db, then nine cells of three with
    // eight commas between them (35). Without a drum, four blanks fill the first cell and its
    // comma. A line that keeps a \r has 40 and takes the general path.
    if (raw.size() != 39 || raw.compare(0, 4, "\tdb ") != 0) return false;
    const bool drum = raw[4] == '#';
    if (!drum && raw.compare(4, 4, "    ") != 0) return false;
    std::uint8_t bytes[9];
    // Without a drum bytes[0] stays unset, and nothing below reads it.
    const std::size_t first = drum ? 0 : 1;
    for (std::size_t i = first; i < 9; ++i) {
        const std::size_t at = 4 + 4 * i;  // '#', two digits, then ',' or the end
        const int high = digitValue(raw[at + 1]), low = digitValue(raw[at + 2]);
        // The last cell takes characters 36 to 38, so i < 8 keeps the comma test from reading past
        // the end.
        if (raw[at] != '#' || high > 15 || low > 15 || (i < 8 && raw[at + 3] != ',')) return false;
        bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    // row is filled only once the whole line has matched, so a refused line leaves it as it was.
    row.hasDrum = drum;
    row.drum = drum ? bytes[0] : 0;
    for (std::size_t c = 0; c < 8; ++c) row.values[c] = bytes[c + 1];
    return true;
}

struct Parser {
    // Held by reference, so the name must outlive the parser.
    const std::string& name;
    int lineNumber = 0;
    std::string error;

    bool fail(const std::string& expected) {
        // A later check may fail only because of an earlier one, so it must not replace the first
        // message.
        if (error.empty()) error = name + ":" + std::to_string(lineNumber) + ": " + expected;
        return false;
    }

    // A byte operand of db: 0 to 255.
    bool byteOf(View operand, std::uint8_t& value) {
        const std::optional<std::uint32_t> number = numberOf(operand);
        if (!number) return fail("a number, found \"" + std::string(operand) + "\"");
        if (*number > 255) return fail("a db value fits 0 to 255, found " + std::string(operand));
        value = static_cast<std::uint8_t>(*number);
        return true;
    }
};

}  // namespace

// Takes the stream from where it stands to its end, 64 KiB at a time, and leaves all checking to
// parseSongSource. The stream is not closed here.
ParsedSong readSongSource(std::FILE* in, const std::string& name, const EditionProfile* asked) {
    std::string text;
    char chunk[65536];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0) text.append(chunk, got);
    return parseSongSource(text, name, asked);
}

ParsedSong parseSongSource(const std::string& text, const std::string& name, const EditionProfile* asked) {
    ParsedSong result;
    Song& song = result.song;
    // Negative until an order entry follows .loop, then that entry's index.
    long loopPosition = -1;
    std::vector<std::string> orderLabels;
    Parser parser{name, 0, {}};
    enum class Expect { Module, Order, LoopWord, PatternLabel, TempoWord, Row } expect = Expect::Module;
    // Null until the first end marker. editionLine is then the line of the latest marker, which
    // the message about a differing one names.
    const EditionProfile* edition = nullptr;
    int editionLine = 0;
    bool loopPending = false;
    std::map<int, int> defined;  // pattern number -> line of its label

    const View all = text;
    Line line;
    std::size_t start = 0;
    // The <= lets an empty text, or the empty piece after a final line end, through as one blank
    // line. After the last piece start is past all.size(), which ends the loop.
    while (start <= all.size() && parser.error.empty()) {
        std::size_t end = all.find('\n', start);
        if (end == View::npos) end = all.size();
        const View raw = all.substr(start, end - start);
        start = end + 1;
        ++parser.lineNumber;
        SongRow written;
        if (expect == Expect::Row && readWrittenRow(raw, written)) {
            song.patterns.back().rows.push_back(written);
            continue;
        }
        cutLine(raw, line);
        if (line.label.empty() && line.directive.empty()) {
            if (end == text.size()) break;
            continue;
        }

        // Labels.
        if (!line.label.empty()) {
            const View label = line.label;
            if (expect == Expect::Module && sameWord(label, "module")) {
                expect = Expect::Order;
            } else if (expect == Expect::Order && sameWord(label, ".loop") && loopPosition < 0) {
                // .loop may stand on a line of its own, so its position is fixed only when the
                // next entry is read.
                loopPending = true;
            } else if (expect == Expect::PatternLabel && patternLabel(label) >= 0) {
                const int number = patternLabel(label);
                if (defined.count(number) != 0)
                    parser.fail("a new pattern label, found " + std::string(label) + " a second time (first on line " +
                                std::to_string(defined[number]) + ")");
                defined[number] = parser.lineNumber;
                song.patterns.push_back({std::string(label), 0, {}});
                expect = Expect::TempoWord;
            } else {
                const char* wanted = expect == Expect::Module ? "the label \"module\"" :
                                     expect == Expect::Order  ? "an order entry \"dw .pNN\" or \".loop\"" :
                                     expect == Expect::PatternLabel ? "a pattern label \".pNN\"" :
                                     expect == Expect::Row ? "a row or the end-of-pattern marker" : "a dw line";
                parser.fail(std::string(wanted) + ", found the label \"" + std::string(line.label) + "\"");
                break;
            }
            // A directive on the label's own line is read below under the state the label has just
            // set, so "module dw .p00" works as two lines would.
            if (line.directive.empty()) continue;
        }

        const bool dw = sameWord(line.directive, "dw");
        if (!dw && !sameWord(line.directive, "db")) {
            parser.fail("a dw or db line, found \"" + std::string(trimmed(raw)) + "\"");
            break;
        }
        if (line.operands.empty() || (line.operands.size() == 1 && line.operands[0].empty())) {
            parser.fail("a value after " + lowered(line.directive));
            break;
        }
        switch (expect) {
        case Expect::Module:
            parser.fail("the label \"module\" before any data");
            break;
        case Expect::Order:
            if (!dw || line.operands.size() != 1) {
                parser.fail("an order entry \"dw .pNN\" or the terminator \"dw 0\"");
                break;
            }
            if (patternLabel(line.operands[0]) >= 0) {
                // The size before the entry is added is its index: with two entries read, the loop
                // position becomes 2.
                if (loopPending) loopPosition = static_cast<long>(orderLabels.size());
                loopPending = false;
                orderLabels.emplace_back(line.operands[0]);
            } else if (numberOf(line.operands[0]) == 0u) {
                // With no entries both checks fail, and the first message stands.
                if (orderLabels.empty()) parser.fail("at least one order entry before \"dw 0\"");
                if (loopPosition < 0) parser.fail("a \".loop\" label before one of the order entries");
                expect = Expect::LoopWord;
            } else {
                parser.fail("an order entry \"dw .pNN\" or the terminator \"dw 0\", found \"" + std::string(line.operands[0]) +
                            "\"");
            }
            break;
        case Expect::LoopWord:
            if (!dw || line.operands.size() != 1 || !sameWord(line.operands[0], ".loop"))
                parser.fail("\"dw .loop\" after the order list's \"dw 0\"");
            expect = Expect::PatternLabel;
            break;
        case Expect::PatternLabel:
            parser.fail("a pattern label \".pNN\" before its tempo word");
            break;
        case Expect::TempoWord: {
            if (!dw || line.operands.size() != 1) {
                parser.fail("the pattern's tempo word \"dw #nnnn\"");
                break;
            }
            const std::optional<std::uint32_t> word = numberOf(line.operands[0]);
            if (!word) parser.fail("the pattern's tempo word, a number, found \"" + std::string(line.operands[0]) + "\"");
            else if (*word > 0xFFFF) parser.fail("a dw value fits 0 to 65535, found " + std::string(line.operands[0]));
            else song.patterns.back().tempoWord = static_cast<std::uint16_t>(*word);
            expect = Expect::Row;
            break;
        }
        case Expect::Row: {
            if (dw) {
                parser.fail("a row \"db\" line or the end-of-pattern marker");
                break;
            }
            const std::size_t count = line.operands.size();
            // A lone operand is taken as the end marker, never as a row; a pattern may therefore
            // end without any rows.
            if (count == 1) {
                std::uint8_t marker = 0;
                if (!parser.byteOf(line.operands[0], marker)) break;
                if (marker != 0xFF && marker != 0x01) {
                    parser.fail("the end-of-pattern marker #ff (edition A) or #01 (edition B), found " +
                                std::string(line.operands[0]));
                    break;
                }
                const EditionProfile* found = marker == 0xFF ? &editionA : &editionB;
                // The first marker settles the edition and each later one must agree. The two
                // profiles are told apart by address.
                if (edition != nullptr && edition != found) {
                    parser.fail(std::string("the end-of-pattern marker of edition ") + edition->name +
                                " as on line " + std::to_string(editionLine) + ", found edition " +
                                found->name + "'s " + std::string(line.operands[0]));
                    break;
                }
                edition = found;
                editionLine = parser.lineNumber;
                expect = Expect::PatternLabel;
                break;
            }
            if (count != 8 && count != 9) {
                // Above 8 operands the first is taken for the drum byte and left out: 11 operands
                // are reported as 10, but 5 as 5.
                parser.fail("a row needs 8 note values, found " + std::to_string(count < 8 ? count : count - 1));
                break;
            }
            SongRow row{count == 9, 0, {}};
            std::size_t at = 0;
            // at moves past the drum byte when there is one, so the values come from operands 1 to
            // 8 of nine, or 0 to 7 of eight.
            if (row.hasDrum && !parser.byteOf(line.operands[at++], row.drum)) break;
            for (std::uint8_t& value : row.values)
                if (!parser.byteOf(line.operands[at++], value)) break;
            song.patterns.back().rows.push_back(row);
            break;
        }
        }
    }

    if (parser.error.empty()) {
        // What is missing would stand on the line after the last.
        const long lineEnds = std::count(text.begin(), text.end(), '\n');
        // A text of one line gives 2 either way: one line end plus 1, or no line end plus 2.
        parser.lineNumber = static_cast<int>(lineEnds + (text.empty() || text.back() == '\n' ? 1 : 2));
        if (expect == Expect::Module) parser.fail("the label \"module\"; the file holds no song");
        else if (expect == Expect::Order || expect == Expect::LoopWord) parser.fail("the end of the order list, \"dw 0\" and \"dw .loop\"");
        else if (expect != Expect::PatternLabel) parser.fail("the end of the last pattern, its end-of-pattern marker");
    }
    // This error and the next concern the whole song, so they are set without fail and carry no
    // line number.
    if (parser.error.empty() && edition != nullptr && asked != nullptr && asked != edition)
        parser.error = name + " is a song source of edition " + edition->name +
                       " (its end markers say so), not of edition " + asked->name;
    if (parser.error.empty() && edition == nullptr && asked == nullptr)
        parser.error = name + " has no pattern whose end marker tells its edition: give --edition a or b";
    result.error = parser.error;
    song.edition = edition != nullptr ? edition : asked;
    if (!result.error.empty()) return result;
    std::unordered_map<std::string, std::uint32_t> patternOf;
    // The key is the label's exact text, so an order entry .p0A does not find a pattern written
    // .p0a.
    for (std::size_t p = 0; p < song.patterns.size(); ++p) patternOf.emplace(song.patterns[p].label, static_cast<std::uint32_t>(p));
    std::unordered_map<std::string, std::size_t> undefinedOf;
    for (const std::string& label : orderLabels) {
        const auto found = patternOf.find(label);
        if (found == patternOf.end()) {
            // emplace keeps the index of a name already listed, so each undefined name is listed
            // once while every position using it gets an entry. The order .p00, .p05, .p05 with
            // only .p00 defined gives one name and the entries {1, 0} and {2, 0}.
            const auto named = undefinedOf.emplace(label, song.undefinedLabels.size());
            if (named.second) song.undefinedLabels.push_back(label);
            song.missingEntries.push_back({song.order.size(), named.first->second});
        }
        // noPattern holds the place of an undefined entry, so later positions, and the loop
        // position, still match the order list.
        song.order.push_back(found == patternOf.end() ? noPattern : found->second);
    }
    // Not negative here: a list that ends without a .loop entry, or does not end at all, has
    // already returned an error.
    song.loopPosition = static_cast<std::size_t>(loopPosition);
    return result;
}
