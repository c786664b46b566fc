#include "song_source_parser.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string_view>
#include <vector>

#include "line_reader.h"
#include "pasmo_tokens.h"
#include "pattern_label.h"
#include "shown_text.h"
#include "song_source_text.h"

namespace {

using View = std::string_view;

// Bounds on what a song source may hold, so that the song read takes at
// most as much memory as the text and 32 MiB more, whatever the text:
// xm2korvel writes at most 65,535 patterns of at most 256 rows, labels of
// at most six characters and at most 256 order positions.
constexpr std::size_t longestLabel = 256;
constexpr std::size_t mostPatterns = 65536;
constexpr std::size_t mostRows = 65536;
constexpr std::size_t mostPositions = 16777216;
constexpr std::size_t mostOrderLabels = 65536;
constexpr std::uint64_t mostMissingPositions = 65536;
constexpr std::size_t quotedLength = 40;  // characters of the input an error shows

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

bool isLabel(View text) {
    if (text.empty() || !isWordStart(text[0])) return false;
    for (const char c : text)
        if (!isWordCharacter(c)) return false;
    return true;
}

char lowered(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool isWord(View word, View lower) {
    if (word.size() != lower.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (lowered(word[i]) != lower[i]) return false;
    return true;
}

enum class Data { None, Bytes, Words };

// db and its synonyms defb and defm, dw and defw, in any case.
Data dataDirective(View word) {
    if (isWord(word, "db") || isWord(word, "defb") || isWord(word, "defm")) return Data::Bytes;
    if (isWord(word, "dw") || isWord(word, "defw")) return Data::Words;
    return Data::None;
}

View trimmed(View text) {
    std::size_t first = 0, last = text.size();
    while (first < last && isSpace(text[first])) ++first;
    while (last > first && isSpace(text[last - 1])) --last;
    return text.substr(first, last - first);
}

View withoutIndent(View text) {
    std::size_t first = 0;
    while (first < text.size() && isSpace(text[first])) ++first;
    return text.substr(first);
}

std::string quoted(View text) { return "\"" + shownText(text, quotedLength) + "\""; }

std::string withCommas(std::uint64_t value) {
    std::string digits = std::to_string(value);
    for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits;
}

// What an operand that is no number was found to be, for a message:
// an expression, or the operand itself.
std::string notANumber(View operand) { return (isExpression(operand) ? "an expression: " : "") + quoted(operand); }

// A line's code cut into its label, its directive and its operands,
// as views into the line.
struct Statement {
    View text;       // the code without the spaces around it
    View label;      // empty when the line defines none
    View directive;  // db, dw or a synonym as written; empty when the line has none
    bool words;      // the directive is dw or defw
    std::size_t operandCount;
    std::array<View, 10> operands;  // the first ten, each without the spaces around it
};

// The first comma in text that stands outside quoted literals, or npos.
std::size_t commaIn(View text) {
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == ',') return at;
        if ((text[at] == '\'' || text[at] == '"') && (at == 0 || !isWordCharacter(text[at - 1])))
            at = literalEnd(text, at) - 1;
    }
    return View::npos;
}

enum class Cut { Statement, Other, Definition };

// A line's code as a label, a data directive and its operands; Other for
// any other line, and Definition for a label that equ or defl defines
// (the word is left in statement.directive).
Cut cutStatement(View code, Statement& statement) {
    const View text = trimmed(code);
    statement.text = text;
    statement.label = statement.directive = {};
    statement.words = false;
    statement.operandCount = 0;
    std::size_t at = 0;
    const auto word = [&text, &at] {
        const std::size_t start = at;
        if (at < text.size() && isWordStart(text[at]))
            while (++at < text.size() && isWordCharacter(text[at])) {
            }
        return text.substr(start, at - start);
    };
    const auto skipSpaces = [&text, &at] {
        while (at < text.size() && isSpace(text[at])) ++at;
    };
    if (text.empty()) return Cut::Statement;
    View first = word();
    if (first.empty()) return Cut::Other;
    Data data = dataDirective(first);
    if (data == Data::None) {
        statement.label = first;
        skipSpaces();
        if (at < text.size() && text[at] == ':') {
            ++at;
            skipSpaces();
        }
        if (at == text.size()) return Cut::Statement;
        first = word();
        data = dataDirective(first);
        if (data == Data::None) {
            if (!isWord(first, "equ") && !isWord(first, "defl")) return Cut::Other;
            statement.directive = first;
            return Cut::Definition;
        }
    }
    statement.directive = first;
    statement.words = data == Data::Words;
    if (at < text.size() && !isSpace(text[at])) return Cut::Other;
    View operands = trimmed(text.substr(at));
    if (operands.empty()) return Cut::Statement;
    for (;;) {
        const std::size_t comma = commaIn(operands);
        if (statement.operandCount < statement.operands.size())
            statement.operands[statement.operandCount] = trimmed(operands.substr(0, comma));
        ++statement.operandCount;
        if (comma == View::npos) return Cut::Statement;
        operands.remove_prefix(comma + 1);
    }
}

enum class Expect { Module, Order, LoopWord, PatternLabel, TempoWord, Row };

// A label the order list names or a pattern defines. Its text is kept
// once, as the key of Parser::slotOfName, or not at all for a label as
// xm2korvel writes it; the song takes it when the text ends.
struct LabelSlot {
    std::uint32_t pattern = noPattern;        // the pattern it labels, once defined
    std::uint32_t writtenNumber = noPattern;  // the pattern number of a label as xm2korvel writes it
    std::uint64_t definedOn = 0;              // the line defining it; 0 while undefined
    std::uint64_t firstNamedOn = 0;           // the line of the first order entry naming it
};

struct Parser {
    std::string name;  // the file, as messages show it
    const EditionProfile* asked = nullptr;
    LineReader reader;
    std::string error;
    Song song{};
    Expect expect = Expect::Module;
    std::uint64_t moduleLine = 0;
    std::uint64_t loopLine = 0;
    bool loopPending = false;  // .loop stands before the next order entry
    std::size_t loopPosition = 0;
    std::vector<std::uint32_t> order;  // label slots in position order; their patterns once resolved
    std::vector<LabelSlot> slots;
    std::vector<std::uint32_t> slotOfNumber;  // labels as xm2korvel writes them, by pattern number
    std::map<std::string, std::uint32_t, std::less<>> slotOfName;  // every other label
    const EditionProfile* edition = nullptr;
    std::uint64_t editionLine = 0;
    // The pattern being read, kept apart until its end marker.
    std::uint16_t openTempo = 0;
    std::vector<SongRow> openRows;
    // A label among a pattern's rows, refused on what follows it: rows
    // (pasmo takes a label there, the song data has no place for one) or
    // anything else (the pattern lacks its end marker).
    std::string rowLabel;
    std::uint64_t rowLabelLine = 0;

    bool fail(const std::string& expected) {
        error = name + ":" + std::to_string(reader.lineNumber) + ": " + expected;
        return false;
    }

    bool failAgain(View label, std::uint64_t firstLine) {
        return fail("a new label, found " + quoted(label) + " a second time (first on line " + std::to_string(firstLine) +
                    ")");
    }
};

std::string slotName(const Parser& parser, std::uint32_t slot) {
    if (parser.slots[slot].writtenNumber != noPattern)
        return patternLabel(static_cast<std::uint16_t>(parser.slots[slot].writtenNumber));
    for (const auto& named : parser.slotOfName)
        if (named.second == slot) return named.first;
    return {};
}

// The slot of a label, made when it has none and fewer than mostSlots
// exist; noPattern when it has none and no more may be made.
std::uint32_t slotOf(Parser& parser, View label, std::size_t mostSlots) {
    const auto made = static_cast<std::uint32_t>(parser.slots.size());
    const long number = patternNumberOf(label);
    if (number >= 0) {
        if (parser.slotOfNumber.empty()) parser.slotOfNumber.assign(mostPatterns, noPattern);
        std::uint32_t& slot = parser.slotOfNumber[static_cast<std::size_t>(number)];
        if (slot != noPattern || made >= mostSlots) return slot;
        slot = made;
        parser.slots.emplace_back();
        parser.slots.back().writtenNumber = static_cast<std::uint32_t>(number);
        return slot;
    }
    const auto found = parser.slotOfName.find(label);
    if (found != parser.slotOfName.end()) return found->second;
    if (made >= mostSlots) return noPattern;
    parser.slotOfName.emplace(std::string(label), made);
    parser.slots.emplace_back();
    return made;
}

bool checkLabelLength(Parser& parser, View label) {
    if (label.size() <= longestLabel) return true;
    return parser.fail("a label of at most " + std::to_string(longestLabel) + " characters, found one of " +
                       withCommas(label.size()) + ": " + quoted(label));
}

bool openPattern(Parser& parser, View label) {
    if (label == orderListLabel) return parser.failAgain(label, parser.moduleLine);
    if (label == loopLabel) return parser.failAgain(label, parser.loopLine);
    LabelSlot& slot = parser.slots[slotOf(parser, label, SIZE_MAX)];
    if (slot.definedOn != 0) return parser.failAgain(label, slot.definedOn);
    if (parser.song.patterns.size() == mostPatterns)
        return parser.fail("at most " + withCommas(mostPatterns) + " patterns, found another: " + quoted(label));
    slot.definedOn = parser.reader.lineNumber;
    slot.pattern = static_cast<std::uint32_t>(parser.song.patterns.size());
    parser.openRows.clear();
    parser.expect = Expect::TempoWord;
    return true;
}

// What a label line may be where the parser stands.
const char* labelExpected(Expect expect) {
    switch (expect) {
    case Expect::Module: return "the label \"module\"";
    case Expect::Order: return "an order entry \"dw LABEL\" or the label \".loop\"";
    case Expect::LoopWord: return "\"dw .loop\" after the order list's \"dw 0\"";
    case Expect::PatternLabel: return "a pattern label or the end of the file";
    case Expect::TempoWord: return "the pattern's tempo word \"dw N\"";
    case Expect::Row: break;
    }
    return "a row or the end-of-pattern marker";
}

// A label that pasmo reads as another word, where a label stands.
bool failReserved(Parser& parser, const std::string& expected, View label) {
    return parser.fail(expected + ", found the " + wordKindName(reservedWord(label)) + " " + quoted(label));
}

// The label among rows, refused now that what follows it is known:
// rows is true when that is a row or an end marker.
bool failRowLabel(Parser& parser, bool rows) {
    parser.reader.lineNumber = parser.rowLabelLine;
    return parser.fail(std::string(labelExpected(Expect::Row)) + ", found " +
                       (rows ? "a label inside the pattern: " : "the label ") + quoted(parser.rowLabel));
}

bool takeLabel(Parser& parser, const Statement& statement) {
    const View label = statement.label;
    if (!checkLabelLength(parser, label)) return false;
    if (reservedWord(label) != WordKind::None) return failReserved(parser, labelExpected(parser.expect), label);
    const auto found = [label] { return ", found the label " + quoted(label); };
    switch (parser.expect) {
    case Expect::Module:
        if (label != orderListLabel) return parser.fail("the label \"module\"" + found());
        parser.moduleLine = parser.reader.lineNumber;
        parser.expect = Expect::Order;
        return true;
    case Expect::Order:
        if (label == orderListLabel) return parser.failAgain(label, parser.moduleLine);
        if (label != loopLabel) return parser.fail("an order entry \"dw LABEL\" or the label \".loop\"" + found());
        if (parser.loopLine != 0) return parser.failAgain(label, parser.loopLine);
        parser.loopLine = parser.reader.lineNumber;
        parser.loopPending = true;
        return true;
    case Expect::LoopWord:
        return parser.fail("\"dw .loop\" after the order list's \"dw 0\"" + found());
    case Expect::PatternLabel:
        return openPattern(parser, label);
    case Expect::TempoWord:
        return parser.fail("the pattern's tempo word \"dw N\"" + found());
    case Expect::Row:
        break;
    }
    parser.rowLabel.assign(label.data(), label.size());
    parser.rowLabelLine = parser.reader.lineNumber;
    if (statement.directive.empty()) return true;
    return failRowLabel(parser, !statement.words);
}

bool takeOrderWord(Parser& parser, const Statement& statement, bool dw) {
    const auto wanted = [&statement] {
        return "an order entry \"dw LABEL\" or the terminator \"dw 0\", found " + quoted(statement.text);
    };
    if (!dw || statement.operandCount != 1) return parser.fail(wanted());
    const View operand = statement.operands[0];
    if (isLabel(operand)) {
        if (!checkLabelLength(parser, operand)) return false;
        if (operand == orderListLabel || operand == loopLabel)
            return parser.fail("an order entry naming a pattern, found " + quoted(statement.text));
        if (reservedWord(operand) != WordKind::None)
            return failReserved(parser, "an order entry naming a pattern", operand);
        if (parser.order.size() == mostPositions)
            return parser.fail("at most " + withCommas(mostPositions) + " order positions, found more");
        const std::uint32_t slot = slotOf(parser, operand, mostOrderLabels);
        if (slot == noPattern)
            return parser.fail("at most " + withCommas(mostOrderLabels) + " different labels in the order list, found another: " +
                               quoted(operand));
        LabelSlot& named = parser.slots[slot];
        if (named.firstNamedOn == 0) named.firstNamedOn = parser.reader.lineNumber;
        if (parser.loopPending) parser.loopPosition = parser.order.size();
        parser.loopPending = false;
        parser.order.push_back(slot);
        return true;
    }
    const std::int64_t number = numberOf(operand);
    if (number < 0 && isExpression(operand))
        return parser.fail("an order entry \"dw LABEL\" or the terminator \"dw 0\", found " + notANumber(operand));
    if (number != 0) return parser.fail(wanted());
    if (parser.order.empty()) return parser.fail("at least one order entry before \"dw 0\"");
    if (parser.loopLine == 0 || parser.loopPending)
        return parser.fail("a \".loop\" label before one of the order entries");
    parser.expect = Expect::LoopWord;
    return true;
}

// A db operand: 0 to 255.
bool byteOf(Parser& parser, View operand, std::uint8_t& value) {
    if (operand.empty()) return parser.fail("a number, found nothing");
    const std::int64_t number = numberOf(operand);
    if (number < 0) return parser.fail("a number, found " + notANumber(operand));
    if (number > 255) return parser.fail("a db value fits 0 to 255, found " + shownText(operand, quotedLength));
    value = static_cast<std::uint8_t>(number);
    return true;
}

bool takeEndMarker(Parser& parser, View operand) {
    std::uint8_t marker = 0;
    if (!byteOf(parser, operand, marker)) return false;
    if (marker != editionA.endMarker && marker != editionB.endMarker)
        return parser.fail("the end-of-pattern marker #ff (edition A) or #01 (edition B), found " +
                           shownText(operand, quotedLength));
    const EditionProfile* found = marker == editionA.endMarker ? &editionA : &editionB;
    if (parser.edition != nullptr && parser.edition != found)
        return parser.fail(std::string("the end-of-pattern marker of edition ") + parser.edition->name + " as on line " +
                           std::to_string(parser.editionLine) + ", found edition " + found->name + "'s " +
                           shownText(operand, quotedLength));
    if (parser.edition == nullptr) {
        if (parser.asked != nullptr && parser.asked != found) {
            parser.error = parser.name + " is a song source of edition " + found->name +
                           " (its end markers say so), not of edition " + parser.asked->name;
            return false;
        }
        parser.edition = found;
        parser.editionLine = parser.reader.lineNumber;
    }
    parser.song.patterns.push_back(
        {std::string(), parser.openTempo, std::vector<SongRow>(parser.openRows.begin(), parser.openRows.end())});
    parser.expect = Expect::PatternLabel;
    return true;
}

bool addRow(Parser& parser, const SongRow& row) {
    if (parser.openRows.size() == mostRows)
        return parser.fail("at most " + withCommas(mostRows) + " rows in a pattern, found more");
    parser.openRows.push_back(row);
    return true;
}

bool takeRow(Parser& parser, const Statement& statement) {
    const std::size_t count = statement.operandCount;
    if (count == 1) return takeEndMarker(parser, statement.operands[0]);
    if (count < 8) return parser.fail("a row needs 8 note values, found " + withCommas(count));
    if (count > 9)
        return parser.fail("a row needs 8 note values, or a drum byte and 8, found " + withCommas(count) + " values");
    SongRow row{count == 9, 0, {}};
    std::size_t at = 0;
    if (row.hasDrum && !byteOf(parser, statement.operands[at++], row.drum)) return false;
    for (std::uint8_t& value : row.values)
        if (!byteOf(parser, statement.operands[at++], value)) return false;
    return addRow(parser, row);
}

bool takeStatement(Parser& parser, const Statement& statement) {
    const bool dw = statement.words;
    if (statement.operandCount == 0) return parser.fail(std::string("a value after ") + (dw ? "dw" : "db"));
    const auto found = [&statement] { return ", found " + quoted(statement.text); };
    switch (parser.expect) {
    case Expect::Module:
        return parser.fail("the label \"module\" before any data" + found());
    case Expect::Order:
        return takeOrderWord(parser, statement, dw);
    case Expect::LoopWord:
        if (!dw || statement.operandCount != 1 || statement.operands[0] != loopLabel)
            return parser.fail("\"dw .loop\" after the order list's \"dw 0\"" + found());
        parser.expect = Expect::PatternLabel;
        return true;
    case Expect::PatternLabel:
        return parser.fail("a pattern label (such as \".p00\") before its tempo word" + found());
    case Expect::TempoWord: {
        if (!dw || statement.operandCount != 1) return parser.fail("the pattern's tempo word \"dw N\"" + found());
        const View operand = statement.operands[0];
        const std::int64_t word = numberOf(operand);
        if (word < 0) return parser.fail("the pattern's tempo word, a number, found " + notANumber(operand));
        if (word > 0xFFFF) return parser.fail("a dw value fits 0 to 65535, found " + shownText(operand, quotedLength));
        parser.openTempo = static_cast<std::uint16_t>(word);
        parser.expect = Expect::Row;
        return true;
    }
    case Expect::Row:
        break;
    }
    if (dw) return parser.fail("a row \"db\" line or the end-of-pattern marker" + found());
    return takeRow(parser, statement);
}

// What the end of the text leaves to check: a song whole up to its last
// pattern's end marker, and its edition known.
bool checkEnd(Parser& parser) {
    if (parser.rowLabelLine != 0) return failRowLabel(parser, false);
    ++parser.reader.lineNumber;  // what is missing would stand on the line after the last
    const char* const atEnd = ", found the end of the file";
    switch (parser.expect) {
    case Expect::Module:
        return parser.fail(std::string("the label \"module\"") + atEnd);
    case Expect::Order:
    case Expect::LoopWord:
        return parser.fail(std::string("the end of the order list, \"dw 0\" and \"dw .loop\"") + atEnd);
    case Expect::TempoWord:
    case Expect::Row:
        return parser.fail(std::string("the end of the last pattern, its end-of-pattern marker") + atEnd);
    case Expect::PatternLabel:
        break;
    }
    if (parser.edition == nullptr && parser.asked == nullptr) {
        parser.error = parser.name + " has no pattern whose end marker tells its edition: give --edition a or b";
        return false;
    }
    return true;
}

// The order resolved to patterns. The positions whose label no pattern
// defines: each label once in Song::undefinedLabels, in the order the
// positions first name them.
bool resolveOrder(Parser& parser) {
    std::vector<std::uint32_t> undefinedOf(parser.slots.size(), noPattern);
    std::uint64_t missing = 0;
    std::uint32_t undefinedCount = 0;
    std::uint32_t firstMissing = noPattern;
    for (const std::uint32_t slot : parser.order) {
        if (parser.slots[slot].pattern != noPattern) continue;
        ++missing;
        if (firstMissing == noPattern) firstMissing = slot;
        if (undefinedOf[slot] == noPattern) undefinedOf[slot] = undefinedCount++;
    }
    if (missing > mostMissingPositions) {
        parser.reader.lineNumber = parser.slots[firstMissing].firstNamedOn;
        return parser.fail("at most " + withCommas(mostMissingPositions) +
                           " order positions naming labels the song does not define, found more (" +
                           quoted(slotName(parser, firstMissing)) + " is one)");
    }
    Song& song = parser.song;
    song.missingEntries.reserve(static_cast<std::size_t>(missing));
    for (std::size_t position = 0; position < parser.order.size(); ++position) {
        const std::uint32_t slot = parser.order[position];
        if (undefinedOf[slot] != noPattern) song.missingEntries.push_back({position, undefinedOf[slot]});
        parser.order[position] = parser.slots[slot].pattern;
    }
    // The labels' texts go to their patterns and to the undefined labels,
    // each moved out of the map rather than copied.
    song.undefinedLabels.resize(undefinedCount);
    const auto give = [&song, &undefinedOf](const LabelSlot& named, std::uint32_t slot, std::string&& text) {
        if (named.pattern != noPattern) song.patterns[named.pattern].label = std::move(text);
        else if (undefinedOf[slot] != noPattern) song.undefinedLabels[undefinedOf[slot]] = std::move(text);
    };
    for (const std::uint32_t slot : parser.slotOfNumber)
        if (slot != noPattern)
            give(parser.slots[slot], slot, patternLabel(static_cast<std::uint16_t>(parser.slots[slot].writtenNumber)));
    while (!parser.slotOfName.empty()) {
        auto node = parser.slotOfName.extract(parser.slotOfName.begin());
        give(parser.slots[node.mapped()], node.mapped(), std::move(node.key()));
    }
    song.order = std::move(parser.order);
    song.loopPosition = parser.loopPosition;
    song.edition = parser.edition != nullptr ? parser.edition : parser.asked;
    return true;
}

// What the end of the text leaves to check, and the order resolved to
// patterns.
bool finish(Parser& parser) { return checkEnd(parser) && resolveOrder(parser); }

bool readLines(Parser& parser) {
    Statement statement;
    SongRow written;
    for (;;) {
        View code;
        const LineOutcome outcome = nextLine(parser.reader, code);
        if (outcome != LineOutcome::Line && outcome != LineOutcome::End && parser.rowLabelLine != 0)
            return failRowLabel(parser, false);
        switch (outcome) {
        case LineOutcome::Line:
            break;
        case LineOutcome::End:
            return finish(parser);
        case LineOutcome::TooLong:
            return parser.fail("a line of at most " + withCommas(longestCode) +
                               " characters before its comment, found a longer one: " + quoted(withoutIndent(code)));
        case LineOutcome::Binary:
            parser.error = parser.name + " is neither a song source nor an XM module (line " +
                           std::to_string(parser.reader.lineNumber) + " holds binary data)";
            return false;
        case LineOutcome::ReadFailed:
            parser.error = "cannot read " + parser.name + ": " + std::strerror(parser.reader.readError);
            return false;
        }
        if (parser.expect == Expect::Row && readRowLine(code, written)) {
            if (parser.rowLabelLine != 0) return failRowLabel(parser, true);
            if (!addRow(parser, written)) return false;
            continue;
        }
        const Cut cut = cutStatement(code, statement);
        if (parser.rowLabelLine != 0 && (cut != Cut::Statement || !statement.text.empty()))
            return failRowLabel(parser, cut == Cut::Statement && statement.label.empty() && !statement.words);
        if (cut == Cut::Definition)
            return parser.fail(std::string("a dw or db line, found ") +
                               (isWord(statement.directive, "equ") ? "an equ: " : "a defl: ") + quoted(statement.text));
        if (cut == Cut::Other) return parser.fail("a dw or db line, found " + quoted(statement.text));
        if (!statement.label.empty() && !takeLabel(parser, statement)) return false;
        if (!statement.directive.empty() && !takeStatement(parser, statement)) return false;
    }
}

}  // namespace

ParsedSong readSongSource(std::FILE* in, const std::string& name, const EditionProfile* asked, View alreadyRead) {
    Parser parser;
    parser.name = shownText(name);
    parser.asked = asked;
    parser.reader.in = in;
    parser.reader.alreadyRead = alreadyRead;
    ParsedSong result{};
    if (readLines(parser))
        result.song = std::move(parser.song);
    else
        result.error = std::move(parser.error);
    return result;
}

ParsedSong parseSongSource(const std::string& text, const std::string& name, const EditionProfile* asked) {
    std::FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    if (in == nullptr) return {"cannot read " + shownText(name) + ": " + std::strerror(errno), Song{}};
    ParsedSong parsed = readSongSource(in, name, asked);
    std::fclose(in);
    return parsed;
}
