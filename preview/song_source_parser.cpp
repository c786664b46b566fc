#include "song_source_parser.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <vector>

namespace {

// One line cut into its label and its directive with operands.
struct Line {
    std::string label;      // empty when the line has none
    std::string directive;  // "dw", "db" or empty, in lower case
    std::vector<std::string> operands;
};

std::string trimmed(const std::string& text) {
    std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    std::size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::string lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A label starts in the first column; anything else is indented.
Line cutLine(const std::string& raw) {
    std::string text = raw.substr(0, raw.find(';'));
    if (!text.empty() && text.back() == '\r') text.pop_back();
    Line line;
    std::size_t at = 0;
    if (!text.empty() && text[0] != ' ' && text[0] != '\t') {
        at = text.find_first_of(" \t");
        line.label = text.substr(0, at);
        if (!line.label.empty() && line.label.back() == ':') line.label.pop_back();
        if (at == std::string::npos) return line;
    }
    const std::string rest = trimmed(text.substr(at));
    if (rest.empty()) return line;
    const std::size_t space = rest.find_first_of(" \t");
    line.directive = lowered(rest.substr(0, space));
    if (space == std::string::npos) return line;
    std::string operand;
    for (char c : rest.substr(space + 1) + ",") {
        if (c == ',') {
            line.operands.push_back(trimmed(operand));
            operand.clear();
        } else {
            operand += c;
        }
    }
    return line;
}

bool allOf(const std::string& text, const char* digits) {
    return !text.empty() && text.find_first_not_of(digits) == std::string::npos;
}

// A number as pasmo reads it: #ff, $ff, 0xff, 0ffh (a digit first) or decimal.
std::optional<std::uint32_t> numberOf(const std::string& operand) {
    const std::string text = lowered(operand);
    std::string digits;
    int base = 16;
    if (text.size() > 1 && (text[0] == '#' || text[0] == '$'))
        digits = text.substr(1);
    else if (text.size() > 2 && text.compare(0, 2, "0x") == 0)
        digits = text.substr(2);
    else if (text.size() > 1 && text.back() == 'h' && std::isdigit(static_cast<unsigned char>(text[0])))
        digits = text.substr(0, text.size() - 1);
    else {
        digits = text;
        base = 10;
    }
    if (!allOf(digits, base == 16 ? "0123456789abcdef" : "0123456789") || digits.size() > 8) return std::nullopt;
    const std::uint64_t value = std::stoull(digits, nullptr, base);
    if (value > 0xFFFFFFFFu) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

// The pattern number of a label .pNN (hex), or -1.
int patternLabel(const std::string& label) {
    const std::string text = lowered(label);
    if (text.size() < 3 || text.compare(0, 2, ".p") != 0 || !allOf(text.substr(2), "0123456789abcdef") ||
        text.size() > 6)
        return -1;
    return static_cast<int>(std::stoul(text.substr(2), nullptr, 16));
}

struct Parser {
    const std::string& name;
    int lineNumber = 0;
    std::string error;

    bool fail(const std::string& expected) {
        if (error.empty()) error = name + ":" + std::to_string(lineNumber) + ": " + expected;
        return false;
    }

    // A byte operand of db: 0 to 255.
    bool byteOf(const std::string& operand, std::uint8_t& value) {
        const std::optional<std::uint32_t> number = numberOf(operand);
        if (!number) return fail("a number, found \"" + operand + "\"");
        if (*number > 255) return fail("a db value fits 0 to 255, found " + operand);
        value = static_cast<std::uint8_t>(*number);
        return true;
    }
};

}  // namespace

ParsedSong parseSongSource(const std::string& text, const std::string& name) {
    ParsedSong result;
    Song& song = result.song;
    song.loopPosition = -1;
    Parser parser{name, 0, {}};
    enum class Expect { Module, Order, LoopWord, PatternLabel, TempoWord, Row } expect = Expect::Module;
    std::optional<Edition> edition;
    int editionLine = 0;
    std::vector<std::string> orderLabels;
    bool loopPending = false;
    std::map<int, int> defined;  // pattern number -> line of its label

    std::size_t start = 0;
    while (start <= text.size() && parser.error.empty()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string raw = text.substr(start, end - start);
        start = end + 1;
        ++parser.lineNumber;
        const Line line = cutLine(raw);
        if (line.label.empty() && line.directive.empty()) {
            if (end == text.size()) break;
            continue;
        }

        // Labels.
        if (!line.label.empty()) {
            const std::string label = lowered(line.label);
            if (expect == Expect::Module && label == "module") {
                expect = Expect::Order;
            } else if (expect == Expect::Order && label == ".loop" && song.loopPosition < 0) {
                loopPending = true;
            } else if (expect == Expect::PatternLabel && patternLabel(label) >= 0) {
                const int number = patternLabel(label);
                if (defined.count(number) != 0)
                    parser.fail("a new pattern label, found .p" + line.label.substr(2) + " a second time (first on line " +
                                std::to_string(defined[number]) + ")");
                defined[number] = parser.lineNumber;
                song.patterns.push_back({number, 0, {}});
                expect = Expect::TempoWord;
            } else {
                const char* wanted = expect == Expect::Module ? "the label \"module\"" :
                                     expect == Expect::Order  ? "an order entry \"dw .pNN\" or \".loop\"" :
                                     expect == Expect::PatternLabel ? "a pattern label \".pNN\"" :
                                     expect == Expect::Row ? "a row or the end-of-pattern marker" : "a dw line";
                parser.fail(std::string(wanted) + ", found the label \"" + line.label + "\"");
                break;
            }
            if (line.directive.empty()) continue;
        }

        if (line.directive != "dw" && line.directive != "db") {
            parser.fail("a dw or db line, found \"" + trimmed(raw) + "\"");
            break;
        }
        const bool dw = line.directive == "dw";
        if (line.operands.empty() || (line.operands.size() == 1 && line.operands[0].empty())) {
            parser.fail("a value after " + line.directive);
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
                if (loopPending) song.loopPosition = static_cast<int>(song.order.size());
                loopPending = false;
                song.order.push_back(patternLabel(line.operands[0]));
            } else if (numberOf(line.operands[0]) == 0u) {
                if (song.order.empty()) parser.fail("at least one order entry before \"dw 0\"");
                if (song.loopPosition < 0) parser.fail("a \".loop\" label before one of the order entries");
                expect = Expect::LoopWord;
            } else {
                parser.fail("an order entry \"dw .pNN\" or the terminator \"dw 0\", found \"" + line.operands[0] + "\"");
            }
            break;
        case Expect::LoopWord:
            if (!dw || line.operands.size() != 1 || lowered(line.operands[0]) != ".loop")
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
            if (!word) parser.fail("the pattern's tempo word, a number, found \"" + line.operands[0] + "\"");
            else if (*word > 0xFFFF) parser.fail("a dw value fits 0 to 65535, found " + line.operands[0]);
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
            if (count == 1) {
                std::uint8_t marker = 0;
                if (!parser.byteOf(line.operands[0], marker)) break;
                if (marker != 0xFF && marker != 0x01) {
                    parser.fail("the end-of-pattern marker #ff (edition A) or #01 (edition B), found " + line.operands[0]);
                    break;
                }
                const Edition found = marker == 0xFF ? Edition::A : Edition::B;
                if (edition && *edition != found) {
                    parser.fail(std::string("the end-of-pattern marker of edition ") + editionName(*edition) +
                                " as on line " + std::to_string(editionLine) + ", found edition " +
                                editionName(found) + "'s " + line.operands[0]);
                    break;
                }
                edition = found;
                editionLine = parser.lineNumber;
                expect = Expect::PatternLabel;
                break;
            }
            if (count != 8 && count != 9) {
                parser.fail("a row needs 8 note values, found " + std::to_string(count < 8 ? count : count - 1));
                break;
            }
            SongRow row{count == 9, 0, {}};
            std::size_t at = 0;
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
        parser.lineNumber = static_cast<int>(lineEnds + (text.empty() || text.back() == '\n' ? 1 : 2));
        if (expect == Expect::Module) parser.fail("the label \"module\"; the file holds no song");
        else if (expect == Expect::Order || expect == Expect::LoopWord) parser.fail("the end of the order list, \"dw 0\" and \"dw .loop\"");
        else if (expect != Expect::PatternLabel) parser.fail("the end of the last pattern, its end-of-pattern marker");
    }
    result.error = parser.error;
    result.editionKnown = edition.has_value();
    song.edition = edition.value_or(Edition::A);
    return result;
}
