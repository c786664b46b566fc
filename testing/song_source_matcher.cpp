/*
 * Checks a text in one forward pass: the first line that does not fit its place ends it with
 * false. The helpers test a line from a given offset, which must equal the length of the prefix
 * already matched. Only the form counts, so an order entry may name a pattern that has no block.
 */
#include "song_source_matcher.h"

#include <cstdio>
#include <sstream>

namespace {

bool isHex(const std::string& s, std::size_t from, std::size_t count) {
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

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

bool isRowLine(const std::string& line) {
    std::size_t at;
    if (startsWith(line, "\tdb     "))
        at = 8;
    else if (startsWith(line, "\tdb ") && isByte(line, 4) && line.size() > 7 && line[7] == ',')
        at = 8;
    else
        return false;
    // Values stand 4 apart, #xx and a comma, at 8, 12 and so on to 36. at ends at 40, so a full
    // line has 39 characters and no closing comma.
    for (int value = 0; value < 8; ++value, at += 4) {
        if (!isByte(line, at)) return false;
        if (value < 7 && (line.size() <= at + 3 || line[at + 3] != ',')) return false;
    }
    return line.size() == at - 1;
}

// At least two digits: 10 gives .p0a and 256 gives .p100.
std::string label(int pattern) {
    char text[16];
    std::snprintf(text, sizeof text, ".p%2.2x", pattern);
    return text;
}

}  // namespace

bool isSongSource(const std::string& text) {
    // getline would accept a last line without its newline, so that is checked here.
    if (text.empty() || text.back() != '\n') return false;
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line != "module") return false;

    int loops = 0;
    for (;;) {
        if (!std::getline(lines, line)) return false;
        if (line == ".loop") {
            if (++loops > 1) return false;
        } else if (line == "\tdw 0") {
            break;
        } else if (!(startsWith(line, "\tdw .p") && isNumber(line, 6, 2))) {
            return false;
        }
    }
    if (loops != 1 || !std::getline(lines, line) || line != "\tdw .loop") return false;

    for (int pattern = 0; std::getline(lines, line); ++pattern) {
        if (line != label(pattern)) return false;
        if (!std::getline(lines, line) || !startsWith(line, "\tdw #") || !isNumber(line, 5, 4)) return false;
        for (;;) {
            if (!std::getline(lines, line)) return false;
            // A lone byte ends the pattern; a row line with a value in this place is longer.
            if (line.size() == 7 && startsWith(line, "\tdb ") && isByte(line, 4)) break;
            if (!isRowLine(line)) return false;
        }
    }
    return true;
}
