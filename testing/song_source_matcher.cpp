/*
 * Walks the text once from top to bottom and gives up at the first line that does not fit its
 * place. The helpers judge one line by character position, while isSongSource keeps the order of
 * lines. Only form is tested: an order entry may name a pattern that has no block.
 */
#include "song_source_matcher.h"

#include <sstream>

#include "pattern_label.h"
#include "song_source_text.h"

namespace {

bool isHex(const std::string& s, std::size_t from, std::size_t count) {
    // Checked first, so that the indexing below stays inside the string. Capital hex digits fail.
    if (s.size() < from + count) return false;
    for (std::size_t i = from; i < from + count; ++i)
        if (!((s[i] >= '0' && s[i] <= '9') || (s[i] >= 'a' && s[i] <= 'f'))) return false;
    return true;
}

// "#xx" at from.
bool isByte(const std::string& s, std::size_t from) { return s.size() >= from + 3 && s[from] == '#' && isHex(s, from + 1, 2); }

// At least minimum hex digits from from to the end.
bool isNumber(const std::string& s, std::size_t from, std::size_t minimum) {
    return s.size() >= from + minimum && isHex(s, from, s.size() - from);
}

bool startsWith(const std::string& s, std::string_view prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

bool isRowLine(const std::string& line) {
    std::size_t at;
    if (startsWith(line, rowLineWithoutDrum))
        at = 8;
    else if (startsWith(line, rowLineStart) && isByte(line, 4) && line.size() > 7 && line[7] == ',')
        at = 8;
    else
        return false;
    for (int value = 0; value < 8; ++value, at += 4) {
        if (!isByte(line, at)) return false;
        if (value < 7 && (line.size() <= at + 3 || line[at + 3] != ',')) return false;
    }
    // Eight values of four characters move at from 8 to 40, but the last has no comma, so a full
    // row line is 39 long.
    return line.size() == at - 1;
}

}  // namespace

bool isSongSource(const std::string& text) {
    // getline hides whether the last line was ended, so this is tested here.
    if (text.empty() || text.back() != '\n') return false;
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line != orderListLabel) return false;

    int loops = 0;
    for (;;) {
        if (!std::getline(lines, line)) return false;
        if (line == loopLabel) {
            if (++loops > 1) return false;
        } else if (line == orderListTerminator) {
            break;
        } else if (!(startsWith(line, std::string(orderEntryStart) + std::string(patternLabelPrefix)) &&
                     isNumber(line, orderEntryStart.size() + patternLabelPrefix.size(), 2))) {
            return false;
        }
    }
    // A second loop label has already failed above; this catches none at all.
    if (loops != 1 || !std::getline(lines, line) || line != loopWordLine) return false;

    // Running out of lines is accepted only here, between blocks.
    for (int pattern = 0; std::getline(lines, line); ++pattern) {
        if (line != patternLabel(static_cast<std::uint16_t>(pattern))) return false;
        if (!std::getline(lines, line) || !startsWith(line, tempoWordStart) || !isNumber(line, tempoWordStart.size(), 4))
            return false;
        for (;;) {
            if (!std::getline(lines, line)) return false;
            // A block may end directly after its tempo word, without rows.
            if (line.size() == 7 && startsWith(line, endMarkerStart) && isByte(line, 4)) break;
            if (!isRowLine(line)) return false;
        }
    }
    return true;
}
