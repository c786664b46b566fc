// Turns a tune description (see ode_to_joy.tune for the format) into one XM
// module per edition, each naming the instruments its edition plays tones
// and drums with and giving them samples that trackers play: a square wave
// for tones, a noise burst for drums.
//   make_example_module input.tune output_a.xm output_b.xm
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>

#include "edition_instruments.h"
#include "xm_module_writer.h"

namespace {

// The result is false every time, so that a caller can report and give up in one return statement.
bool fail(int line, const std::string& message) {
    std::cout << "line " << line << ": " << message << "\n";
    return false;
}

// A number of digits in base, at most limit; false for anything else.
bool parseNumber(const std::string& text, int base, long limit, long& value) {
    // Nine decimal digits fit even a 32-bit long.
    if (text.empty() || text.size() > 9) return false;
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, base);
    // strtol would skip leading spaces and take a sign, so the first character has to be a digit;
    // the test of *end refuses text with something after the number, such as "12x".
    return *end == '\0' && std::isxdigit(static_cast<unsigned char>(text[0])) && value <= limit;
}

bool parseHexByte(const std::string& text, std::uint8_t& value) {
    long number = 0;
    if (text.size() != 2 || !parseNumber(text, 16, 255, number)) return false;
    value = static_cast<std::uint8_t>(number);
    return true;
}

// CH:NOTE:ROLE[:EFFECT] or CH:off
bool parseCell(const std::string& text, const Roles& roles, int& channel, XmCell& cell) {
    // Fields that the text lacks stay empty strings, which the tests below rely on.
    std::istringstream parts(text);
    std::string channelText, note, instrument, effect;
    std::getline(parts, channelText, ':');
    std::getline(parts, note, ':');
    std::getline(parts, instrument, ':');
    std::getline(parts, effect, ':');
    long number = 0;
    // An empty channel field passes the search for other characters and is refused by parseNumber.
    // The limit of 255 is only a first bound: readTune holds the channel, counted from 0, against
    // the module's own count.
    if (channelText.find_first_not_of("0123456789") != std::string::npos || !parseNumber(channelText, 10, 255, number))
        return false;
    channel = static_cast<int>(number);
    cell = XmCell{};
    if (note == "off") {
        // 97 is XM's key-off, one past its highest note. It takes no instrument, so "3:off:tone"
        // is refused.
        cell.note = 97;
        return instrument.empty();
    }
    cell.note = noteNumber(note);
    if (cell.note == 0 || (instrument != "tone" && instrument != "drum")) return false;
    cell.instrument = instrument == "tone" ? roles.tone : roles.drum;
    if (effect.empty()) return true;
    // One hex digit of type, then two of parameter: "C40" gives type 12 and parameter 64.
    if (effect.size() != 3 || !parseHexByte(effect.substr(1), cell.effectParam)) return false;
    std::uint8_t type;
    // The "0" in front makes up the two digits that parseHexByte insists on.
    if (!parseHexByte("0" + effect.substr(0, 1), type)) return false;
    cell.effectType = type;
    return true;
}

// The line up to its comment: a word that starts with "#". A "#" inside a
// word, as in the note F#3, is part of it.
std::string withoutComment(const std::string& line) {
    for (std::size_t i = 0; i < line.size(); ++i)
        if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) return line.substr(0, i);
    return line;
}

// Takes each line by its first word; one that is no keyword has to be a row number, and its cells
// go into the pattern opened last. Cells are checked and placed by module.channels as it stands at
// that moment, so the channels line belongs before the rows. When this gives false, module is left
// partly filled.
bool readTune(std::istream& in, const Roles& roles, XmModule& module) {
    // Cleared once here and not at each order line, so that several order lines add up to one
    // list.
    module.orders.clear();
    std::string text;
    XmPattern* pattern = nullptr;
    for (int line = 1; std::getline(in, text); ++line) {
        text = withoutComment(text);
        std::istringstream words(text);
        std::string word;
        // Blank lines and lines with only a comment are skipped but still counted, which keeps the
        // line numbers in messages right.
        if (!(words >> word)) continue;
        if (word == "channels") {
            words >> module.channels;
        } else if (word == "speed") {
            words >> module.defaultTempo;
        } else if (word == "bpm") {
            words >> module.defaultBpm;
        } else if (word == "restart") {
            words >> module.restartPosition;
        } else if (word == "order") {
            for (int p; words >> p;) module.orders.push_back(static_cast<std::uint8_t>(p));
        } else if (word == "pattern") {
            std::size_t number;
            std::string rowsWord;
            // The number has to be the next free index, because a pattern is stored by its place
            // in the vector and not by its number.
            if (!(words >> number >> rowsWord) || rowsWord != "rows" || number != module.patterns.size())
                return fail(line, "patterns must be numbered 0, 1, 2, ... as \"pattern N rows R\"");
            module.patterns.emplace_back();
            // Taken again after each emplace_back, which may move the patterns stored before.
            pattern = &module.patterns.back();
            words >> pattern->rows;
        } else {
            long row = 0;
            if (pattern == nullptr || word.find_first_not_of("0123456789") != std::string::npos ||
                !parseNumber(word, 10, 65535, row))
                return fail(line, "expected a row number inside a pattern: " + word);
            // Rows count from 0, so a pattern of 64 rows ends at row 63.
            if (row >= pattern->rows) return fail(line, "row " + word + " is past the pattern's end");
            std::set<int> channels;
            for (std::string cellText; words >> cellText;) {
                int channel;
                XmCell cell;
                // parseCell has to come first, as channel holds no value until it has read one.
                if (!parseCell(cellText, roles, channel, cell) || channel >= module.channels)
                    return fail(line, "cannot read the cell " + cellText);
                if (!channels.insert(channel).second) return fail(line, "two cells for one channel: " + cellText);
                setCell(*pattern, module.channels, static_cast<int>(row), channel, cell);
            }
        }
        // Running out of words sets fail and eof together, which is how the order and cell loops
        // normally end. Fail without eof means a word that could not be read, such as the x in
        // "order 0 x 1".
        if (words.fail() && !words.eof()) return fail(line, "cannot read: " + text);
    }
    return true;
}

}  // namespace

// Writes the module whole, or says why it could not.
bool save(const std::vector<std::uint8_t>& bytes, const char* path) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing before the test lets a failure to write out the last buffered bytes show in the
    // result; a file that never opened fails the same test.
    out.close();
    if (!out) std::cout << "cannot write " << path << "\n";
    return static_cast<bool>(out);
}

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cout << "usage: make_example_module input.tune output_a.xm output_b.xm\n";
        return 1;
    }
    const EditionProfile* profiles[2] = {&editionA, &editionB};
    for (int edition = 0; edition < 2; ++edition) {
        // The tune is read afresh for each edition, because parseCell puts the edition's own
        // instrument numbers into the cells.
        std::ifstream in(argv[1]);
        if (!in) {
            std::cout << "cannot open " << argv[1] << "\n";
            return 1;
        }
        XmModule module;
        module.name = "Ode to Joy";
        module.instruments = instrumentsOf(*profiles[edition], edition == 0 ? 'A' : 'B');
        if (!readTune(in, rolesOf(*profiles[edition]), module)) return 1;
        // Edition 0 goes to argv[2] and edition 1 to argv[3]. If the second fails, the first file
        // is already written and stays.
        if (!save(writeXmModule(module), argv[2 + edition])) return 1;
    }
    return 0;
}
